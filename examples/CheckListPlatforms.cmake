# Runs the example host (PROGRAM) and checks how it reports the CUDA platform.
#   EXPECT=refused : the module refuses CUDA and the SDK runs on its CPU platform alone;
#   EXPECT=listed  : the CUDA platform is listed with DEVICES device(s);
#   EXPECT=either  : listed when the machine has a GPU, else refused (the real CUDA runtime).
execute_process(COMMAND "${PROGRAM}" OUTPUT_VARIABLE listing ERROR_VARIABLE log RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "list_platforms failed (${status}):\n${listing}\n${log}")
endif()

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
  if(NOT log MATCHES "warning: Cuda platform not supported\n" OR NOT log MATCHES "Platform incompatible\\."
     OR NOT listing MATCHES "Compute platforms: 1\n  CPU " OR NOT listing MATCHES "Registered transform factories: 0\n")
    message(FATAL_ERROR "CUDA was not refused as expected:\n${listing}\n${log}")
  endif()
elseif(EXPECT STREQUAL "listed")
  if(NOT listing MATCHES "${cuda_line}${DEVICES} device\\(s\\)\n")
    message(FATAL_ERROR "CUDA was not listed with ${DEVICES} device(s):\n${listing}\n${log}")
  endif()
else()
  message(FATAL_ERROR "unknown EXPECT '${EXPECT}'")
endif()
