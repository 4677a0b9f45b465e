# The real panel in a desktop session, for the tests on X11 and on Wayland.
add_library(tervane_desktop_support STATIC desktopsession.h panelprocess.cpp panelprocess.h)
set_target_properties(tervane_desktop_support PROPERTIES AUTOMOC ON)
target_include_directories(tervane_desktop_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tervane_desktop_support PUBLIC Qt6::Core tervane_build_options)
add_dependencies(tervane_desktop_support tervane-panel)
