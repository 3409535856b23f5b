include(GoogleTest)

# kalvor_add_subdirs(dir...): adds each listed folder that has a CMakeLists.txt.
# Without arguments, adds every immediate subfolder that has one.
function(kalvor_add_subdirs)
  set(dirs ${ARGN})
  if(NOT dirs)
    file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    set(dirs ${children})
  endif()
  foreach(dir IN LISTS dirs)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# kalvor_test(NAME SOURCES a.cc b.cc LIBS lib... [TIMEOUT s] [EACH_TEST]
# [WHOLE_COST s]): one GoogleTest executable. Each of its tests is registered
# with CTest on its own as "NAME.Suite.Test", so that `ctest -R '^platform_'`
# picks a folder's tests; with KALVOR_WHOLE_TEST_PROGRAMS on, the program is
# registered once, as "NAME", and runs all its tests in one process
# (EACH_TEST keeps the program's tests apart all the same). TIMEOUT bounds one
# test (default 120 s); a whole program gets KALVOR_WHOLE_TEST_TIMEOUT.
# WHOLE_COST, about the seconds the whole program takes under the sanitizers,
# makes CTest start it among the first: a clean build has no timings of its
# own, and a long program started last would run on alone after all others.
function(kalvor_test name)
  cmake_parse_arguments(T "EACH_TEST" "TIMEOUT;WHOLE_COST" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(KALVOR_WHOLE_TEST_PROGRAMS AND NOT T_EACH_TEST)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      TIMEOUT ${KALVOR_WHOLE_TEST_TIMEOUT}
      ENVIRONMENT "KALVOR_BIN=${CMAKE_BINARY_DIR}/bin")
    if(T_WHOLE_COST)
      set_tests_properties(${name} PROPERTIES COST ${T_WHOLE_COST})
    endif()
  else()
    # NO_PRETTY_VALUES: CTest names are GoogleTest's own names. Otherwise
    # CMake adds the printed parameter to a value-parameterised test's name,
    # or puts it in place of a name that ends in digits as an index would;
    # a struct parameter prints as its bytes, pointers included, so the name
    # changed from build to build.
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES
      TEST_PREFIX "${name}."
      PROPERTIES TIMEOUT ${T_TIMEOUT}
                 ENVIRONMENT "KALVOR_BIN=${CMAKE_BINARY_DIR}/bin")
  endif()
  # The discovered tests' property list keeps one environment entry only, so
  # the source folder reaches the tests compiled in.
  target_compile_definitions(${name} PRIVATE KALVOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# kalvor_own_unit(file...): in a unity build (the sanitizer and fuzz presets
# batch each target's sources into a few translation units) these sources keep
# a translation unit of their own, because their file-local helpers share
# names with a sibling file's.
function(kalvor_own_unit)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
