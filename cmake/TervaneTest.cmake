# tervane_add_test(<name> LABEL <unit|integration|e2e> SOURCES <files...> [LIBS <targets...>]
#                  [NO_TEST])
#
# Builds a Qt Test executable against the libraries in LIBS and registers it
# with ctest. Every test runs on the offscreen platform with a private
# XDG_RUNTIME_DIR and XDG_CONFIG_HOME, and a test function that hangs (a forgotten modal box)
# fails after two minutes instead of blocking the run. NO_TEST builds the
# executable only, for a test that registers it its own way.
set(TERVANE_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${TERVANE_TEST_RUNTIME_DIR})
file(CHMOD ${TERVANE_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
# The panel reads and writes its ports.conf under XDG_CONFIG_HOME: a test
# never sees the user's own, nor changes it.
set(TERVANE_TEST_CONFIG_HOME ${CMAKE_BINARY_DIR}/test-config)
file(MAKE_DIRECTORY ${TERVANE_TEST_CONFIG_HOME})
# What every test's environment has besides its platform and runtime folder.
# One locale, C.UTF-8, whatever the caller's (none at all in a container or
# an ssh session, a translated one on a desktop): the tests and every program
# they start print the same texts everywhere, the system's error texts in
# them included. LANGUAGE would still translate those (glibc 2.36 of Debian
# 12 honours it in C.UTF-8), so it is removed. The folder of settings is
# the suite's own. The slowest test functions take up to 16 s under
# AddressSanitizer on two cores of a busy machine, and the longest waits one
# function allows add up to about 70 s (the polling test's backlog and its
# reports): two minutes lets such a wait fail with its own message, and
# still ends a hang.
set(TERVANE_TEST_COMMON_ENVIRONMENT
    "LC_ALL=C.UTF-8;XDG_CONFIG_HOME=${TERVANE_TEST_CONFIG_HOME};QTEST_FUNCTION_TIMEOUT=120000;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
set(TERVANE_TEST_COMMON_ENVIRONMENT_MODIFICATION "LANGUAGE=unset:")

# Where the tests find the programs of this build folder and the scripts of
# the source tree that they run: in their environment, read through
# tests/support/testlocation.h, never compiled in. No object then holds a
# path of the clone or of its build folder, and a clone in another folder (each
# CI run has a new one) compiles to the same objects, which the compiler cache
# serves (scripts/common.sh).
list(APPEND TERVANE_TEST_COMMON_ENVIRONMENT
  "TERVANE_PANEL_PATH=$<TARGET_FILE:tervane-panel>"
  "TERVANE_BOARD_SIM_PATH=$<TARGET_FILE:tervane-board-sim>"
  "TERVANE_ASSETGEN_PATH=$<TARGET_FILE:tervane-assetgen>")
if(TERVANE_TESTS)
  list(APPEND TERVANE_TEST_COMMON_ENVIRONMENT
    "TERVANE_WESTON_CONTROL_MODULE=$<TARGET_FILE:tervane-weston-control>"
    "TERVANE_COMPOSITOR_SCRIPT=${PROJECT_SOURCE_DIR}/tests/wayland/compositor.sh"
    "TERVANE_SESSION_BUS_SCRIPT=${PROJECT_SOURCE_DIR}/tests/support/session-bus.sh"
    "TERVANE_ATSPI_PROBE=${PROJECT_SOURCE_DIR}/tests/support/atspi-probe.py"
    "TERVANE_READ_RECORD=${PROJECT_SOURCE_DIR}/tests/e2e/read-record.py")
endif()
# Qt Test hands every object that links it its target's source and build
# folders (QT_TESTCASE_SOURCEDIR, QT_TESTCASE_BUILDDIR), for QFINDTESTDATA;
# QTEST_MAIN writes the build folder into each test's main object. The tests
# take their files from the environment above instead, so both are dropped.
get_target_property(test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER test_definitions EXCLUDE REGEX "^QT_TESTCASE_(SOURCE|BUILD)DIR=")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${test_definitions}")
# A test's whole environment: the offscreen platform and the build folder's
# private runtime folder besides the above.
set(TERVANE_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${TERVANE_TEST_RUNTIME_DIR};${TERVANE_TEST_COMMON_ENVIRONMENT}")

# The same environment for the scripts that run this folder's programs as the
# tests run them (scripts/reliability, scripts/fuzz): they source it. So can
# whoever runs a test by hand, outside ctest.
set(environment_script "# The environment of the tests of this build folder (cmake/TervaneTest.cmake).\n")
foreach(variable ${TERVANE_TEST_ENVIRONMENT})
  string(FIND "${variable}" "=" equals)
  string(SUBSTRING "${variable}" 0 ${equals} name)
  math(EXPR equals "${equals} + 1")
  string(SUBSTRING "${variable}" ${equals} -1 value)
  string(APPEND environment_script "export ${name}='${value}'\n")
endforeach()
foreach(modification ${TERVANE_TEST_COMMON_ENVIRONMENT_MODIFICATION})
  if(modification MATCHES "^([^=]+)=unset:$")
    string(APPEND environment_script "unset ${CMAKE_MATCH_1}\n")
  else()
    message(FATAL_ERROR "test-environment.sh: no shell form for ${modification}")
  endif()
endforeach()
# Written when the build system is generated: the programs' paths are known
# only then.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-environment.sh CONTENT "${environment_script}")

# tervane_set_test_environment(<test...>): gives the tests that environment.
function(tervane_set_test_environment)
  set_tests_properties(${ARGN} PROPERTIES
    ENVIRONMENT "${TERVANE_TEST_ENVIRONMENT}"
    ENVIRONMENT_MODIFICATION "${TERVANE_TEST_COMMON_ENVIRONMENT_MODIFICATION}")
endfunction()

function(tervane_add_test name)
  cmake_parse_arguments(ARG "NO_TEST" "LABEL" "SOURCES;LIBS" ${ARGN})
  qt_add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES MACOSX_BUNDLE OFF)
  target_link_libraries(${name} PRIVATE Qt6::Test tervane_build_options ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_NO_TEST)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 300)
  tervane_set_test_environment(${name})
endfunction()

# tervane_session_tests(<test...>): tests that run a whole desktop session of
# their own (a private X server or compositor, its buses, the real programs).
# They spend most of their time waiting on the board's line, the server or
# the program, so several run side by side; each counts as two of ctest's
# jobs, so that no more of them start than the machine's cores carry.
function(tervane_session_tests)
  set_tests_properties(${ARGN} PROPERTIES PROCESSORS 2)
endfunction()
