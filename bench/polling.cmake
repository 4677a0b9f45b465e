# The cost of a poll, byte-to-screen latency, the backlog under a full-rate
# board, and the start-up probe for the comparison with a peer program.
add_library(tervane_bench_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/benchapplication.cpp ${CMAKE_CURRENT_LIST_DIR}/benchapplication.h
  ${CMAKE_CURRENT_LIST_DIR}/benchstats.h)
set_target_properties(tervane_bench_support PROPERTIES AUTOMOC ON)
target_include_directories(tervane_bench_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tervane_bench_support PUBLIC app tervane_window_support)

foreach(bench bench_latency bench_drain bench_split)
  qt_add_executable(${bench} ${CMAKE_CURRENT_LIST_DIR}/${bench}.cpp)
  set_target_properties(${bench} PROPERTIES MACOSX_BUNDLE OFF)
  target_link_libraries(${bench} PRIVATE tervane_bench_support)
endforeach()

if(benchmark_FOUND)
  qt_add_executable(bench_tick ${CMAKE_CURRENT_LIST_DIR}/bench_tick.cpp)
  set_target_properties(bench_tick PROPERTIES MACOSX_BUNDLE OFF)
  target_link_libraries(bench_tick PRIVATE benchmark::benchmark tervane_bench_support)
endif()

find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(BENCH_XCB QUIET IMPORTED_TARGET xcb)
endif()
if(BENCH_XCB_FOUND)
  add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp)
  target_link_libraries(bench_startup PRIVATE PkgConfig::BENCH_XCB tervane_build_options)
  # The toolkit's atom lookup, which is xcb alone; nothing of the library is linked.
  target_include_directories(bench_startup PRIVATE
                           $<TARGET_PROPERTY:toolkit,INTERFACE_INCLUDE_DIRECTORIES>)
endif()

add_executable(bench_wakeup ${CMAKE_CURRENT_LIST_DIR}/bench_wakeup.cpp)
set_target_properties(bench_wakeup PROPERTIES AUTOMOC OFF)
target_link_libraries(bench_wakeup PRIVATE tervane_build_options)
