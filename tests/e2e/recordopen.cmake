# A record opened in the history window of the real panel: drawn, and the
# lines it cannot read named in one box.
tervane_add_test(tst_e2e_recordopen LABEL e2e SOURCES tst_e2e_recordopen.cpp
                 LIBS tervane_e2e_support tervane_test_support tervane_accessibility_support)
add_dependencies(tst_e2e_recordopen tervane-panel)
