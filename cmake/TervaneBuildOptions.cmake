# Compiler settings shared by every target of the project, carried by one
# interface target instead of global flags.
add_library(tervane_build_options INTERFACE)
target_compile_options(tervane_build_options INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(tervane_build_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_KEYWORDS QT_NO_URL_CAST_FROM_STRING)
if(TERVANE_WERROR)
  target_compile_options(tervane_build_options INTERFACE -Werror)
endif()
if(TERVANE_SANITIZE)
  target_compile_options(tervane_build_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tervane_build_options INTERFACE -fsanitize=address,undefined)
endif()
