# Runs the example host with a plug-in folder it cannot load the CUDA module from and checks that it
# ends with 1 before reading the clip or writing the picture, with a last line naming the folder and
# the reason: a folder that is missing or a file, one without the module, one whose module is cut
# short (which of its loadable segments lies beyond the cut depends on the build: N below), and the
# build's folder while the stand-in has no device.
#   -DMAKER=make_synthetic_clip -DHOST=develop_clip -DMODULE=the built module -DWORK=folder
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/empty" "${WORK}/cut")
execute_process(COMMAND "${MAKER}" "${WORK}/clip" RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_synthetic_clip gave ${status}:\n${errors}")
endif()
file(WRITE "${WORK}/a-file" "")
get_filename_component(name "${MODULE}" NAME)
get_filename_component(built "${MODULE}" DIRECTORY)
execute_process(COMMAND head -c 65536 "${MODULE}" OUTPUT_FILE "${WORK}/cut/${name}" RESULT_VARIABLE copied)
if(NOT copied EQUAL 0)
  message(FATAL_ERROR "cannot cut a copy of ${MODULE} (${copied})")
endif()

foreach(case "${WORK}/missing|1|No such file or directory"
             "${WORK}/a-file|1|Not a directory"
             "${WORK}/empty|1|Error while loading plugin (${WORK}/empty/${name}): ${WORK}/empty/${name}: cannot open shared object file: No such file or directory"
             "${WORK}/cut|1|Error while loading plugin (${WORK}/cut/${name}): loadable segment N lies beyond the end of the file (65536 bytes): the file is cut short or damaged"
             "${built}|0|Cuda platform not supported (Platform incompatible.)")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 folder)
  list(GET case 1 devices)
  list(GET case 2 reason)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env CUDACPU_DEVICE_COUNT=${devices}
                          "${HOST}" --plugins "${folder}" "${WORK}/clip" "${WORK}/out.png"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(line "develop_clip: cannot load the CUDA module from the plug-in folder ${folder}: ${reason}\n")
  string(REGEX REPLACE "loadable segment [0-9]+ " "loadable segment N " errors "${errors}")
  string(REGEX MATCH "[^\n]*\n$" last "${errors}")
  if(NOT status EQUAL 1 OR NOT last STREQUAL line OR errors MATCHES "ImageInput" OR EXISTS "${WORK}/out.png")
    message(FATAL_ERROR "develop_clip --plugins ${folder} gave ${status}, not ending with\n${line}:\n${output}\n${errors}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
