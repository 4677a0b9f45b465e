tervane_add_test(tst_application LABEL unit SOURCES tst_application.cpp)
tervane_add_test(tst_timer LABEL unit SOURCES tst_timer.cpp)
tervane_add_test(tst_toolkitaccessible LABEL unit SOURCES tst_toolkitaccessible.cpp)
tervane_add_test(tst_waylandplatform LABEL unit SOURCES tst_waylandplatform.cpp)
