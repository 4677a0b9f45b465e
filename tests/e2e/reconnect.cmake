tervane_add_test(tst_e2e_reconnect LABEL e2e SOURCES tst_e2e_reconnect.cpp
                 LIBS tervane_e2e_support tervane_test_support)
# The suite runs as root, whom a node's mode does not stop: the panel runs
# without the capabilities that override it (setpriv, found by
# TervaneTestTools.cmake, which fails the configure step without it).
target_compile_definitions(tst_e2e_reconnect PRIVATE TERVANE_SETPRIV_PATH="${TERVANE_TOOL_SETPRIV}")
add_dependencies(tst_e2e_reconnect tervane-panel tervane-board-sim)
