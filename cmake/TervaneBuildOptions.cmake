# Compiler settings shared by every target of the project, carried by one
# interface target instead of global flags.
add_library(tervane_build_options INTERFACE)
target_compile_options(tervane_build_options INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(tervane_build_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_KEYWORDS QT_NO_URL_CAST_FROM_STRING)
# The objects name the project's files from the clone's root, wherever the
# clone is: __FILE__ (the file a failing QCOMPARE names) reads
# tests/unit/tst_led.cpp, and debug information names the folders from the
# root. The compiler cache (scripts/common.sh) hands the compiler each source
# by its path from the target's build folder (../../../tests/unit/...): the
# second map takes that to the root for __FILE__; without the cache the first
# one does. The cache leaves the maps' old paths out of what it compares, so
# clones in different folders share their objects.
target_compile_options(tervane_build_options INTERFACE
  "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/="
  "-fmacro-prefix-map=$<PATH:RELATIVE_PATH,${PROJECT_SOURCE_DIR},$<TARGET_PROPERTY:BINARY_DIR>>/=")
if(TERVANE_WERROR)
  target_compile_options(tervane_build_options INTERFACE -Werror)
endif()
if(TERVANE_SANITIZE)
  target_compile_options(tervane_build_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tervane_build_options INTERFACE -fsanitize=address,undefined)
endif()
