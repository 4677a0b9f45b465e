tervane_add_test(tst_boardstate LABEL unit SOURCES tst_boardstate.cpp)
tervane_add_test(tst_recordline LABEL unit SOURCES tst_recordline.cpp)
tervane_add_test(tst_recordwriter LABEL unit SOURCES tst_recordwriter.cpp)
