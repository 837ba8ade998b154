# velmora_layer(<name> [DEPS <layers>...] [LIBS <libraries>...])
#
# Builds src/<name>/ into the static library velmora_<name> and, when tests
# are on, tests/<name>/ into the GoogleTest binary test_<name>, whose tests
# carry the CTest label <name>.
function(velmora_layer name)
  cmake_parse_arguments(LAYER "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  # A program's entry point belongs to its executable, not to the library.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(deps "")
  foreach(dep IN LISTS LAYER_DEPS)
    list(APPEND deps velmora_${dep})
  endforeach()
  if(sources)
    add_library(velmora_${name} STATIC ${sources})
    target_include_directories(velmora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(velmora_${name} PUBLIC ${deps} ${LAYER_LIBS})
  else()
    # A layer with headers only so far.
    add_library(velmora_${name} INTERFACE)
    target_include_directories(velmora_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(velmora_${name} INTERFACE ${deps} ${LAYER_LIBS})
  endif()

  velmora_tests(${name} velmora_${name})
endfunction()

# velmora_test_batches(<target>)
#
# Compiles a test binary's sources in batches of eight, one object each.
# Every test file instantiates the same test framework and standard library
# templates, and under the sanitizers generating their code again in each
# object is most of the build: a batch does it once.
function(velmora_test_batches target)
  if(VELMORA_TEST_BATCHES)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  # The sanitized build's -O1 is for the code under test; a batch of test
  # sources takes twice as long to compile at -O1 as at -O0.
  if(VELMORA_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  endif()
endfunction()

# velmora_tests(<label> <library>)
#
# Builds tests/<label>/ into test_<label>, linked with <library>; its tests
# carry the CTest label <label>. A part of a layer with a label of its own
# (the rasteriser inside graphics) calls this directly.
function(velmora_tests label library)
  if(NOT VELMORA_TESTS)
    return()
  endif()
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${label}/*.cpp)
  if(tests)
    add_executable(test_${label} ${tests})
    velmora_test_batches(test_${label})
    # These files' tests stand outside the unnamed namespace of their
    # fixtures; inside a batch that namespace belongs to another file, which
    # GCC warns of. They compile alone.
    foreach(alone platform/display/DisplayTest.cpp platform/SdlBackendTest.cpp platform/window/WindowTest.cpp
            storage/XmlDocumentTest.cpp)
      if(alone MATCHES "^${label}/")
        set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/${alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    target_include_directories(test_${label} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(test_${label} PRIVATE ${library} velmora_test_main GTest::gmock LibXml2::LibXml2)
    # The tests that lay the demo data wait for its whole sets, made once
    # before them by one test of the scene layer's binary; the two tests
    # that play the whole story (the story test and the round trip of its
    # saves) have a time limit of their own and start before the short ones
    # (a clean run has no times to order them by).
    set(demo_fixture "")
    if(label MATCHES "^(game|gameplay|scenes)$")
      set(demo_fixture FIXTURES_REQUIRED demo_data)
    endif()
    set(filter "*")
    if(label STREQUAL "scenes")
      set(filter "-Story.TheMainStory*:SaveRoundTrip.EverySaveOfTheStory*:DemoDataCache.*")
      velmora_test_entries(test_${label} FILTER "DemoDataCache.*" BATCH 1
        LABELS ${label} FIXTURES_SETUP demo_data)
      velmora_test_entries(test_${label} FILTER "Story.TheMainStory*:SaveRoundTrip.EverySaveOfTheStory*" BATCH 1
        LABELS ${label} TIMEOUT 900 COST 10000 ${demo_fixture})
    endif()
    # The game on an X server whose display is lost, a server and a game
    # a case: in entries of a few cases each, which run beside the rest.
    if(label STREQUAL "game")
      set(filter "-Display/VelmoraDisplayLost.*")
      velmora_test_entries(test_${label} FILTER "Display/VelmoraDisplayLost.*" BATCH 5
        LABELS ${label} ${demo_fixture})
    endif()
    velmora_test_entries(test_${label} FILTER "${filter}" LABELS ${label} ${demo_fixture})
  endif()
endfunction()

# velmora_test_entries(<target> FILTER <filter> LABELS <labels> [BATCH <n>]
#                      [COST <c>] [TIMEOUT <s>] [FIXTURES_SETUP <f>] [FIXTURES_REQUIRED <f>])
#
# The CTest entries of the cases of <target> the GoogleTest <filter> selects,
# listed once the binary is linked. Under the sanitizers a test program
# takes most of a second to start, longer than many a case: an entry runs
# up to <n> cases (VELMORA_CASES_PER_ENTRY by default), each in a process
# forked for it from the program started once (tests/support/TestMain.cpp),
# so cases still see nothing another left. A suite of more than <n> cases
# fills entries of its own ("Suite#1", "Suite#2", ...); smaller suites share
# one, named after them all ("One+Two"). With <n> 1 an entry is a case, named
# after it: -DVELMORA_CASES_PER_ENTRY=1 gives `ctest -R` case names.
set(VELMORA_CASES_PER_ENTRY 32 CACHE STRING "Cases run by one CTest entry (1: an entry for each case)")
function(velmora_test_entries target)
  cmake_parse_arguments(PARSE_ARGV 1 ENTRY "" "FILTER;BATCH;COST;TIMEOUT" "LABELS;FIXTURES_SETUP;FIXTURES_REQUIRED")
  if(NOT ENTRY_BATCH)
    set(ENTRY_BATCH ${VELMORA_CASES_PER_ENTRY})
  endif()
  set(properties "")
  foreach(property LABELS FIXTURES_SETUP FIXTURES_REQUIRED COST TIMEOUT)
    if(DEFINED ENTRY_${property})
      string(APPEND properties " ${property} [==[${ENTRY_${property}}]==]")
    endif()
  endforeach()
  get_property(counter TARGET ${target} PROPERTY VELMORA_ENTRY_LISTS)
  if(NOT counter)
    set(counter 0)
  endif()
  math(EXPR counter "${counter} + 1")
  set_property(TARGET ${target} PROPERTY VELMORA_ENTRY_LISTS ${counter})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}[${counter}]")
  file(WRITE "${base}_properties.txt" "${properties}")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${base}_tests.cmake"
    COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_FILTER=${ENTRY_FILTER}"
            -D "BATCH=${ENTRY_BATCH}"
            -D "PROPERTIES_FILE=${base}_properties.txt"
            -D "WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "CTEST_FILE=${base}_tests.cmake"
            -P "${PROJECT_SOURCE_DIR}/cmake/TestEntriesAdd.cmake"
    VERBATIM)
  file(WRITE "${base}_include.cmake"
    "if(EXISTS \"${base}_tests.cmake\")\n"
    "  include(\"${base}_tests.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
