tervane_add_test(tst_serialcontrol LABEL integration SOURCES tst_serialcontrol.cpp
                 LIBS serial tervane_test_support)
tervane_add_test(tst_devicewatch LABEL integration SOURCES tst_devicewatch.cpp
                 LIBS serial tervane_test_support)
