# The real panel read over AT-SPI, on a compositor of its own.
tervane_add_test(tst_wayland_accessibility LABEL wayland SOURCES tst_wayland_accessibility.cpp
                 LIBS tervane_wayland_support tervane_test_support tervane_accessibility_support)
target_compile_definitions(tst_wayland_accessibility PRIVATE
  TERVANE_PANEL_PATH="$<TARGET_FILE:tervane-panel>")
add_dependencies(tst_wayland_accessibility tervane-panel)
set_tests_properties(tst_wayland_accessibility PROPERTIES RUN_SERIAL TRUE)
