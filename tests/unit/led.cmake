tervane_add_test(tst_canvas LABEL unit SOURCES tst_canvas.cpp pixelmap.h)
tervane_add_test(tst_ledpaint LABEL unit SOURCES tst_ledpaint.cpp pixelmap.h)
tervane_add_test(tst_led LABEL unit SOURCES tst_led.cpp)
tervane_add_test(tst_ledscale LABEL unit SOURCES tst_ledscale.cpp pixelmap.h scaledscreens.h)
