tervane_add_test(tst_lanechart LABEL unit SOURCES tst_lanechart.cpp)
