tervane_add_test(tst_boardstate LABEL unit SOURCES tst_boardstate.cpp LIBS board)
tervane_add_test(tst_history LABEL unit SOURCES tst_history.cpp LIBS board)
tervane_add_test(tst_boardannouncer LABEL unit SOURCES tst_boardannouncer.cpp LIBS app)
