# Checks that the three example programs fail (exit 1) with a line naming the reason when their
# standard output cannot be written (/dev/full, a closed descriptor), rather than losing their text
# and reporting success, and that a program that writes nothing there is not failed by it.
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

# The clip was written before its line was lost; develop_clip writes its stage lines and the line
# naming the picture to standard error, so a full standard output does not fail it.
execute_process(COMMAND sh -c "exec \"$@\" > /dev/full" sh "${HOST}" "${WORK}/clip" "${WORK}/developed.png"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT EXISTS "${WORK}/developed.png")
  message(FATAL_ERROR "develop_clip with a full standard output it does not use gave ${status}:\n${errors}")
endif()
