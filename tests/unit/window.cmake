tervane_add_test(tst_windowaccessible LABEL unit SOURCES tst_windowaccessible.cpp LIBS app)
