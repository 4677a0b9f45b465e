tervane_add_test(tst_e2e_board LABEL e2e SOURCES tst_e2e_board.cpp
                 LIBS tervane_e2e_support tervane_test_support)
add_dependencies(tst_e2e_board tervane-panel tervane-board-sim)
