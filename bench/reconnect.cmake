# After an unplug: the panel's wake-ups while it waits for the device, beside
# its idle ones in the same run, and the time from the device's return to
# "Connected".
qt_add_executable(bench_reconnect ${CMAKE_CURRENT_LIST_DIR}/bench_reconnect.cpp)
set_target_properties(bench_reconnect PROPERTIES MACOSX_BUNDLE OFF)
target_link_libraries(bench_reconnect PRIVATE app tervane_window_support)
target_include_directories(bench_reconnect PRIVATE ${CMAKE_CURRENT_LIST_DIR})
