# Every test of a run carries one mark in its environment, ACCESSGATE_TEST_RUN=<build
# folder>, and hands it on to whatever it starts. The run's first step records when it
# began and its last one fails when a process that carries the mark and began since is
# still running (tests/tools/leftover_processes.sh): a test ends everything it started.
set(ACCESSGATE_TEST_RUN_MARK "ACCESSGATE_TEST_RUN=${CMAKE_BINARY_DIR}")
set(ACCESSGATE_TEST_RUN_STAMP ${CMAKE_BINARY_DIR}/Testing/run-began)
set(ACCESSGATE_LEFTOVERS ${CMAKE_SOURCE_DIR}/tests/tools/leftover_processes.sh)

add_test(NAME run.began COMMAND ${ACCESSGATE_LEFTOVERS} start ${ACCESSGATE_TEST_RUN_STAMP})
add_test(NAME run.nothing_left
         COMMAND ${ACCESSGATE_LEFTOVERS} check ${ACCESSGATE_TEST_RUN_STAMP} ${CMAKE_BINARY_DIR})
set_tests_properties(run.began PROPERTIES FIXTURES_SETUP test_run)
set_tests_properties(run.nothing_left PROPERTIES FIXTURES_CLEANUP test_run TIMEOUT 60)

# Marks the tests added so far in the folder whose CMakeLists.txt calls it (the run's own
# two steps excepted); tests found only at test time take the same two properties.
set(ACCESSGATE_TEST_RUN_PROPERTIES ENVIRONMENT "${ACCESSGATE_TEST_RUN_MARK}"
    FIXTURES_REQUIRED test_run)
function(accessgate_mark_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests run.began run.nothing_left)
  if(tests)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT "${ACCESSGATE_TEST_RUN_MARK}")
    set_property(TEST ${tests} APPEND PROPERTY FIXTURES_REQUIRED test_run)
  endif()
endfunction()
