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
# After a second it says for what it waits, once.
string(REGEX MATCHALL "[^\n]*waiting[^\n]*\n" said "${last_output}")
if(NOT said STREQUAL "make_synthetic_clip: waiting for ${clip}, which another run holds locked\n")
  message(FATAL_ERROR "make_synthetic_clip did not say once that it waits for the clip:\n${last_output}")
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

# A clip fed by a pipe (frame.raw a FIFO), first a gen2 one. Fed by another program, the clip's other
# files unchanged, it develops. Fed by make_synthetic_clip, which names its new metadata files before
# it writes the frame, it is refused, whichever program starts first (neither holds the lock while the
# FIFO waits for the other, so neither waits for good): the metadata that develop_clip opened and the
# frame it received come from different runs.
set(fed "${WORK}/fed")
execute_process(COMMAND "${MAKER}" "${fed}" gen2 64 32 RESULT_VARIABLE status ERROR_VARIABLE errors)
file(RENAME "${fed}/frame.raw" "${WORK}/gen2-frame.raw")
execute_process(COMMAND mkfifo "${fed}/frame.raw" RESULT_VARIABLE fifo_status)
if(NOT status EQUAL 0 OR NOT fifo_status EQUAL 0)
  message(FATAL_ERROR "no clip with a FIFO for its frame (${status}, ${fifo_status}):\n${errors}")
endif()
foreach(name descriptor.xml frame.xml userPixelMask.xml)
  file(COPY_FILE "${fed}/${name}" "${WORK}/gen2-${name}")
endforeach()
execute_process(COMMAND sh -c [[timeout 30 "$0" "$1" "$2" & sleep 0.2; cat "$3" > "$1/frame.raw"; wait $!]]
                        "${HOST}" "${fed}" "${WORK}/pictures/fed.png" "${WORK}/gen2-frame.raw"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT EXISTS "${WORK}/pictures/fed.png")
  message(FATAL_ERROR "a clip fed by another program gave ${status}:\n${errors}")
endif()
file(REMOVE "${WORK}/pictures/fed.png")
foreach(first maker reader)
  foreach(name descriptor.xml frame.xml userPixelMask.xml)
    file(COPY_FILE "${WORK}/gen2-${name}" "${fed}/${name}")
  endforeach()
  # The second starts a moment after the first, which is then most likely waiting for it.
  execute_process(COMMAND sh -c [[
      make() { timeout 30 "$1" "$3" gen3 64 32 >/dev/null; }
      develop() { timeout 30 "$2" "$3" "$4"; }
      if [ "$5" = maker ]; then make "$@" & sleep 0.2; develop "$@"; reader=$?; wait $!; maker=$?
      else develop "$@" & sleep 0.2; make "$@"; maker=$?; wait $!; reader=$?; fi
      echo "maker $maker, reader $reader"]]
                          sh "${MAKER}" "${HOST}" "${fed}" "${WORK}/pictures/fed.png" ${first}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(FIND "${errors}" "cannot develop ${fed}: descriptor.xml was replaced while frame.raw (a FIFO) was read, so the frame and the metadata may come from different runs\n" at)
  if(NOT output STREQUAL "maker 0, reader 1\n" OR at EQUAL -1 OR EXISTS "${WORK}/pictures/fed.png")
    message(FATAL_ERROR "a clip fed by make_synthetic_clip, the ${first} first, gave ${output}${errors}")
  endif()
endforeach()

# Two makers into one new folder: the first fails (a file size limit) or is ended (SIGTERM) while the
# second runs. The second writes its clip whole, and the first leaves nothing, as it makes the folder
# only once its files are complete. 4096 x 2160 takes the maker about a second; whether the first
# was still running when the signal came does not matter to what the folder must hold.
set(frame_bytes 13675200) # 4144 x 2200 samples of 12 bits
foreach(end "ulimit -f 100; exec" "exec timeout -s TERM 0.5")
  file(REMOVE_RECURSE "${WORK}/new")
  execute_process(COMMAND sh -c [[(eval "$2 \"\$0\" \"\$1\" gen2 4096 2160") 2>/dev/null & sleep 0.3
                                  "$0" "$1" gen3 4096 2160; second=$?; wait $!; echo "first $?, second $second"]]
                          "${MAKER}" "${WORK}/new" "${end}" OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  file(GLOB names LIST_DIRECTORIES true RELATIVE "${WORK}/new" "${WORK}/new/*" "${WORK}/new/.*")
  list(SORT names)
  if(EXISTS "${WORK}/new/frame.raw")
    file(SIZE "${WORK}/new/frame.raw" size)
  endif()
  if(NOT output MATCHES "first [0-9]+, second 0\n" OR NOT names STREQUAL "descriptor.xml;frame.raw;frame.xml;userPixelMask.xml"
     OR NOT size EQUAL frame_bytes)
    message(FATAL_ERROR "'${end}' for a first maker into a new folder beside a second gave ${output}, leaving "
                        "${names} (${size} bytes of frame):\n${errors}")
  endif()
  unset(size)
endforeach()

# A maker ended before its files are complete has made no folder, and so removes none: not one that
# another process made where a link on the path now leads.
file(MAKE_DIRECTORY "${WORK}/linked/x" "${WORK}/linked/y")
file(CREATE_LINK x "${WORK}/linked/link" SYMBOLIC)
execute_process(COMMAND sh -c [["$0" "$1/link/a/b" gen2 8192 4320 2>/dev/null & sleep 0.3
                                ln -sfn y "$1/link"; mkdir -p "$1/y/a/b"; kill -TERM $!; wait $!; echo "ended $?"]]
                        "${MAKER}" "${WORK}/linked" OUTPUT_VARIABLE output)
if(NOT output STREQUAL "ended 143\n" OR NOT IS_DIRECTORY "${WORK}/linked/y/a/b" OR EXISTS "${WORK}/linked/x/a")
  message(FATAL_ERROR "a maker ended after a link on its path changed gave ${output}")
endif()
