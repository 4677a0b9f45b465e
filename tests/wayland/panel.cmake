# The real panel on a compositor of its own for each test function.
tervane_add_test(tst_wayland_panel LABEL wayland SOURCES tst_wayland_panel.cpp
                 LIBS tervane_wayland_support tervane_test_support)
add_dependencies(tst_wayland_panel tervane-panel)
# Each function runs a whole compositor of its own with the real program.
tervane_session_tests(tst_wayland_panel)
# Each function starts a compositor, its buses and the program, and stops
# them again: its slowest function took 35 s under AddressSanitizer on two
# cores of a busy machine, twice the slowest of any other test.
set_property(TEST tst_wayland_panel APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=180000")
