# QIS_SANITIZE: semicolon list of sanitizers for the test build, e.g. "address;undefined" or "thread".
set(QIS_SANITIZE "" CACHE STRING "Sanitizers to build with (address;undefined or thread)")
if(QIS_SANITIZE)
  list(JOIN QIS_SANITIZE "," _qis_san)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX,C>:-fsanitize=${_qis_san}> $<$<COMPILE_LANGUAGE:CXX,C>:-fno-omit-frame-pointer>)
  if("undefined" IN_LIST QIS_SANITIZE)
    add_compile_options($<$<COMPILE_LANGUAGE:CXX,C>:-fno-sanitize-recover=undefined>)
  endif()
  add_link_options(-fsanitize=${_qis_san})
  # Every program of the build, and no library, starts with the options of asan_default_options.c.
  if("address" IN_LIST QIS_SANITIZE)
    add_library(qis_asan_default_options OBJECT "${CMAKE_CURRENT_LIST_DIR}/asan_default_options.c")
    link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:qis_asan_default_options>")
  endif()
  # The sources learn of the sanitizers from __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, which g++
  # defines under them; clang 14 does not (it answers __has_feature instead), so they are defined
  # here for it.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    if("address" IN_LIST QIS_SANITIZE)
      add_compile_definitions($<$<COMPILE_LANGUAGE:CXX,C>:__SANITIZE_ADDRESS__>)
    endif()
    if("thread" IN_LIST QIS_SANITIZE)
      add_compile_definitions($<$<COMPILE_LANGUAGE:CXX,C>:__SANITIZE_THREAD__>)
    endif()
  endif()
endif()

# FUZZ=ON builds the fuzz targets as libFuzzer programs (clang only): every target carries the
# coverage instrumentation libFuzzer steers by, so the fuzz targets link the normal libraries, and
# qis_add_fuzz_target adds libFuzzer itself (-fsanitize=fuzzer) to the fuzz targets' link.
if(FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "FUZZ=ON needs clang (configure with CMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options($<$<COMPILE_LANGUAGE:CXX,C>:-fsanitize=fuzzer-no-link>)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

# qis_refuse_undefined_symbols(<target>): links a shared object with --no-undefined, so that a
# symbol nothing provides fails its link rather than its load. clang links the sanitizer and
# libFuzzer runtimes into executables only, leaving a shared object's calls into them to the program
# that loads it: built by clang under a sanitizer or for libFuzzer, the shared objects go without.
function(qis_refuse_undefined_symbols target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (QIS_SANITIZE OR FUZZ))
    return()
  endif()
  target_link_options(${target} PRIVATE "LINKER:--no-undefined")
endfunction()
