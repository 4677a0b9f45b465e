tervane_add_test(tst_boardsim LABEL integration SOURCES tst_boardsim.cpp LIBS tervane_process_support)
add_dependencies(tst_boardsim tervane-board-sim)
