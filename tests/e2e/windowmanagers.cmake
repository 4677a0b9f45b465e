tervane_add_test(tst_e2e_windowmanagers LABEL e2e SOURCES tst_e2e_windowmanagers.cpp
                 LIBS tervane_e2e_support tervane_test_support)
target_compile_definitions(tst_e2e_windowmanagers PRIVATE
  TERVANE_PANEL_PATH="$<TARGET_FILE:tervane-panel>")
add_dependencies(tst_e2e_windowmanagers tervane-panel)
