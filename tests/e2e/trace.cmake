tervane_add_test(tst_e2e_trace LABEL e2e SOURCES tst_e2e_trace.cpp
                 LIBS tervane_e2e_support tervane_test_support)
add_dependencies(tst_e2e_trace tervane-panel)
