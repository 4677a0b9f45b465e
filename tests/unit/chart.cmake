# The chart drawn from a history through the panel's source.
tervane_add_test(tst_lanechart LABEL unit SOURCES tst_lanechart.cpp LIBS app)
