tervane_add_test(tst_devicereturn LABEL integration SOURCES tst_devicereturn.cpp
                 LIBS app tervane_test_support)
