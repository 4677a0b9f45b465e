tervane_add_test(tst_polling LABEL integration SOURCES tst_polling.cpp LIBS tervane_test_support)
