tervane_add_test(tst_portnumbering LABEL unit SOURCES tst_portnumbering.cpp)
tervane_add_test(tst_portsconfig LABEL unit SOURCES tst_portsconfig.cpp)
