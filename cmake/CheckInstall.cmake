# Installs the build into PREFIX and checks that it holds exactly the
# expected files: each one there, and nothing else.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected
  bin/tervane-board-sim
  bin/tervane-panel
  share/applications/tervane-panel.desktop
  share/dbus-1/interfaces/org.tervane.Panel1.xml
  share/doc/tervane-panel/changelog.gz
  share/doc/tervane-panel/copyright
  share/man/man1/tervane-board-sim.1.gz
  share/man/man1/tervane-panel.1.gz
  share/metainfo/${APPSTREAM_ID}.metainfo.xml)
foreach(side 16 22 24 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${side}x${side}/apps/tervane-panel.png)
endforeach()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  set(missing ${expected})
  if(installed)
    list(REMOVE_ITEM missing ${installed})
  endif()
  set(unexpected ${installed})
  list(REMOVE_ITEM unexpected ${expected})
  message(FATAL_ERROR "install tree differs: missing [${missing}], unexpected [${unexpected}]")
endif()
