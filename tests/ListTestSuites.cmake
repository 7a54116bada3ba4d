# Run after a test program is built: asks the program for its test cases and writes the names
# of its test suites (the part of a case's name before the dot) to SUITES_FILE, as a CMake list
# that the program's CTest include file reads.
#   cmake -D TEST_EXECUTABLE=<program> -D SUITES_FILE=<file> -D WORKING_DIRECTORY=<dir> -P ListTestSuites.cmake
foreach(variable TEST_EXECUTABLE SUITES_FILE WORKING_DIRECTORY)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "ListTestSuites.cmake needs ${variable}")
    endif()
endforeach()

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKING_DIRECTORY}"
                TIMEOUT 60
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

# A suite's line starts at the margin and ends its name with a dot; typed and value-
# parameterised suites carry a comment after it ("Suite/0.  # TypeParam = int"). Cases are
# indented beneath their suite.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(cases 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        list(APPEND suites "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  [^ ]")
        math(EXPR cases "${cases} + 1")
    endif()
endforeach()
if(cases EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test cases:\n${listing}")
endif()
list(REMOVE_DUPLICATES suites)

file(WRITE "${SUITES_FILE}.new" "set(suites [==[${suites}]==])\n")
file(RENAME "${SUITES_FILE}.new" "${SUITES_FILE}")
