tervane_add_test(tst_boardstate LABEL unit SOURCES tst_boardstate.cpp LIBS board)
