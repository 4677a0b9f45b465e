tervane_add_test(tst_e2e_windowmanagers LABEL e2e SOURCES tst_e2e_windowmanagers.cpp
                 LIBS tervane_e2e_support tervane_test_support)
add_dependencies(tst_e2e_windowmanagers tervane-panel)
