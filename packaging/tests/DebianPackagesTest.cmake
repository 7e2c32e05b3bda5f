# cmake -DWORK_DIR=<folder> -DBUILD_DIR=<folder> -P DebianPackagesTest.cmake
# Runs cpack -G DEB in the install test's release tree (BUILD_DIR) and checks, with dpkg-deb,
# that there is one package per install component, named after Debian's rules, with the files and
# the dependencies it should have.
include("${CMAKE_CURRENT_LIST_DIR}/InstallTestSupport.cmake")

set(build "${BUILD_DIR}")
set(packages "${WORK_DIR}/packages")
file(REMOVE_RECURSE "${packages}")
get_filename_component(cmake_bin "${CMAKE_COMMAND}" DIRECTORY)
find_program(CPACK cpack HINTS "${cmake_bin}" REQUIRED)
find_program(DPKG_DEB dpkg-deb REQUIRED)
find_program(DPKG dpkg REQUIRED)
# cpack's warnings (CMake's "Warning" blocks, on either stream) say that a package lacks what it should hold.
execute_process(COMMAND ${CPACK} -G DEB --config "${build}/CPackConfig.cmake" -B "${packages}" RESULT_VARIABLE status
                OUTPUT_VARIABLE made ERROR_VARIABLE made)
if(NOT status EQUAL 0 OR made MATCHES "Warning")
  message(FATAL_ERROR "cpack -G DEB failed (${status}) or warned:\n${made}")
endif()

cache_value(libdir "${build}" CMAKE_INSTALL_LIBDIR)
run_output(arch "${DPKG}" --print-architecture)
string(STRIP "${arch}" arch)
set(version 9.0.1)
set(usrlib "./usr/${libdir}")

# deb_files(<variable> <package>): the package's files and links, sorted; deb_field(<variable> <package> <field>).
function(deb_files out package)
  run_output(listing "${DPKG_DEB}" --contents "${packages}/${package}_${version}_${arch}.deb")
  string(REGEX MATCHALL "\\./[^\n]*" entries "${listing}")
  set(files "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE " -> .*$" "" entry "${entry}")
    if(NOT entry MATCHES "/$")
      list(APPEND files "${entry}")
    endif()
  endforeach()
  list(SORT files)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

function(deb_field out package field)
  run_output(value "${DPKG_DEB}" --field "${packages}/${package}_${version}_${arch}.deb" "${field}")
  string(STRIP "${value}" value)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(expect_files package)
  deb_files(files "${package}")
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT files STREQUAL expected)
    message(FATAL_ERROR "${package} holds\n  ${files}\ninstead of\n  ${expected}")
  endif()
endfunction()

function(expect_field package field regex)
  deb_field(value "${package}" "${field}")
  if(NOT value MATCHES "${regex}")
    message(FATAL_ERROR "${package}: ${field} is '${value}', which does not match ${regex}")
  endif()
endfunction()

# One package per component, and nothing else.
file(GLOB debs RELATIVE "${packages}" "${packages}/*.deb")
list(SORT debs)
set(expected_debs libdrudecoder-dev libdrudecoder5 libquorimagesdk-dev quorimagesdk-gputransforms)
list(TRANSFORM expected_debs APPEND "_${version}_${arch}.deb")
if(NOT debs STREQUAL expected_debs)
  message(FATAL_ERROR "cpack made\n  ${debs}\ninstead of\n  ${expected_debs}")
endif()

# The runtime library package: the library and its SONAME link; the C and C++ runtimes it needs
# (found by dpkg-shlibdeps); a shlibs file that maps the SONAME to this package.
expect_files(libdrudecoder5 "${usrlib}/libdrudecoder.so.5" "${usrlib}/libdrudecoder.so.5.2.0")
expect_field(libdrudecoder5 Section "^libs$")
expect_field(libdrudecoder5 Depends "(^|, )libc6 \\(>= [^)]+\\)")
expect_field(libdrudecoder5 Depends "(^|, )libstdc\\+\\+6 \\(>= [^)]+\\)")
run_output(shlibs "${DPKG_DEB}" --info "${packages}/libdrudecoder5_${version}_${arch}.deb" shlibs)
expect_match("${shlibs}" "^libdrudecoder 5 libdrudecoder5 \\(>= ${version}\\)" "the shlibs file of libdrudecoder5")

# The decoder's development package depends on exactly this version of the runtime package.
expect_files(libdrudecoder-dev "${usrlib}/libdrudecoder.so" "./usr/include/holva_dru.h"
  "${usrlib}/pkgconfig/drudecoder.pc" "${usrlib}/cmake/drudecoder/drudecoderConfig.cmake"
  "${usrlib}/cmake/drudecoder/drudecoderConfigVersion.cmake" "${usrlib}/cmake/drudecoder/drudecoderTargets.cmake"
  "${usrlib}/cmake/drudecoder/drudecoderTargets-release.cmake")
expect_field(libdrudecoder-dev Section "^libdevel$")
expect_field(libdrudecoder-dev Depends "^libdrudecoder5 \\(= ${version}\\)$")

# The plug-in module in the plug-in folder.
expect_files(quorimagesdk-gputransforms "${usrlib}/quorimagesdk/plugins/libgputransforms.9.0.1.so")
expect_field(quorimagesdk-gputransforms Depends "(^|, )libstdc\\+\\+6 \\(>= [^)]+\\)")

# The SDK's development package: the static library, public headers only and the CMake package.
deb_files(files libquorimagesdk-dev)
foreach(file "${usrlib}/libquorimagesdk.a" "${usrlib}/cmake/QuorImageSdk/QuorImageSdkConfig.cmake"
             "./usr/include/QuorImageSdk/QuorImageSdkInstance.h")
  if(NOT file IN_LIST files)
    message(FATAL_ERROR "libquorimagesdk-dev lacks ${file}")
  endif()
endforeach()
list(FILTER files EXCLUDE REGEX "^\\./usr/include/QuorImageSdk/.+\\.h$")
list(FILTER files EXCLUDE REGEX "^${usrlib}/(libquorimagesdk\\.a|cmake/QuorImageSdk/QuorImageSdk[A-Za-z-]+\\.cmake)$")
if(files)
  message(FATAL_ERROR "libquorimagesdk-dev holds more than the SDK library, headers and CMake package: ${files}")
endif()
expect_field(libquorimagesdk-dev Section "^libdevel$")
expect_field(libquorimagesdk-dev Depends "^libtinyxml2-dev$")
expect_field(libquorimagesdk-dev Recommends "^quorimagesdk-gputransforms \\(= ${version}\\)$")
message(STATUS "Debian packages: ${debs}")
