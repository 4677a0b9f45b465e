tervane_add_test(tst_serialcontrol LABEL integration SOURCES tst_serialcontrol.cpp
                 LIBS tervane_test_support)
