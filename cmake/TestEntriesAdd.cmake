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

# Cases of a suite stay together, in their order, BATCH to an entry.
set(batch "")
set(batch_suite "")
set(part 0)
macro(flush_batch)
  if(batch)
    list(LENGTH batch size)
    list(JOIN batch ":" filter)
    if(BATCH EQUAL 1)
      set(entry "${batch}")
    elseif(part EQUAL 0 AND NOT next_is_same_suite)
      set(entry "${batch_suite}")
    else()
      math(EXPR part "${part} + 1")
      set(entry "${batch_suite}#${part}")
    endif()
    add_entry("${entry}" "${filter}")
    set(batch "")
  endif()
endmacro()

list(LENGTH cases count)
set(index 0)
foreach(name IN LISTS cases)
  string(REGEX REPLACE "\\.[^.]*$" "" name_suite "${name}")
  if(NOT name_suite STREQUAL batch_suite)
    set(next_is_same_suite FALSE)
    flush_batch()
    set(batch_suite "${name_suite}")
    set(part 0)
  endif()
  list(LENGTH batch size)
  if(size EQUAL BATCH)
    set(next_is_same_suite TRUE)
    flush_batch()
  endif()
  list(APPEND batch "${name}")
endforeach()
set(next_is_same_suite FALSE)
flush_batch()

# Disabled cases are entries of their own that CTest does not run, as
# GoogleTest's discovery leaves them.
foreach(name IN LISTS disabled)
  string(APPEND script
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${name}]==] --gtest_also_run_disabled_tests)\n"
    "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE WORKING_DIRECTORY [==[${WORKING_DIR}]==] ${properties})\n")
endforeach()

file(WRITE "${CTEST_FILE}" "# ${count} cases in ${entries} entries\n${script}")
