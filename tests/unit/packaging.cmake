# The files an install carries are valid for the tools that read them, and
# an install puts every file in its place and nothing else.
# The validators are required tools of the suite (cmake/TervaneTestTools.cmake).
add_test(NAME desktop_entry_is_valid
         COMMAND ${TERVANE_TOOL_DESKTOP_FILE_VALIDATE}
                 ${PROJECT_SOURCE_DIR}/packaging/tervane-panel.desktop)
set_tests_properties(desktop_entry_is_valid PROPERTIES LABELS unit)

add_test(NAME metainfo_is_valid
         COMMAND ${TERVANE_TOOL_APPSTREAMCLI} validate --no-net --explain
                 ${CMAKE_BINARY_DIR}/packaging/${TERVANE_APPSTREAM_ID}.metainfo.xml)
set_tests_properties(metainfo_is_valid PROPERTIES LABELS unit)

foreach(program tervane-panel tervane-board-sim)
  add_test(NAME manual_page_${program}_renders_cleanly
           COMMAND ${CMAKE_COMMAND} -DMAN=${TERVANE_TOOL_MAN}
                   -DPAGE=${CMAKE_BINARY_DIR}/packaging/man/${program}.1
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckManPage.cmake)
  # The C.UTF-8 locale and a fixed width: the same warnings on every machine.
  set_tests_properties(manual_page_${program}_renders_cleanly PROPERTIES
    LABELS unit ENVIRONMENT "LC_ALL=C.UTF-8;MANWIDTH=80;MANPAGER=cat;PAGER=cat")
endforeach()

add_test(NAME install_tree
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DPREFIX=${CMAKE_BINARY_DIR}/install-check
                 -DAPPSTREAM_ID=${TERVANE_APPSTREAM_ID}
                 -P ${PROJECT_SOURCE_DIR}/cmake/CheckInstall.cmake)
set_tests_properties(install_tree PROPERTIES LABELS unit)
