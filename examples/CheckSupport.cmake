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
