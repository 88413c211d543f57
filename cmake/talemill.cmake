# Helpers shared by every folder's CMakeLists.
include(GoogleTest)

# Our own code is warning-free.
function(talemill_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

function(talemill_folders target)
  target_compile_definitions(${target} PRIVATE TALEMILL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               TALEMILL_BIN_DIR="${TALEMILL_BIN}")
endfunction()

# talemill_test(NAME SOURCES file... LIBS lib...): one GoogleTest program
# run by CTest offscreen, from the folder that holds the world scripts. It
# knows that folder and the repository as TALEMILL_BIN_DIR and TALEMILL_SOURCE_DIR.
function(talemill_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  talemill_strict(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Qt6::Test)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  talemill_folders(${name})
  add_dependencies(${name} world_scripts)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${TALEMILL_BIN}
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
    DISCOVERY_TIMEOUT 60)
endfunction()

# talemill_bench(NAME SOURCES file... LIBS lib...): one Google Benchmark program.
function(talemill_bench name)
  if(NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  talemill_strict(${name})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(${name} world_scripts)
  set_property(GLOBAL APPEND PROPERTY TALEMILL_BENCHES ${name})
endfunction()
