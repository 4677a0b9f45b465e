tervane_add_test(tst_canvas LABEL unit SOURCES tst_canvas.cpp pixelmap.h LIBS toolkit)
tervane_add_test(tst_ledpaint LABEL unit SOURCES tst_ledpaint.cpp pixelmap.h LIBS controls)
tervane_add_test(tst_led LABEL unit SOURCES tst_led.cpp LIBS controls)
tervane_add_test(tst_ledscale LABEL unit SOURCES tst_ledscale.cpp pixelmap.h scaledscreens.h LIBS controls)
tervane_add_test(tst_ledaccessible LABEL unit SOURCES tst_ledaccessible.cpp LIBS controls)
# On X11 with the accessibility bus: Qt sends accessibility events only to a
# bridge that listens. It starts an X session and a session bus of its own,
# as the end-to-end tests do, and is labelled as one of them.
tervane_add_test(tst_ledaccessibleevents LABEL e2e SOURCES tst_ledaccessibleevents.cpp
                 accessibleevents.h LIBS controls tervane_e2e_support tervane_accessibility_support)
tervane_session_tests(tst_ledaccessibleevents)
set_property(TEST tst_ledaccessibleevents APPEND PROPERTY LABELS display)
