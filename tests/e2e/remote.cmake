# A board on another machine, on the loopback address: the simulated board's
# line served by ser2net and reached through socat's local device.
tervane_add_test(tst_e2e_remote LABEL e2e SOURCES tst_e2e_remote.cpp networkline.cpp networkline.h
                 LIBS tervane_e2e_support tervane_test_support tervane_accessibility_support)
target_compile_definitions(tst_e2e_remote PRIVATE
  TERVANE_SER2NET_PATH="${TERVANE_TOOL_SER2NET}"
  TERVANE_SOCAT_PATH="${TERVANE_TOOL_SOCAT}")
add_dependencies(tst_e2e_remote tervane-panel tervane-board-sim)
