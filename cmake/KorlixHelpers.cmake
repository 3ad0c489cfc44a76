# korlix_subdirs(<dir>...): add every listed sub-folder that has a CMakeLists.txt.
# Areas list their packages in dependency order with this, so a package that
# does not exist yet is simply skipped.
function(korlix_subdirs)
  # Watch for package folders that appear later, so that an existing build
  # directory picks them up without a manual re-configure.
  file(GLOB _watched CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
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

# korlix_test_build_settings(<target>): how test code is compiled. The
# tests' own code does little of the work (the libraries under test keep
# -O2), so it is compiled with -O1, which takes a quarter less time; and
# every test file shares one precompiled GoogleTest and standard library
# header (made by korlix_test_pch in tests/), which every test file would
# otherwise parse again; and their files are compiled in batches. All three
# keep the whole build inside CI's time on two cores. The precompiled
# header must be made with the same options.
set(KORLIX_TESTS_FILE_BY_FILE
  ddpkg_tests e2e_bmc e2e_korlix_bmc e2e_korlix_cegar_reach ostrel_tests test_addons_abstraction
  test_core_compile_bool test_core_compile_flattening test_core_enc_bdd test_core_parser test_core_prop
  test_drevlin_enc test_ic3engines test_korlix_addon test_smt_api test_smt_bv test_smt_dpll test_smt_la
  test_smt_simplify test_smt_theory)
function(korlix_test_build_settings name)
  # At -O1 GCC 12 sees out-of-bounds copies and overflows inside std::string
  # where there are none (its array-bounds analysis runs without the
  # inlining that -O2 does). A test file included into a batch is a header
  # to GCC, which then warns of every fixture of an anonymous namespace
  # that a test derives from.
  target_compile_options(${name} PRIVATE -O1 -Wno-array-bounds -Wno-stringop-overflow -Wno-subobject-linkage)
  # Test files are compiled six to a unit, which parses the project's
  # headers once for six files; the executables whose files share names at
  # file scope (helpers of one name in several files) are compiled a file a
  # unit.
  if(NOT name IN_LIST KORLIX_TESTS_FILE_BY_FILE)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  endif()
  if(TARGET korlix_test_pch AND NOT name STREQUAL "korlix_test_pch")
    target_precompile_headers(${name} REUSE_FROM korlix_test_pch)
  endif()
endfunction()

# korlix_test(<name> SOURCES ... [DEPS ...] [LABELS ...] [TIMEOUT s]):
# one GoogleTest executable, registered as one CTest test.
function(korlix_test name)
  cmake_parse_arguments(KT "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${KT_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${KT_DEPS} GTest::gtest GTest::gtest_main Threads::Threads korlix_warnings)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  korlix_test_build_settings(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT KT_TIMEOUT)
    set(KT_TIMEOUT 300)
  endif()
  # Sanitized code runs about three times slower: the limits grow with it.
  if(KORLIX_SANITIZE)
    math(EXPR KT_TIMEOUT "${KT_TIMEOUT} * 4")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${KT_TIMEOUT}
    ENVIRONMENT "KORLIX_SOURCE_DIR=${CMAKE_SOURCE_DIR};KORLIX_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  if(KT_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${KT_LABELS}")
  endif()
endfunction()

# korlix_package(<name> [DEPS ...]): the static library of one package, made of
# every .cpp/.c file in the current folder (several people can add files to a
# package without editing this file). A package with no sources yet is an
# interface library, so its users link already.
function(korlix_package name)
  cmake_parse_arguments(KP "" "" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(APPEND _srcs ${KP_EXTRA_SOURCES})
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_link_libraries(${name} PUBLIC ${KP_DEPS} PRIVATE korlix_warnings)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${KP_DEPS})
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
  endif()
endfunction()

# korlix_package_tests(<name> [DEPS ...] [LABELS ...] [TIMEOUT s]): one GoogleTest
# executable made of every .cpp file in the current test folder.
function(korlix_package_tests name)
  cmake_parse_arguments(KPT "" "TIMEOUT" "DEPS;LABELS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  set(_extra)
  if(KPT_TIMEOUT)
    list(APPEND _extra TIMEOUT ${KPT_TIMEOUT})
  endif()
  if(KPT_LABELS)
    list(APPEND _extra LABELS ${KPT_LABELS})
  endif()
  korlix_test(${name} SOURCES ${_srcs} DEPS ${KPT_DEPS} ${_extra})
endfunction()
