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

# qis_batch_sources(<target> [ALONE <source>...]): with QIS_BATCH_SOURCES on, the target's C++
# sources are compiled in batches of 12, each batch one translation unit that includes them (CMake's
# unity build), so that the headers they share are parsed and instantiated once a batch rather than
# once a source. The sanitizer trees (dev, tsan) turn it on: they ship nothing. The release and nvcc
# trees, which build the shipped libraries and module, keep one object per source. Compiled alone,
# one object each, are the kernels (.cu, built as C++ against the stand-in) and the ALONE sources
# (paths relative to the folder's sources): those whose file-local names (constants and helpers in
# unnamed namespaces, static functions, namespace aliases) are also another source's, and a source
# with code built for other instruction sets.
option(QIS_BATCH_SOURCES "Compile the large libraries' sources in batches (unity builds)" OFF)
function(qis_batch_sources target)
  cmake_parse_arguments(ARG "" "" "ALONE" ${ARGN})
  if(NOT QIS_BATCH_SOURCES)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 12)
  get_target_property(alone ${target} SOURCES)
  list(FILTER alone INCLUDE REGEX "\\.cu$")
  foreach(source IN LISTS ARG_ALONE)
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
      message(FATAL_ERROR "qis_batch_sources(${target}): there is no source ${source}")
    endif()
    list(APPEND alone "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
  endforeach()
  if(alone)
    set_source_files_properties(${alone} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()
