# The board's history: memory and cost per report over a simulated week at
# the drain's ceiling, the chart's frame time over it, the window's opening.
qt_add_executable(bench_history ${CMAKE_CURRENT_LIST_DIR}/bench_history.cpp)
set_target_properties(bench_history PROPERTIES MACOSX_BUNDLE OFF)
target_link_libraries(bench_history PRIVATE app)
