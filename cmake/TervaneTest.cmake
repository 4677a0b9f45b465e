# tervane_add_test(<name> LABEL <unit|integration|e2e> SOURCES <files...> [LIBS <targets...>]
#                  [NO_TEST])
#
# Builds a Qt Test executable against the libraries in LIBS and registers it
# with ctest. Every test runs on the offscreen platform with a private
# XDG_RUNTIME_DIR and XDG_CONFIG_HOME, and a test function that hangs (a forgotten modal box)
# fails after a minute instead of blocking the run. NO_TEST builds the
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
# the suite's own.
set(TERVANE_TEST_COMMON_ENVIRONMENT
    "LC_ALL=C.UTF-8;XDG_CONFIG_HOME=${TERVANE_TEST_CONFIG_HOME};QTEST_FUNCTION_TIMEOUT=60000;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
set(TERVANE_TEST_COMMON_ENVIRONMENT_MODIFICATION "LANGUAGE=unset:")

function(tervane_add_test name)
  cmake_parse_arguments(ARG "NO_TEST" "LABEL" "SOURCES;LIBS" ${ARGN})
  qt_add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES MACOSX_BUNDLE OFF)
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_NO_TEST)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS "${ARG_LABEL}"
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${TERVANE_TEST_RUNTIME_DIR};${TERVANE_TEST_COMMON_ENVIRONMENT}"
    ENVIRONMENT_MODIFICATION "${TERVANE_TEST_COMMON_ENVIRONMENT_MODIFICATION}")
endfunction()
