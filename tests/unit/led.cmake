tervane_add_test(tst_canvas LABEL unit SOURCES tst_canvas.cpp pixelmap.h)
