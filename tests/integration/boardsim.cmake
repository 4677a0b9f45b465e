tervane_add_test(tst_boardsim LABEL integration SOURCES tst_boardsim.cpp LIBS tervane_process_support)
target_compile_definitions(tst_boardsim PRIVATE
  TERVANE_BOARDSIM_EXE="$<TARGET_FILE:tervane-board-sim>")
add_dependencies(tst_boardsim tervane-board-sim)
