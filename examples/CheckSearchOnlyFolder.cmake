# Checks that another user develops a readable clip in a folder they may search but not list (mode
# 711, files 644): develop_clip cannot take the folder's lock then and reads the files without it.
# Run as root, the check runs develop_clip as nobody (setpriv); where that cannot be, it says
# "skipped:" and why.
#   -DMAKER=make_synthetic_clip -DHOST=develop_clip -DMODULE=the plug-in module -DWORK=folder
include("${CMAKE_CURRENT_LIST_DIR}/CheckSupport.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/pictures")
set(as_nobody setpriv --reuid=nobody --regid=nogroup --clear-groups)
execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT user STREQUAL "0")
  message("skipped: the check runs develop_clip as another user, which takes root")
  return()
endif()
execute_process(COMMAND ${as_nobody} sh -c [[test -x "$0" && test -r "$1"]] "${HOST}" "${MODULE}"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message("skipped: nobody cannot run ${HOST} with ${MODULE} (setpriv gave ${status}) ${errors}")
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
