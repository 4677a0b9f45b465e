tervane_add_test(tst_connection LABEL integration SOURCES tst_connection.cpp
                 LIBS app tervane_window_support)
tervane_add_test(tst_mainwindow LABEL integration SOURCES tst_mainwindow.cpp LIBS app tervane_test_support)
tervane_add_test(tst_relaycommands LABEL integration SOURCES tst_relaycommands.cpp
                 LIBS app tervane_window_support)
tervane_add_test(tst_startup LABEL integration SOURCES tst_startup.cpp
                 LIBS app tervane_test_support tervane_desktop_support)
add_dependencies(tst_startup tervane-panel)
tervane_add_test(tst_recordmenu LABEL integration SOURCES tst_recordmenu.cpp
                 LIBS app tervane_test_support)
tervane_add_test(tst_historywindow LABEL integration SOURCES tst_historywindow.cpp
                 LIBS app tervane_test_support)
