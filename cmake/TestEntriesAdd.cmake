# Run after a test binary is linked (cmake -P): lists its cases and writes
# the CTest file of its entries (see velmora_test_entries in Layers.cmake).
#
#   TEST_EXECUTABLE  the binary
#   TEST_FILTER      the GoogleTest filter of the cases these entries hold
#   BATCH            cases to an entry; 1: an entry of its own per case,
#                    named after it
#   PROPERTIES_FILE  the entries' properties, as set_tests_properties reads them
#   WORKING_DIR      where the entries run
#   CTEST_FILE       the file written

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests "--gtest_filter=${TEST_FILTER}"
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT 120
  OUTPUT_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests: ${result}\n${output}")
endif()
file(READ "${PROPERTIES_FILE}" properties)

# Case names hold no brackets, semicolons or spaces (GoogleTest's names are
# identifiers, "/" and digits); what follows " #" is a parameter's value.
string(REPLACE ";" "" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(suite "")
set(cases "")
set(disabled "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)( +#.*)?$")
    set(name "${suite}.${CMAKE_MATCH_1}")
    if(name MATCHES "(^|\\.)DISABLED_")
      list(APPEND disabled "${name}")
    else()
      list(APPEND cases "${name}")
    endif()
  endif()
endforeach()

set(script "")
set(entries 0)
macro(add_entry entry filter)
  string(APPEND script
    "add_test([==[${entry}]==] [==[${TEST_EXECUTABLE}]==] --each-in-own-process [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${entry}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==] ${properties})\n")
  math(EXPR entries "${entries} + 1")
endmacro()

# Cases stay in their order. A suite of more than BATCH cases fills entries
# of its own, BATCH cases each ("Suite#1", "Suite#2", ...); smaller suites
# share an entry while their cases together are at most BATCH, named after
# them all ("One+Two+Three"), so few programs start for many small suites.
set(pack "")
set(pack_suites "")
macro(flush_pack)
  if(pack)
    list(JOIN pack ":" filter)
    list(JOIN pack_suites "+" entry)
    add_entry("${entry}" "${filter}")
    set(pack "")
    set(pack_suites "")
  endif()
endmacro()
macro(add_suite)
  list(LENGTH suite_cases size)
  if(BATCH EQUAL 1)
    foreach(name IN LISTS suite_cases)
      add_entry("${name}" "${name}")
    endforeach()
  elseif(size GREATER BATCH)
    flush_pack()
    set(part 0)
    set(chunk "")
    foreach(name IN LISTS suite_cases)
      list(APPEND chunk "${name}")
      list(LENGTH chunk chunk_size)
      if(chunk_size EQUAL BATCH)
        math(EXPR part "${part} + 1")
        list(JOIN chunk ":" filter)
        add_entry("${batch_suite}#${part}" "${filter}")
        set(chunk "")
      endif()
    endforeach()
    if(chunk)
      math(EXPR part "${part} + 1")
      list(JOIN chunk ":" filter)
      add_entry("${batch_suite}#${part}" "${filter}")
    endif()
  elseif(size GREATER 0)
    list(LENGTH pack pack_size)
    math(EXPR together "${pack_size} + ${size}")
    if(together GREATER BATCH)
      flush_pack()
    endif()
    list(APPEND pack ${suite_cases})
    list(APPEND pack_suites "${batch_suite}")
  endif()
endmacro()

list(LENGTH cases count)
set(batch_suite "")
set(suite_cases "")
foreach(name IN LISTS cases)
  string(REGEX REPLACE "\\.[^.]*$" "" name_suite "${name}")
  if(NOT name_suite STREQUAL batch_suite)
    add_suite()
    set(batch_suite "${name_suite}")
    set(suite_cases "")
  endif()
  list(APPEND suite_cases "${name}")
endforeach()
add_suite()
flush_pack()

# Disabled cases are entries of their own that CTest does not run, as
# GoogleTest's discovery leaves them.
foreach(name IN LISTS disabled)
  string(APPEND script
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${name}]==] --gtest_also_run_disabled_tests)\n"
    "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE WORKING_DIRECTORY [==[${WORKING_DIR}]==] ${properties})\n")
endforeach()

file(WRITE "${CTEST_FILE}" "# ${count} cases in ${entries} entries\n${script}")
