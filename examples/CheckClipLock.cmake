# Checks that make_synthetic_clip writes a clip folder under an exclusive lock and develop_clip reads
# it under a shared one (flock on the folder), so that neither sees or leaves a clip mixed from two
# runs: each waits while the test holds the lock that excludes it, and readers share theirs.
#   -DMAKER=make_synthetic_clip -DHOST=develop_clip -DWORK=folder
include("${CMAKE_CURRENT_LIST_DIR}/CheckSupport.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/pictures")
set(clip "${WORK}/clip")
execute_process(COMMAND "${MAKER}" "${clip}" RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_synthetic_clip gave ${status}:\n${errors}")
endif()

# Runs a command while flock(1) holds a lock of `kind` (-s or -x) on the clip folder; a command still
# waiting after 3 seconds is ended (status 124), and so is shown to wait.
function(run_under_lock kind result)
  execute_process(COMMAND flock ${kind} -o "${clip}" timeout 3 ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(${result} "${status}" PARENT_SCOPE)
  set(last_output "${output}${errors}" PARENT_SCOPE)
endfunction()

folder_state("${WORK}" before)
# A writer waits while a reader holds the folder, and a reader while a writer does; neither changes
# anything meanwhile (no new clip file, no picture, no temporary file).
run_under_lock(-s status "${MAKER}" "${clip}" gen2 64 32)
folder_state("${WORK}" after)
if(NOT status EQUAL 124 OR NOT after STREQUAL before)
  message(FATAL_ERROR "make_synthetic_clip did not wait for a shared lock on the clip (${status}):\n${last_output}\n"
                      "before:\n${before}after:\n${after}")
endif()
run_under_lock(-x status "${HOST}" "${clip}" "${WORK}/pictures/developed.png")
folder_state("${WORK}" after)
if(NOT status EQUAL 124 OR NOT after STREQUAL before)
  message(FATAL_ERROR "develop_clip did not wait for an exclusive lock on the clip (${status}):\n${last_output}\n"
                      "before:\n${before}after:\n${after}")
endif()
# After a second it says for what it waits.
if(NOT last_output MATCHES "develop_clip: waiting for ${clip}, which another run holds locked\n")
  message(FATAL_ERROR "develop_clip waited for the clip without saying so:\n${last_output}")
endif()
# Readers share the folder: develop_clip runs while another reader holds it.
execute_process(COMMAND flock -s -o "${clip}" "${HOST}" "${clip}" "${WORK}/pictures/developed.png" TIMEOUT 120
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT EXISTS "${WORK}/pictures/developed.png")
  message(FATAL_ERROR "develop_clip did not share the clip with another reader (${status}):\n${errors}")
endif()

# A clip fed by a pipe (frame.raw a FIFO): the maker writes the frame into it while develop_clip
# reads it, whichever starts first, as neither holds the lock while the FIFO waits for the other.
set(fed "${WORK}/fed")
execute_process(COMMAND "${MAKER}" "${fed}" gen3 64 32 RESULT_VARIABLE status ERROR_VARIABLE errors)
file(REMOVE "${fed}/frame.raw")
execute_process(COMMAND mkfifo "${fed}/frame.raw" RESULT_VARIABLE fifo_status)
if(NOT status EQUAL 0 OR NOT fifo_status EQUAL 0)
  message(FATAL_ERROR "no clip with a FIFO for its frame (${status}, ${fifo_status}):\n${errors}")
endif()
foreach(first maker reader)
  # The second starts a moment after the first, which is then most likely waiting for it.
  execute_process(COMMAND sh -c [[
      make() { timeout 30 "$1" "$3" gen3 64 32 >/dev/null; }
      develop() { timeout 30 "$2" "$3" "$4"; }
      if [ "$5" = maker ]; then make "$@" & sleep 0.2; develop "$@"; reader=$?; wait $!; maker=$?
      else develop "$@" & sleep 0.2; make "$@"; maker=$?; wait $!; reader=$?; fi
      echo "maker $maker, reader $reader"]]
                          sh "${MAKER}" "${HOST}" "${fed}" "${WORK}/pictures/fed.png" ${first}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT output STREQUAL "maker 0, reader 0\n" OR NOT EXISTS "${WORK}/pictures/fed.png")
    message(FATAL_ERROR "a clip fed by a pipe, the ${first} first, gave ${output}${errors}")
  endif()
  file(REMOVE "${WORK}/pictures/fed.png")
endforeach()
