tervane_add_test(tst_e2e_board LABEL e2e SOURCES tst_e2e_board.cpp
                 LIBS tervane_e2e_support tervane_test_support)
target_compile_definitions(tst_e2e_board PRIVATE
  TERVANE_PANEL_PATH="$<TARGET_FILE:tervane-panel>"
  TERVANE_BOARD_SIM_PATH="$<TARGET_FILE:tervane-board-sim>")
add_dependencies(tst_e2e_board tervane-panel tervane-board-sim)
