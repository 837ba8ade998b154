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
    target_link_libraries(test_${label} PRIVATE ${library} GTest::gtest GTest::gmock GTest::gtest_main LibXml2::LibXml2)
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
      gtest_discover_tests(test_${label}
        NO_PRETTY_VALUES
        TEST_FILTER "DemoDataCache.*"
        PROPERTIES LABELS ${label} FIXTURES_SETUP demo_data
        DISCOVERY_TIMEOUT 120)
      gtest_discover_tests(test_${label}
        NO_PRETTY_VALUES
        TEST_FILTER "Story.TheMainStory*:SaveRoundTrip.EverySaveOfTheStory*"
        PROPERTIES LABELS ${label} TIMEOUT 900 COST 10000 ${demo_fixture}
        DISCOVERY_TIMEOUT 120)
    endif()
    gtest_discover_tests(test_${label}
      NO_PRETTY_VALUES
      TEST_FILTER "${filter}"
      PROPERTIES LABELS ${label} ${demo_fixture}
      DISCOVERY_TIMEOUT 120)
  endif()
endfunction()
