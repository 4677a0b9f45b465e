# The history window of the real panel, with the simulated board's reports.
tervane_add_test(tst_e2e_history LABEL e2e SOURCES tst_e2e_history.cpp
                 LIBS tervane_e2e_support tervane_test_support tervane_accessibility_support)
add_dependencies(tst_e2e_history tervane-panel tervane-board-sim)
