tervane_add_test(tst_linesettings LABEL unit SOURCES tst_linesettings.cpp LIBS serial)
tervane_add_test(tst_boardprotocol LABEL unit SOURCES tst_boardprotocol.cpp LIBS serial)
tervane_add_test(tst_serialfailures LABEL unit SOURCES tst_serialfailures.cpp LIBS serial)
tervane_add_test(tst_inputqueue LABEL unit SOURCES tst_inputqueue.cpp LIBS serial)
