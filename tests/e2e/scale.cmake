tervane_add_test(tst_e2e_scale LABEL e2e SOURCES tst_e2e_scale.cpp
                 LIBS tervane_e2e_support tervane_test_support)
add_dependencies(tst_e2e_scale tervane-panel)
