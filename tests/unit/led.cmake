tervane_add_test(tst_canvas LABEL unit SOURCES tst_canvas.cpp pixelmap.h)
tervane_add_test(tst_ledpaint LABEL unit SOURCES tst_ledpaint.cpp pixelmap.h)
tervane_add_test(tst_led LABEL unit SOURCES tst_led.cpp)
