# Checks that develop_clip refuses, before it develops, an output that is one of the files it reads
# (each file of the clip, a link to one, the --dru file): exit 1 with a line naming both paths,
# and every input left as it was.
#   -DMAKER=make_synthetic_clip -DHOST=develop_clip -DWRITER=dru_write_sample_frame -DWORK=folder
include("${CMAKE_CURRENT_LIST_DIR}/CheckSupport.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
foreach(command "${MAKER};${WORK}/clip" "${WRITER};${WORK}/frame.dru;${WORK}/frame.image")
  execute_process(COMMAND ${command} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${command} gave ${status}:\n${errors}")
  endif()
endforeach()
file(CREATE_LINK "${WORK}/clip/frame.raw" "${WORK}/link.png" SYMBOLIC)

folder_state("${WORK}" before)
# Each case: the output, the input it is, and the options before the clip folder (- for none).
foreach(case "clip/descriptor.xml|clip/descriptor.xml|-" "clip/frame.xml|clip/frame.xml|-"
             "clip/userPixelMask.xml|clip/userPixelMask.xml|-" "clip/frame.raw|clip/frame.raw|-"
             "link.png|clip/frame.raw|-" "frame.dru|frame.dru|--dru,${WORK}/frame.dru")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 output)
  list(GET case 1 input)
  list(GET case 2 options)
  string(REPLACE "," ";" options "${options}")
  list(REMOVE_ITEM options -)
  execute_process(COMMAND "${HOST}" ${options} "${WORK}/clip" "${WORK}/${output}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE output_text ERROR_VARIABLE errors)
  folder_state("${WORK}" after)
  string(FIND "${errors}" "develop_clip: cannot write ${WORK}/${output}: it is the same file as ${WORK}/${input}, which this run reads\n" at)
  if(NOT status EQUAL 1 OR at EQUAL -1 OR errors MATCHES "ImageInput" OR NOT after STREQUAL before)
    message(FATAL_ERROR "develop_clip ${options} writing ${output} gave ${status}:\n${output_text}\n${errors}\n"
                        "before:\n${before}after:\n${after}")
  endif()
endforeach()
