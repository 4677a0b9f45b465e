# Renders the manual page PAGE as man(1) does and fails on any warning from
# groff (a bad macro, a line that cannot be set) or from man itself.
execute_process(COMMAND ${MAN} --warnings -l ${PAGE}
                RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR text STREQUAL "")
  message(FATAL_ERROR "man --warnings -l ${PAGE}: status ${result}\n${warnings}")
endif()
