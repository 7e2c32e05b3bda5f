# qis_glob_sources(OUT DIR [EXTRA_PATTERNS...]): the .cpp/.cu sources below DIR, leaving out tests/, tools and fuzz targets.
function(qis_glob_sources out dir)
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.cu")
  list(FILTER _all EXCLUDE REGEX "/tests/")
  list(FILTER _all EXCLUDE REGEX "/fuzz/")
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

# A component library may still be empty while its subsystem is being built; CMake refuses a
# target without sources, so such a target gets one generated, empty translation unit.
function(qis_ensure_sources target)
  get_target_property(_srcs ${target} SOURCES)
  if(NOT _srcs)
    set(_stub "${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp")
    file(WRITE "${_stub}" "// ${target} has no sources yet.\n")
    target_sources(${target} PRIVATE "${_stub}")
  endif()
endfunction()
