# Runs the example host (PROGRAM) and checks how it reports the CUDA platform.
#   EXPECT=refused : the module refuses CUDA; no module was loaded, so the SDK is not up: the
#                    program lists nothing and exits with 1;
#   EXPECT=listed  : the CUDA platform is listed with DEVICES device(s);
#   EXPECT=either  : listed when the machine has a GPU, else refused (the real CUDA runtime).
# Given MODULE (the built module) and WORK (a folder of its own), it also gives the program a folder
# holding a copy of the module cut short at 64 KiB, as an interrupted install leaves it: the copy is
# refused with a warning naming it, and the program lists nothing and exits with 1;
# then a folder holding the module and a whole copy of it under another platform's module name: the
# copy is refused with a warning naming both files, and each transform factory is listed once.
# It also answers --help with its usage (exit 0), wherever it stands, and refuses an option, a
# second folder or an empty one (exit 2) with a line saying which before the usage, without taking
# either for a folder, and takes what follows `--` for a folder.
foreach(case "--help|0|-" "--no-such-option,--help|0|-" "--no-such-option|2|unknown option '--no-such-option'"
             "folder,--no-such-option|2|unknown option '--no-such-option'" "one,two|2|one argument too many: 'two'"
             "--,one,two|2|one argument too many: 'two'")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 arguments)
  list(GET case 1 expected)
  list(GET case 2 line)
  string(REPLACE "," ";" arguments "${arguments}")
  execute_process(COMMAND "${PROGRAM}" ${arguments} OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(expected EQUAL 0)
    set(usage "${output}")
    set(start "^")
  else()
    set(usage "${errors}")
    set(start "^list_platforms: ${line}\n")
  endif()
  if(NOT status EQUAL expected OR NOT usage MATCHES "${start}usage: list_platforms " OR output MATCHES "Plug-in folder")
    message(FATAL_ERROR "list_platforms ${arguments} gave ${status}:\n${output}\n${errors}")
  endif()
endforeach()
execute_process(COMMAND "${PROGRAM}" "" OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 2 OR NOT errors MATCHES "^list_platforms: PLUGIN_FOLDER is an empty path\nusage: ")
  message(FATAL_ERROR "list_platforms with an empty folder gave ${status}:\n${output}\n${errors}")
endif()
# `--` ends the options: a folder after it is a folder, even --help. That one is missing, which a
# line of its own on standard error says once, beside the loader's line for each module file; standard
# output gets nothing.
execute_process(COMMAND "${PROGRAM}" -- --help OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
string(REGEX MATCHALL "plug-in folder --help:" missing "${errors}")
if(NOT status EQUAL 1 OR NOT output STREQUAL ""
   OR NOT errors MATCHES "(^|\n)list_platforms: plug-in folder --help: No such file or directory\n"
   OR NOT missing STREQUAL "plug-in folder --help:")
  message(FATAL_ERROR "list_platforms -- --help gave ${status}:\n${output}\n${errors}")
endif()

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
     OR NOT log MATCHES "Platform incompatible\\." OR listing MATCHES "Compute platforms"
     OR NOT log MATCHES "(^|\n)list_platforms: no plug-in module was loaded \\([^\n]*\\)\n$"
     OR listing MATCHES "no plug-in module")
    message(FATAL_ERROR "CUDA was not refused as expected (${status}):\n${listing}\n${log}")
  endif()
elseif(EXPECT STREQUAL "listed")
  if(NOT status EQUAL 0 OR NOT listing MATCHES "${cuda_line}${DEVICES} device\\(s\\)\n")
    message(FATAL_ERROR "CUDA was not listed with ${DEVICES} device(s) (${status}):\n${listing}\n${log}")
  endif()
  # A device name cut to 15 characters ends without its spaces; each transform is named beside its
  # identifier.
  if(listing MATCHES " , ")
    message(FATAL_ERROR "a device name ends with a space:\n${listing}")
  endif()
  foreach(name ImageInput UserDeadPixel Denoise PrepDebayer Debayer LuMaTaLu AfaScaler BufferScaler LuMa3d
               BufferConversion QuorcoreReconstruction)
    if(NOT listing MATCHES "\n  [0-9a-f]+-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+  ${name}\n")
      message(FATAL_ERROR "the transform ${name} is not named:\n${listing}")
    endif()
  endforeach()
  # Pinned to one CPU (taskset), the program runs on that one alone: each of the stand-in's CUDA
  # devices counts one multiprocessor, in the singular (the CPU platform counts the machine's
  # hardware threads).
  find_program(TASKSET taskset)
  file(STRINGS /proc/self/status usable REGEX "^Cpus_allowed_list:")
  string(REGEX MATCH "[0-9]+" first_cpu "${usable}")
  if(TASKSET AND NOT first_cpu STREQUAL "")
    execute_process(COMMAND "${TASKSET}" -c ${first_cpu} "${PROGRAM}" OUTPUT_VARIABLE pinned ERROR_VARIABLE log
                    RESULT_VARIABLE status)
    string(REGEX MATCH "\n  CUDA [^\n]*((\n    [^\n]*)+)" cuda "${pinned}")
    set(cuda "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "\n    device [0-9]+: [^\n]*" devices "${cuda}")
    string(REGEX MATCHALL "\n    device [0-9]+: [^,\n]*, 1 multiprocessor(, [^\n]*)?" single "${cuda}")
    list(LENGTH devices device_count)
    if(NOT status EQUAL 0 OR device_count LESS 1 OR NOT single STREQUAL devices
       OR NOT pinned MATCHES "\n    device 0: CPU, [0-9]+ hardware threads?\n")
      message(FATAL_ERROR "pinned to CPU ${first_cpu}, a CUDA device does not count one multiprocessor (${status}):\n"
                          "${pinned}\n${log}")
    endif()
  endif()
else()
  message(FATAL_ERROR "unknown EXPECT '${EXPECT}'")
endif()

if(DEFINED MODULE)
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  get_filename_component(name "${MODULE}" NAME)
  set(copy "${WORK}/${name}")
  execute_process(COMMAND head -c 65536 "${MODULE}" OUTPUT_FILE "${copy}" RESULT_VARIABLE copied)
  if(NOT copied EQUAL 0)
    message(FATAL_ERROR "cannot cut a copy of ${MODULE} (${copied})")
  endif()
  execute_process(COMMAND "${PROGRAM}" "${WORK}" OUTPUT_VARIABLE listing ERROR_VARIABLE log RESULT_VARIABLE status)
  string(FIND "${log}" "Couldn't load '${copy}' dynamic plugin: Error while loading plugin (${copy}): loadable segment "
         start)
  string(FIND "${log}" " lies beyond the end of the file (65536 bytes): the file is cut short or damaged\n" end)
  if(NOT status EQUAL 1 OR start EQUAL -1 OR end EQUAL -1 OR listing MATCHES "Compute platforms")
    message(FATAL_ERROR "the copy cut short was not refused as expected (${status}):\n${listing}\n${log}")
  endif()

  # The module and a whole copy under another platform's name: one build loaded twice in a process.
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  set(copy "${WORK}/libcputransforms.9.0.1.so")
  file(COPY_FILE "${MODULE}" "${WORK}/${name}")
  file(COPY_FILE "${MODULE}" "${copy}")
  execute_process(COMMAND "${PROGRAM}" "${WORK}" OUTPUT_VARIABLE listing ERROR_VARIABLE log RESULT_VARIABLE status)
  if(EXPECT STREQUAL "listed")
    string(FIND "${log}" "warning: [QUOR Image SDK]Couldn't load '${copy}' dynamic plugin: Error while loading plugin (${copy}): it is a copy of the plugin loaded from '${WORK}/${name}' (build ID "
           refusal)
    string(REGEX MATCHALL "  [0-9a-f]+-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+  [A-Za-z0-9]+\n" factories "${listing}")
    set(unique ${factories})
    list(REMOVE_DUPLICATES unique)
    list(LENGTH factories count)
    list(LENGTH unique unique_count)
    if(NOT status EQUAL 0 OR refusal EQUAL -1 OR NOT listing MATCHES "Registered transform factories: 11\n"
       OR NOT count EQUAL 11 OR NOT unique_count EQUAL 11)
      message(FATAL_ERROR "the copy of the module was not refused as expected (${status}):\n${listing}\n${log}")
    endif()
  elseif(NOT status EQUAL 1 OR listing MATCHES "Compute platforms")
    message(FATAL_ERROR "the module and its copy were not refused as expected (${status}):\n${listing}\n${log}")
  endif()
  file(REMOVE_RECURSE "${WORK}")
endif()
