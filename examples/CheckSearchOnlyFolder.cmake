# Checks that another user develops a readable clip in a folder they may search but not list (mode
# 711, files 644): develop_clip cannot take the folder's lock then and reads the files without it.
# And that make_synthetic_clip writes a clip into a folder it may write and search but not list,
# without the lock, which it cannot take there either. Run as root, the check runs the programs as
# nobody (setpriv), the maker into a folder of root's of mode 733; else the maker alone runs, into
# a folder of its own of mode 300, and the check says "skipped:" for the rest, as it does where
# nobody cannot run the programs.
#   -DMAKER=make_synthetic_clip -DHOST=develop_clip -DMODULE=the plug-in module -DWORK=folder
include("${CMAKE_CURRENT_LIST_DIR}/CheckSupport.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/pictures" "${WORK}/unlisted")
set(as_nobody setpriv --reuid=nobody --regid=nogroup --clear-groups)
execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
if(user STREQUAL "0")
  execute_process(COMMAND ${as_nobody} sh -c [[test -x "$0" && test -x "$1" && test -r "$2"]] "${HOST}" "${MAKER}"
                          "${MODULE}" RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message("skipped: nobody cannot run ${HOST} and ${MAKER} with ${MODULE} (setpriv gave ${status}) ${errors}")
    return()
  endif()
  set(maker ${as_nobody} "${MAKER}")
  set(mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_WRITE GROUP_EXECUTE WORLD_WRITE WORLD_EXECUTE)
  file(CHMOD "${WORK}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
else()
  set(maker "${MAKER}")
  set(mode OWNER_WRITE OWNER_EXECUTE)
endif()

set(unlisted "${WORK}/unlisted")
file(CHMOD "${unlisted}" PERMISSIONS ${mode})
execute_process(COMMAND ${maker} "${unlisted}" gen3 64 32 RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
foreach(name descriptor.xml frame.xml userPixelMask.xml frame.raw)
  if(NOT EXISTS "${unlisted}/${name}")
    string(APPEND status ", no ${name}")
  endif()
endforeach()
file(CHMOD "${unlisted}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "make_synthetic_clip into a folder it may not list gave ${status}:\n${output}${errors}")
endif()
if(NOT user STREQUAL "0")
  message("skipped: the check runs develop_clip as another user, which takes root")
  return()
endif()

set(clip "${WORK}/clip")
execute_process(COMMAND "${MAKER}" "${clip}" gen3 64 32 RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_synthetic_clip gave ${status}:\n${errors}")
endif()
file(GLOB files "${clip}/*")
file(CHMOD ${files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(CHMOD "${clip}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
file(CHMOD "${WORK}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${WORK}/pictures" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
           GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
execute_process(COMMAND ${as_nobody} "${HOST}" "${clip}" "${WORK}/pictures/developed.png" TIMEOUT 120
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT EXISTS "${WORK}/pictures/developed.png")
  message(FATAL_ERROR "another user could not develop a clip in a folder of mode 711 (${status}):\n${errors}")
endif()
