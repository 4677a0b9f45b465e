tervane_add_test(tst_e2e_trace LABEL e2e SOURCES tst_e2e_trace.cpp
                 LIBS tervane_e2e_support tervane_test_support)
target_compile_definitions(tst_e2e_trace PRIVATE TERVANE_PANEL_PATH="$<TARGET_FILE:tervane-panel>")
add_dependencies(tst_e2e_trace tervane-panel)
