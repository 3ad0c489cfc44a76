# korlix_subdirs(<dir>...): add every listed sub-folder that has a CMakeLists.txt.
# Areas list their packages in dependency order with this, so a package that
# does not exist yet is simply skipped.
function(korlix_subdirs)
  foreach(d IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()

# korlix_library(<name> SOURCES ... [DEPS ...] [PUBLIC_INCLUDE dir]):
# a static library of our own code, with our warnings.
function(korlix_library name)
  cmake_parse_arguments(KL "" "" "SOURCES;DEPS;INCLUDES" ${ARGN})
  add_library(${name} STATIC ${KL_SOURCES})
  target_link_libraries(${name} PUBLIC ${KL_DEPS} PRIVATE korlix_warnings)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${KL_INCLUDES})
endfunction()

# korlix_test(<name> SOURCES ... [DEPS ...] [LABELS ...] [TIMEOUT s]):
# one GoogleTest executable, registered as one CTest test.
function(korlix_test name)
  cmake_parse_arguments(KT "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${KT_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${KT_DEPS} GTest::gtest GTest::gtest_main Threads::Threads korlix_warnings)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT KT_TIMEOUT)
    set(KT_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${KT_TIMEOUT}
    ENVIRONMENT "KORLIX_SOURCE_DIR=${CMAKE_SOURCE_DIR};KORLIX_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  if(KT_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${KT_LABELS}")
  endif()
endfunction()
