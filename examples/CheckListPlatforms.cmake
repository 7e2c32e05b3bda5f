# Runs the example host (PROGRAM) and checks how it reports the CUDA platform.
#   EXPECT=refused : the module refuses CUDA and the SDK runs on its CPU platform alone; no module
#                    was loaded, so the program exits with 1 after the listing;
#   EXPECT=listed  : the CUDA platform is listed with DEVICES device(s);
#   EXPECT=either  : listed when the machine has a GPU, else refused (the real CUDA runtime).
# It also answers --help with its usage (exit 0) and refuses an option or a second folder (exit 2),
# without taking either for a folder.
foreach(arguments "--help" "--no-such-option" "folder;--no-such-option" "one;two")
  execute_process(COMMAND "${PROGRAM}" ${arguments} OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(arguments STREQUAL "--help")
    set(expected 0)
    set(usage "${output}")
  else()
    set(expected 2)
    set(usage "${errors}")
  endif()
  if(NOT status EQUAL expected OR NOT usage MATCHES "^usage: list_platforms " OR output MATCHES "Plug-in folder")
    message(FATAL_ERROR "list_platforms ${arguments} gave ${status}:\n${output}\n${errors}")
  endif()
endforeach()

execute_process(COMMAND "${PROGRAM}" OUTPUT_VARIABLE listing ERROR_VARIABLE log RESULT_VARIABLE status)

set(cuda_line "  CUDA \\(fa7d96e2-6d19-11ea-bc55-0242ac130003\\): ")
if(EXPECT STREQUAL "either")
  if(listing MATCHES "${cuda_line}")
    set(EXPECT listed)
    set(DEVICES "[1-9][0-9]*")
  else()
    set(EXPECT refused)
  endif()
endif()

if(EXPECT STREQUAL "refused")
  if(NOT status EQUAL 1 OR NOT log MATCHES "warning: Cuda platform not supported\n"
     OR NOT log MATCHES "Platform incompatible\\." OR NOT listing MATCHES "Compute platforms: 1\n  CPU " OR NOT listing MATCHES "Registered transform factories: 0\n")
    message(FATAL_ERROR "CUDA was not refused as expected (${status}):\n${listing}\n${log}")
  endif()
elseif(EXPECT STREQUAL "listed")
  if(NOT status EQUAL 0 OR NOT listing MATCHES "${cuda_line}${DEVICES} device\\(s\\)\n")
    message(FATAL_ERROR "CUDA was not listed with ${DEVICES} device(s) (${status}):\n${listing}\n${log}")
  endif()
else()
  message(FATAL_ERROR "unknown EXPECT '${EXPECT}'")
endif()
