tervane_add_test(tst_e2e_accessibility LABEL e2e SOURCES tst_e2e_accessibility.cpp
                 LIBS tervane_e2e_support tervane_test_support tervane_accessibility_support)
target_compile_definitions(tst_e2e_accessibility PRIVATE
  TERVANE_PANEL_PATH="$<TARGET_FILE:tervane-panel>")
add_dependencies(tst_e2e_accessibility tervane-panel)
