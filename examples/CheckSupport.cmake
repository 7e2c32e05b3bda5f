# Helpers of the example programs' checks (script mode).

# The files and their contents in a folder, to see what a run changed.
function(folder_state folder result)
  file(GLOB_RECURSE names LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*" "${folder}/.*")
  list(SORT names)
  set(state "")
  foreach(name IN LISTS names)
    if(IS_SYMLINK "${folder}/${name}" AND NOT EXISTS "${folder}/${name}")
      file(READ_SYMLINK "${folder}/${name}" target)
      string(APPEND state "${name} -> ${target}\n")
      continue()
    endif()
    file(SHA256 "${folder}/${name}" hash)
    string(APPEND state "${name} ${hash}\n")
  endforeach()
  set(${result} "${state}" PARENT_SCOPE)
endfunction()

# Runs a command and fails the check, with its output, unless it ends 0; its standard error is left in
# last_errors.
function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${output}\n${errors}")
  endif()
  set(last_errors "${errors}" PARENT_SCOPE)
endfunction()
