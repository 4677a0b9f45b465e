tervane_add_test(tst_serialdevices LABEL unit SOURCES tst_serialdevices.cpp LIBS serial)
