# Round trips of a call to the panel on the session bus, idle and under a
# burst of calls from another connection (scripts/bench).
qt_add_executable(bench_bus ${CMAKE_CURRENT_LIST_DIR}/bench_bus.cpp)
set_target_properties(bench_bus PROPERTIES MACOSX_BUNDLE OFF)
target_include_directories(bench_bus PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_bus PRIVATE Qt6::DBus tervane_build_options)
