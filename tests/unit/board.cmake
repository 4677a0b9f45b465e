tervane_add_test(tst_boardstate LABEL unit SOURCES tst_boardstate.cpp)
tervane_add_test(tst_recordline LABEL unit SOURCES tst_recordline.cpp)
