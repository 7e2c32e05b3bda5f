# Runs the example host on a small synthetic clip and on a DRU frame, and checks that each run
# writes a PNG and reports every stage of the road, and how both programs answer --help and unknown
# options.
#   -DMAKER=make_synthetic_clip -DHOST=develop_clip -DWRITER=dru_write_sample_frame -DWORK=folder
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${output}\n${errors}")
  endif()
  set(last_output "${output}" PARENT_SCOPE)
endfunction()

function(check_png path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "no picture at ${path}")
  endif()
  file(READ "${path}" signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${path} is not a PNG file")
  endif()
endfunction()

run_checked("${MAKER}" "${WORK}/clip" gen3)
run_checked("${HOST}" "${WORK}/clip" "${WORK}/developed.png")
foreach(stage ImageInput UserDeadPixel Denoise PrepDebayer Debayer LuMaTaLu AfaScaler BufferScaler LuMa3d
              BufferConversion)
  if(NOT last_output MATCHES "${stage} ")
    message(FATAL_ERROR "the host did not report ${stage}:\n${last_output}")
  endif()
endforeach()
if(NOT last_output MATCHES "BufferConversion +rgb/ushort/interleaved +160 x 96")
  message(FATAL_ERROR "the picture is not 160 x 96 16-bit RGB:\n${last_output}")
endif()
check_png("${WORK}/developed.png")

run_checked("${WRITER}" "${WORK}/frame.dru" "${WORK}/frame.image")
run_checked("${HOST}" --log --dru "${WORK}/frame.dru" "${WORK}/clip" "${WORK}/dru.png")
if(NOT last_output MATCHES "BufferConversion +rgb/ushort/interleaved +40 x 12")
  message(FATAL_ERROR "the DRU frame did not come out 40 x 12:\n${last_output}")
endif()
check_png("${WORK}/dru.png")

# Both programs answer --help with their usage on standard output (exit 0) and refuse an unknown
# option with it on standard error (exit 2); neither takes an option for a folder or file name.
foreach(program "${MAKER}" "${HOST}")
  execute_process(COMMAND "${program}" --help WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT output MATCHES "^usage: ")
    message(FATAL_ERROR "${program} --help gave ${status}:\n${output}\n${errors}")
  endif()
  execute_process(COMMAND "${program}" "${WORK}/clip" --no-such-option WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 2 OR NOT errors MATCHES "^usage: ")
    message(FATAL_ERROR "${program} with an unknown option gave ${status}:\n${output}\n${errors}")
  endif()
endforeach()
foreach(name --help --no-such-option)
  if(EXISTS "${WORK}/${name}")
    message(FATAL_ERROR "an option was taken for a name: ${WORK}/${name} was written")
  endif()
endforeach()
