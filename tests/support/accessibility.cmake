# The screen reader's view for the end-to-end tests: a private session bus
# with at-spi2-core's accessibility bus, and a client on libatspi through
# Debian's Python (python3-gi, gir1.2-atspi-2.0), the way Orca reads
# applications. All of it is required where these tests are built.
foreach(tool "dbus-daemon;dbus-daemon" "dbus-send;dbus-bin" "at-spi-bus-launcher;at-spi2-core")
  list(GET tool 0 program)
  list(GET tool 1 package)
  string(MAKE_C_IDENTIFIER "TERVANE_A11Y_${program}" variable)
  string(TOUPPER ${variable} variable)
  find_program(${variable} ${program} PATHS /usr/libexec /usr/lib/at-spi2-core)
  if(NOT ${variable})
    message(FATAL_ERROR "The accessibility tests need ${program}, from the Debian package "
                        "${package}: run scripts/setup test.")
  endif()
endforeach()
# Debian's own Python, which python3-gi serves (a python3 earlier on PATH may
# be another).
set(TERVANE_SYSTEM_PYTHON /usr/bin/python3)
execute_process(COMMAND ${TERVANE_SYSTEM_PYTHON} -c
                        "import gi; gi.require_version('Atspi', '2.0'); from gi.repository import Atspi"
                RESULT_VARIABLE atspi_missing OUTPUT_QUIET ERROR_QUIET)
if(NOT atspi_missing EQUAL 0)
  message(FATAL_ERROR "The accessibility tests need libatspi for ${TERVANE_SYSTEM_PYTHON}, from "
                      "the Debian packages python3-gi and gir1.2-atspi-2.0: run scripts/setup test.")
endif()
add_library(tervane_accessibility_support STATIC accessibilitysession.cpp accessibilitysession.h
            paneltree.cpp paneltree.h)
target_include_directories(tervane_accessibility_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tervane_accessibility_support PUBLIC tervane_test_support Qt6::Test
                      tervane_build_options)
target_compile_definitions(tervane_accessibility_support PRIVATE
  TERVANE_SYSTEM_PYTHON="${TERVANE_SYSTEM_PYTHON}")
