# The floor for a Qt Widgets program: a bare window and a 10 ms timer, without
# the tervane library, for scripts/bench's comparison with the panel.
qt_add_executable(bench_qtfloor ${CMAKE_CURRENT_LIST_DIR}/bench_qtfloor.cpp)
set_target_properties(bench_qtfloor PROPERTIES MACOSX_BUNDLE OFF AUTOMOC OFF)
target_link_libraries(bench_qtfloor PRIVATE Qt6::Widgets tervane_build_options)
