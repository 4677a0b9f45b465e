# The record on disk: the lines a second its writer keeps up with, and the
# time and memory to read back a long record.
qt_add_executable(bench_record ${CMAKE_CURRENT_LIST_DIR}/bench_record.cpp)
set_target_properties(bench_record PROPERTIES MACOSX_BUNDLE OFF)
target_link_libraries(bench_record PRIVATE board)
target_include_directories(bench_record PRIVATE ${CMAKE_CURRENT_LIST_DIR})
