# Build conventions shared by every component.

set(VELMORA_WARNINGS -Wall -Wextra)
if(VELMORA_WERROR)
  list(APPEND VELMORA_WARNINGS -Werror)
endif()

if(VELMORA_SANITIZE)
  add_compile_options(-fsanitize=${VELMORA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VELMORA_SANITIZE})
endif()

# Whether a component folder (or one of its parents) was asked for.
function(velmora_component_wanted component out)
  if(NOT VELMORA_COMPONENTS)
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  foreach(w IN LISTS VELMORA_COMPONENTS)
    if(component STREQUAL w OR component MATCHES "^${w}/")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Warnings for a target of ours.
function(velmora_target_defaults target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${VELMORA_WARNINGS}>
    $<$<COMPILE_LANGUAGE:C>:${VELMORA_WARNINGS}>)
endfunction()

# velmora_add_gtest(NAME name SOURCES ... LIBS ... [LABEL label] [TIMEOUT s])
# Each test case runs as its own CTest test with a time-out, so a hung case fails.
function(velmora_add_gtest)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  velmora_target_defaults(${T_NAME})
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABEL}")
  # For the whole-program pass (velmora_write_test_programs).
  set_property(GLOBAL APPEND PROPERTY VELMORA_TEST_PROGRAMS
    "$<TARGET_FILE:${T_NAME}>\t${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# Writes <build>/test-programs.txt: every test program and the folder it runs
# in (as CTest runs it), tab-separated, one a line. scripts/test.sh runs each
# program whole in shuffled order from it, so tests that lean on each other's
# leftovers are caught; CTest alone runs one test per process.
function(velmora_write_test_programs)
  get_property(programs GLOBAL PROPERTY VELMORA_TEST_PROGRAMS)
  list(JOIN programs "\n" lines)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-programs.txt CONTENT "${lines}\n")
endfunction()

# velmora_add_benchmark(NAME name SOURCES ... LIBS ...)
function(velmora_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  velmora_target_defaults(${B_NAME})
endfunction()
