# The record on disk: the real program under Xvfb, its record read back with
# Python's csv module (Debian's own python3). A full disk is a small tmpfs
# and a folder without the right is one the panel, run without root's file
# override (setpriv), may not write.
tervane_require_program(TERVANE_TOOL_PYTHON3 python3 python3-minimal)
tervane_require_program(TERVANE_TOOL_MOUNT mount mount)
tervane_add_test(tst_e2e_record LABEL e2e SOURCES tst_e2e_record.cpp
                 LIBS tervane_e2e_support tervane_test_support Qt6::DBus)
target_compile_definitions(tst_e2e_record PRIVATE
  TERVANE_SETPRIV_PATH="${TERVANE_TOOL_SETPRIV}"
  TERVANE_PYTHON="${TERVANE_TOOL_PYTHON3}")
add_dependencies(tst_e2e_record tervane-panel)
