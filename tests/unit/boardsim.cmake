if(TARGET tervane_boardsim_core)
  tervane_add_test(tst_boardsimcore LABEL unit SOURCES tst_boardsimcore.cpp LIBS tervane_boardsim_core)
endif()
