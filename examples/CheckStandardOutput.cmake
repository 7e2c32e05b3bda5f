# Checks that the three example programs fail (exit 1) with a line naming the reason when their
# standard output cannot be written (/dev/full, a closed descriptor), rather than losing their text
# and reporting success, that a program that writes nothing there is not failed by it, and that
# develop_clip never writes its picture where its messages go.
#   -DLISTER=list_platforms -DMAKER=make_synthetic_clip -DHOST=develop_clip -DWORK=folder
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(no_space "cannot write standard output: No space left on device")
set(no_descriptor "cannot write standard output: Bad file descriptor")
# Each case: the program's name, what its standard output is, the expected reason, its arguments.
foreach(case "list_platforms|full|${no_space}|${LISTER}"
             "list_platforms|full|${no_space}|${LISTER},--help"
             "list_platforms|closed|${no_descriptor}|${LISTER}"
             "make_synthetic_clip|full|${no_space}|${MAKER},${WORK}/clip"
             "make_synthetic_clip|full|${no_space}|${MAKER},--help"
             "develop_clip|full|${no_space}|${HOST},--help"
             "develop_clip|closed|${no_descriptor}|${HOST},--help")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 program)
  list(GET case 1 output)
  list(GET case 2 reason)
  list(GET case 3 command)
  string(REPLACE "," ";" command "${command}")
  set(redirection "> /dev/full")
  if(output STREQUAL "closed")
    set(redirection ">&-")
  endif()
  execute_process(COMMAND sh -c "exec \"$@\" ${redirection}" sh ${command} RESULT_VARIABLE status
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 1 OR NOT errors MATCHES "(^|\n)${program}: ${reason}\n$")
    message(FATAL_ERROR "'${command}' with its standard output ${output} gave ${status}:\n${errors}")
  endif()
endforeach()

# list_platforms' usage says so in its exit status (develop_clip's and the maker's: CheckDevelopClip.cmake).
execute_process(COMMAND "${LISTER}" --help OUTPUT_VARIABLE usage)
if(NOT usage MATCHES "Exit status: 0 [^\n]* and\n  when standard output could not be written, 2 for a wrong command line")
  message(FATAL_ERROR "list_platforms --help does not say that a standard output it cannot write ends it with 1:\n${usage}")
endif()

# The clip was written before its line was lost; develop_clip writes its stage lines and the line
# naming the picture to standard error, so a full standard output does not fail it.
execute_process(COMMAND sh -c "exec \"$@\" > /dev/full" sh "${HOST}" "${WORK}/clip" "${WORK}/developed.png"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT EXISTS "${WORK}/developed.png")
  message(FATAL_ERROR "develop_clip with a full standard output it does not use gave ${status}:\n${errors}")
endif()

# A standard descriptor the program was started without does not go to the picture's file: with
# standard error closed, and standard output or input too, the picture is the one written above and
# the stage lines go nowhere. The file standard error writes to is refused as the output (exit 1,
# the line in that file alone); the null device takes both.
file(SHA256 "${WORK}/developed.png" expected)
foreach(closed ">&- 2>&-" "<&- 2>&-")
  file(REMOVE "${WORK}/closed.png")
  execute_process(COMMAND sh -c "exec \"$@\" ${closed}" sh "${HOST}" "${WORK}/clip" "${WORK}/closed.png"
                  RESULT_VARIABLE status)
  file(SHA256 "${WORK}/closed.png" written)
  if(NOT status EQUAL 0 OR NOT written STREQUAL expected)
    message(FATAL_ERROR "develop_clip with '${closed}' gave ${status} and not the picture alone")
  endif()
endforeach()
foreach(case "/dev/stderr|${WORK}/messages.txt|1" "${WORK}/messages.txt|${WORK}/messages.txt|1" "/dev/null|/dev/null|0")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 picture)
  list(GET case 1 messages)
  list(GET case 2 expected_status)
  file(WRITE "${WORK}/messages.txt" "")
  execute_process(COMMAND sh -c "exec \"$@\" 2> \"$0\"" "${messages}" "${HOST}" "${WORK}/clip" "${picture}"
                  RESULT_VARIABLE status)
  file(READ "${WORK}/messages.txt" errors)
  set(refusal "develop_clip: cannot write ${picture}: it is the same file as standard error, which this run's messages go to\n")
  if(NOT status EQUAL expected_status OR (status EQUAL 1 AND NOT errors STREQUAL refusal))
    message(FATAL_ERROR "develop_clip writing ${picture} with its messages in ${messages} gave ${status}:\n${errors}")
  endif()
endforeach()
