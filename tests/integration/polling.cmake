tervane_add_test(tst_polling LABEL integration SOURCES tst_polling.cpp LIBS app tervane_window_support)
# One row loads every core for a few seconds: nothing else runs beside it.
set_tests_properties(tst_polling PROPERTIES RUN_SERIAL TRUE)
set_property(GLOBAL APPEND PROPERTY TERVANE_SERIAL_TESTS tst_polling)
