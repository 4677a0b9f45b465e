# "Save History As…": what the history keeps, written as a record and read back.
tervane_add_test(tst_historyrecord LABEL unit SOURCES tst_historyrecord.cpp LIBS board)
