tervane_add_test(tst_portnumbering LABEL unit SOURCES tst_portnumbering.cpp LIBS serial)
tervane_add_test(tst_portsconfig LABEL unit SOURCES tst_portsconfig.cpp LIBS serial)
