# Checks that develop_clip refuses, before it develops, an output that is one of the files it reads
# (each file of the clip, a link to one, the --dru file, a clip's frame that is a FIFO, the plug-in
# module it loads): exit 1 with a line naming both paths, and every input left as it was; and that an
# output that is a device but no input is written.
#   -DMAKER=make_synthetic_clip -DHOST=develop_clip -DWRITER=dru_write_sample_frame
#   -DMODULE=the built module -DWORK=folder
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

# The cases below keep out of the folder compared above: a FIFO cannot be hashed, the module is large.
function(expect_refused output input)
  execute_process(COMMAND "${HOST}" ${ARGN} "${output}" TIMEOUT 30 RESULT_VARIABLE status OUTPUT_VARIABLE output_text
                  ERROR_VARIABLE errors)
  string(FIND "${errors}" "develop_clip: cannot write ${output}: it is the same file as ${input}, which this run reads\n"
         at)
  if(NOT status EQUAL 1 OR at EQUAL -1 OR errors MATCHES "ImageInput")
    message(FATAL_ERROR "develop_clip ${ARGN} writing ${output} gave ${status}:\n${output_text}\n${errors}")
  endif()
endfunction()

# A clip whose frame is a FIFO: naming it as the output is refused at once, where opening it to
# write would wait for good for a reader, the run itself. The FIFO stays.
file(COPY "${WORK}/clip/" DESTINATION "${WORK}/fifo/clip")
file(REMOVE "${WORK}/fifo/clip/frame.raw")
execute_process(COMMAND mkfifo "${WORK}/fifo/clip/frame.raw" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mkfifo gave ${status}")
endif()
expect_refused("${WORK}/fifo/clip/frame.raw" "${WORK}/fifo/clip/frame.raw" "${WORK}/fifo/clip")
execute_process(COMMAND test -p "${WORK}/fifo/clip/frame.raw" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the clip's FIFO ${WORK}/fifo/clip/frame.raw is no longer a FIFO")
endif()

# The plug-in module that the run loads, in a plug-in folder of the check's own (a hard link to the
# built module where the file system allows, so that a replacement by rename would leave the built
# one): refused as the output, and still the module afterwards.
get_filename_component(module_name "${MODULE}" NAME)
set(module "${WORK}/plugins/${module_name}")
file(MAKE_DIRECTORY "${WORK}/plugins")
file(CREATE_LINK "${MODULE}" "${module}" COPY_ON_ERROR)
file(SIZE "${module}" module_size)
expect_refused("${module}" "${module}" --plugins "${WORK}/plugins" "${WORK}/clip")
file(SIZE "${module}" size)
file(READ "${module}" signature LIMIT 4 HEX)
if(NOT size EQUAL module_size OR NOT signature STREQUAL "7f454c46")
  message(FATAL_ERROR "the module ${module} was written over: ${size} bytes beginning ${signature}")
endif()

# A device that is no input is written in place.
execute_process(COMMAND "${HOST}" "${WORK}/clip" /dev/null RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors MATCHES "wrote /dev/null\n")
  message(FATAL_ERROR "develop_clip writing /dev/null gave ${status}:\n${errors}")
endif()

# make_synthetic_clip refuses, before it writes anything, a clip two of whose names lead to one file
# (a link to another of them, a hard link, a link to another that is missing, which both would
# create): one file's bytes would take the place of the other's.
foreach(case "frame.raw|descriptor.xml|SYMBOLIC" "userPixelMask.xml|frame.xml|HARD"
             "frame.raw|descriptor.xml|MISSING")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 second)
  list(GET case 1 first)
  list(GET case 2 kind)
  set(link_kind ${kind})
  list(TRANSFORM link_kind REPLACE MISSING SYMBOLIC)
  list(REMOVE_ITEM link_kind HARD) # file(CREATE_LINK) makes a hard link unless told SYMBOLIC
  set(clip "${WORK}/shared-${kind}")
  execute_process(COMMAND "${MAKER}" "${clip}" gen3 64 32 RESULT_VARIABLE status ERROR_VARIABLE errors)
  file(REMOVE "${clip}/${second}")
  file(CREATE_LINK "${clip}/${first}" "${clip}/${second}" ${link_kind} RESULT link_status)
  if(kind STREQUAL MISSING)
    file(REMOVE "${clip}/${first}")
  endif()
  if(NOT status EQUAL 0 OR NOT link_status EQUAL 0)
    message(FATAL_ERROR "no clip whose ${second} leads to ${first} (${status}, ${link_status}):\n${errors}")
  endif()
  folder_state("${clip}" before)
  execute_process(COMMAND "${MAKER}" "${clip}" gen2 64 32 RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors)
  folder_state("${clip}" after)
  string(FIND "${errors}" "make_synthetic_clip: cannot write ${clip}/${second}: it is the same file as ${clip}/${first}, which this run also writes\n" at)
  if(NOT status EQUAL 1 OR at EQUAL -1 OR NOT after STREQUAL before)
    message(FATAL_ERROR "make_synthetic_clip into a clip whose ${second} leads to ${first} gave ${status}:\n"
                        "${output}\n${errors}\nbefore:\n${before}after:\n${after}")
  endif()
endforeach()
