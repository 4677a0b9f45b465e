# Installs the build into PREFIX and checks that each installed file is there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected
  bin/tervane-panel
  bin/tervane-board-sim
  share/applications/tervane-panel.desktop
  share/icons/hicolor/16x16/apps/tervane-panel.png
  share/icons/hicolor/32x32/apps/tervane-panel.png
  share/icons/hicolor/48x48/apps/tervane-panel.png
  share/icons/hicolor/256x256/apps/tervane-panel.png)
foreach(file ${expected})
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
