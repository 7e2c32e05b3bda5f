# Runs the example host on a small synthetic clip and on a DRU frame, and checks that each run
# writes a PNG and reports every stage of the road, how both programs answer --help and unknown
# options, and that they refuse numbers that are not whole numbers in range.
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

# develop_clip's help says what the options take and what the exit status means; the maker's says
# its default and largest size.
execute_process(COMMAND "${HOST}" --help OUTPUT_VARIABLE output)
foreach(fact "--size WxH .* from 1 to 16384" "--dru FILE .* without the dead-pixel stage" "Exit status: 0 .* 1 .* 2 ")
  if(NOT output MATCHES "${fact}")
    message(FATAL_ERROR "develop_clip --help does not say '${fact}':\n${output}")
  endif()
endforeach()
execute_process(COMMAND "${MAKER}" --help OUTPUT_VARIABLE output)
if(NOT output MATCHES "160 x 96 by default" OR NOT output MATCHES "16384 x 16384")
  message(FATAL_ERROR "make_synthetic_clip --help does not give the default and largest size:\n${output}")
endif()

# A number is decimal digits alone and in range: one that would wrap around 32 bits, a sign, a
# fraction or trailing letters is refused with the usage and a line naming the value (exit 2), and
# nothing is written.
function(expect_refused wrong)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 2 OR NOT errors MATCHES "^usage: [^\n]*\n(.*\n)?[a-z_]+: ${wrong}\n$")
    message(FATAL_ERROR "${ARGN} gave ${status}:\n${output}\n${errors}")
  endif()
endfunction()
expect_refused("--size takes .*'4294967456x96'" "${HOST}" --size 4294967456x96 "${WORK}/clip" "${WORK}/wrong.png")
expect_refused("--size takes .*'-4294967136x96'" "${HOST}" --size -4294967136x96 "${WORK}/clip" "${WORK}/wrong.png")
expect_refused("--size takes .*'160x96abc'" "${HOST}" --size 160x96abc "${WORK}/clip" "${WORK}/wrong.png")
expect_refused("DISPLAY_WIDTH .*'4294967360'" "${MAKER}" "${WORK}/wrong" gen3 4294967360 32)
expect_refused("DISPLAY_WIDTH .*'64abc'" "${MAKER}" "${WORK}/wrong" gen3 64abc 32)
expect_refused("DISPLAY_WIDTH .*'64\\.9'" "${MAKER}" "${WORK}/wrong" gen3 64.9 32)
expect_refused("DISPLAY_HEIGHT .*'\\+32'" "${MAKER}" "${WORK}/wrong" gen3 64 +32)
foreach(name wrong.png wrong)
  if(EXISTS "${WORK}/${name}")
    message(FATAL_ERROR "a refused command wrote ${WORK}/${name}")
  endif()
endforeach()

# The output is tried before the development: a missing output folder is reported before any stage
# runs (exit 1), and nothing is left behind.
execute_process(COMMAND "${HOST}" "${WORK}/clip" "${WORK}/no-such-folder/out.png" RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 1 OR NOT errors MATCHES "cannot write [^\n]*/no-such-folder/out.png: No such file or directory"
   OR "${output}${errors}" MATCHES "ImageInput")
  message(FATAL_ERROR "a missing output folder gave ${status}, after developing:\n${output}\n${errors}")
endif()

# The files and their contents in a folder, to see what a failed run changed.
function(folder_state folder result)
  file(GLOB_RECURSE names LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*" "${folder}/.*")
  list(SORT names)
  set(state "")
  foreach(name IN LISTS names)
    file(SHA256 "${folder}/${name}" hash)
    string(APPEND state "${name} ${hash}\n")
  endforeach()
  set(${result} "${state}" PARENT_SCOPE)
endfunction()

# A run cut short by a file size limit, with SIGXFSZ ending the process or ignored (the write then
# fails), leaves what was there before: the earlier picture, the earlier clip whole (no new
# descriptor beside an earlier frame), and no temporary file.
run_checked("${MAKER}" "${WORK}/limited/clip" gen3)
run_checked("${HOST}" "${WORK}/limited/clip" "${WORK}/limited/developed.png")
folder_state("${WORK}/limited" before)
foreach(signal_action "" "trap '' XFSZ;")
  foreach(command "${HOST} ${WORK}/limited/clip ${WORK}/limited/developed.png"
                  "${MAKER} ${WORK}/limited/clip gen2 1024 512")
    # 32 blocks of 512 or 1024 bytes: more than a descriptor, less than the picture or the frame.
    execute_process(COMMAND sh -c "${signal_action} ulimit -f 32; exec ${command}" RESULT_VARIABLE status
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    folder_state("${WORK}/limited" after)
    if(status EQUAL 0 OR NOT after STREQUAL before)
      message(FATAL_ERROR "'${signal_action} ${command}' under a file size limit gave ${status}:\n${output}\n${errors}\n"
                          "before:\n${before}after:\n${after}")
    endif()
  endforeach()
endforeach()
