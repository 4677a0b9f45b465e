tervane_add_test(tst_comnumbers LABEL integration SOURCES tst_comnumbers.cpp LIBS app tervane_test_support)
