# cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<folder> -DBUILD_DIR=<folder> -DGENERATOR=<generator>
#       -DTEST_TREE=<tree running the test> -DFRAME_WRITER=<dru_write_sample_frame> -P InstallTest.cmake
#
# Brings the tests' frame writer, a program of the tree that runs the test, up to date there first
# (a tree only configured has not built it: `ctest --preset install` needs no build before it), then
# installs the deliverables as a user does and uses them as a user does:
#  1. configures and builds a release tree of the deliverables alone (tests off; BUILD_DIR, kept
#     between runs) and installs it into a fresh prefix (WORK_DIR/prefix);
#  2. checks the installed files, their links, that they carry no RPATH and what they export;
#  3. installs the drudecoder components alone into a second prefix and checks that only the
#     decoder's files arrive;
#  4. builds and runs, against the prefix alone, a C program that finds the decoder through
#     pkg-config and decodes a frame made by the tests' encoder, and a CMake host that finds the SDK
#     and the decoder with find_package and lists the platforms of the installed plug-in folder; and
#     develop_clip built from a copy of its sources with the README's CMake lines as written, which
#     develops a clip with the installed module.
# The Debian packages test reuses BUILD_DIR.
include("${CMAKE_CURRENT_LIST_DIR}/InstallTestSupport.cmake")

set(build "${BUILD_DIR}")
set(prefix "${WORK_DIR}/prefix")
set(consumers "${WORK_DIR}/consumers")
file(REMOVE_RECURSE "${prefix}" "${WORK_DIR}/drudecoder-only" "${consumers}")

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${TEST_TREE}" --target dru_write_sample_frame RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS "${FRAME_WRITER}")
  message(FATAL_ERROR "the install test could not build its frame writer dru_write_sample_frame in ${TEST_TREE} "
                      "(${status}): see the build's messages above")
endif()
file(MAKE_DIRECTORY "${consumers}")

# 1. The release tree. Configured for /usr as a distribution would (so the library folder is the
#    multiarch one) and installed elsewhere with --prefix, which the installed files must follow.
#    It is built by the compilers a user's configure finds (CC and CXX, else the system's), whatever
#    compiler the tree running the test has; the headers and the consumers are compiled by them too.
run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build}" -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release -DGPU_BACKEND=cpu
    -DQIS_BUILD_TESTS=OFF -DQIS_BUILD_BENCHMARKS=OFF -DQIS_SANITIZE= -DCMAKE_INSTALL_PREFIX=/usr)
cache_value(C_COMPILER "${build}" CMAKE_C_COMPILER)
cache_value(CXX_COMPILER "${build}" CMAKE_CXX_COMPILER)
run("${CMAKE_COMMAND}" --build "${build}" --parallel)
run("${CMAKE_COMMAND}" --install "${build}" --prefix "${prefix}")

cache_value(libdir "${build}" CMAKE_INSTALL_LIBDIR)
cache_value(includedir "${build}" CMAKE_INSTALL_INCLUDEDIR)
set(plugin "${libdir}/quorimagesdk/plugins/libgputransforms.9.0.1.so")
set(drudecoder_files
  "${libdir}/libdrudecoder.so.5.2.0" "${libdir}/libdrudecoder.so.5" "${libdir}/libdrudecoder.so"
  "${includedir}/holva_dru.h" "${libdir}/pkgconfig/drudecoder.pc"
  "${libdir}/cmake/drudecoder/drudecoderConfig.cmake" "${libdir}/cmake/drudecoder/drudecoderConfigVersion.cmake"
  "${libdir}/cmake/drudecoder/drudecoderTargets.cmake"
  "${libdir}/cmake/drudecoder/drudecoderTargets-release.cmake")
set(sdk_files
  "${libdir}/libquorimagesdk.a"
  "${libdir}/cmake/QuorImageSdk/QuorImageSdkConfig.cmake"
  "${libdir}/cmake/QuorImageSdk/QuorImageSdkConfigVersion.cmake"
  "${libdir}/cmake/QuorImageSdk/QuorImageSdkTargets.cmake"
  "${libdir}/cmake/QuorImageSdk/QuorImageSdkTargets-release.cmake"
  # The headers the example host includes, among the public ones, and the one a module's sharing of the
  # host's shortage reserve calls into.
  "${includedir}/QuorImageSdk/QuorImageSdkInstance.h" "${includedir}/QuorImageSdk/Platform/PlatformIds.h"
  "${includedir}/QuorImageSdk/Types/ShortageReserveSharing.h")

# 2. Layout: exactly the listed files, plus public SDK headers; nothing from detail/ folders,
#    tests, fuzzers, benchmarks or the CPU stand-in.
installed_files(files "${prefix}")
set(unexpected "")
foreach(file IN LISTS files)
  if(NOT file IN_LIST drudecoder_files AND NOT file IN_LIST sdk_files AND NOT file STREQUAL plugin
     AND NOT (file MATCHES "^${includedir}/QuorImageSdk/.+\\.h$" AND NOT file MATCHES "/(detail|fuzz|tests)/"))
    list(APPEND unexpected "${file}")
  endif()
endforeach()
set(missing "")
foreach(file IN LISTS drudecoder_files sdk_files plugin)
  if(NOT file IN_LIST files)
    list(APPEND missing "${file}")
  endif()
endforeach()
if(unexpected OR missing)
  list(JOIN unexpected "\n  " unexpected)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "install layout:\nunexpected files:\n  ${unexpected}\nmissing files:\n  ${missing}")
endif()
expect_link("${prefix}/${libdir}/libdrudecoder.so" "libdrudecoder.so.5")
expect_link("${prefix}/${libdir}/libdrudecoder.so.5" "libdrudecoder.so.5.2.0")
expect_soname("${prefix}/${libdir}/libdrudecoder.so.5.2.0" "libdrudecoder.so.5")
foreach(library "${libdir}/libdrudecoder.so.5.2.0" "${plugin}")
  expect_no_rpath("${prefix}/${library}")
endforeach()
list(LENGTH files count)
message(STATUS "layout: ${prefix} holds the ${count} expected files")

# The installed headers form a closed set: together they compile against the prefix alone.
set(all_headers "${consumers}/AllSdkHeaders.cpp")
file(WRITE "${all_headers}" "")
foreach(file IN LISTS files)
  if(file MATCHES "^${includedir}/(QuorImageSdk/.+\\.h)$")
    file(APPEND "${all_headers}" "#include \"${CMAKE_MATCH_1}\"\n")
  endif()
endforeach()
run(${CXX_COMPILER} -std=c++20 -fsyntax-only -Wall -Wextra "-I${prefix}/${includedir}" "${all_headers}")

# Exported symbols: the decoder's flat interface only; from the module its six entry points and
# the SDK type information its version script lets out on purpose (exceptions and dynamic casts of
# SDK types cross the module boundary).
defined_dynamic_symbols(symbols "${prefix}/${libdir}/libdrudecoder.so.5.2.0" "")
list(FILTER symbols EXCLUDE REGEX "^holva_dru_[a-z0-9_]+$")
if(symbols)
  message(FATAL_ERROR "libdrudecoder exports more than holva_dru_*: ${symbols}")
endif()
defined_dynamic_symbols(symbols "${prefix}/${plugin}" "--demangle")
set(entry_points quorimagesdkplugin_interface_version quorimagesdkplugin_initialize quorimagesdkplugin_uninitialize
                 quorimagesdkplugin_register quorimagesdkplugin_unregister quorimagesdkplugin_share_shortage_reserve)
foreach(entry IN LISTS entry_points)
  if(NOT entry IN_LIST symbols)
    message(FATAL_ERROR "the module does not export ${entry}")
  endif()
endforeach()
list(REMOVE_ITEM symbols ${entry_points})
list(FILTER symbols EXCLUDE REGEX "^typeinfo (name )?for QuorImageSdk::")
if(symbols)
  message(FATAL_ERROR "the module exports more than its entry points and SDK type information: ${symbols}")
endif()

# 3. The decoder alone: its runtime and development components.
set(only "${WORK_DIR}/drudecoder-only")
run("${CMAKE_COMMAND}" --install "${build}" --prefix "${only}" --component drudecoder)
run("${CMAKE_COMMAND}" --install "${build}" --prefix "${only}" --component drudecoder_dev)
installed_files(files "${only}")
list(SORT drudecoder_files)
if(NOT files STREQUAL drudecoder_files)
  message(FATAL_ERROR "the drudecoder components installed\n  ${files}\ninstead of\n  ${drudecoder_files}")
endif()

# 4. Consumers. A sample frame made by the tests' encoder, with the image it decodes to.
set(frame "${consumers}/sample.dru")
set(image "${consumers}/sample.image16")
run("${FRAME_WRITER}" "${frame}" "${image}")

# The C program, compiled with what pkg-config reports from the prefix alone.
find_program(PKG_CONFIG pkg-config REQUIRED)
run_output(pkg_flags "${CMAKE_COMMAND}" -E env "PKG_CONFIG_LIBDIR=${prefix}/${libdir}/pkgconfig" "PKG_CONFIG_PATH="
           "${PKG_CONFIG}" --cflags --libs drudecoder)
separate_arguments(pkg_flags UNIX_COMMAND "${pkg_flags}")
run(${C_COMPILER} -std=c11 -Wall -Wextra -Werror "${SOURCE_DIR}/packaging/tests/consumers/decode_frame.c"
    ${pkg_flags} -o "${consumers}/decode_frame_pkgconfig")
run_output(decoded "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${prefix}/${libdir}" "${consumers}/decode_frame_pkgconfig"
           "${frame}" "${image}")
expect_match("${decoded}" "^drudecoder 5\\.2\\.0 decoded a 40x12 frame\n$" "the pkg-config C program")

# The CMake host.
run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/packaging/tests/consumers" -B "${consumers}/host" -G "${GENERATOR}"
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_C_COMPILER=${C_COMPILER}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DEXAMPLES_DIR=${SOURCE_DIR}/examples")
run("${CMAKE_COMMAND}" --build "${consumers}/host")
run_output(decoded "${consumers}/host/decode_frame" "${frame}" "${image}")
expect_match("${decoded}" "^drudecoder 5\\.2\\.0 decoded a 40x12 frame\n$" "the CMake host's decoder program")
run_output(listing "${CMAKE_COMMAND}" -E env CUDACPU_DEVICE_COUNT=2 "${consumers}/host/list_platforms")
expect_text("${listing}" "Plug-in folder: ${prefix}/${libdir}/quorimagesdk/plugins\n" "the CMake host")
expect_match("${listing}" "\n  CUDA \\([0-9a-f-]+\\): 2 device\\(s\\)\n" "the CMake host")
message(STATUS "the CMake host lists:\n${listing}")
# The module of the four entry points alone loads as the CPU platform's and registers its factory.
run_output(listing "${consumers}/host/list_platforms" "${consumers}/host/four-entry-point-plugins")
expect_match("${listing}" "\nRegistered transform factories: 1\n" "the four-entry-point module")
# So does that module with the shortage reserve's sharing export, written against the installed headers.
run_output(listing "${consumers}/host/list_platforms" "${consumers}/host/sharing-plugins")
expect_match("${listing}" "\nRegistered transform factories: 1\n" "the module with the sharing export")

# The README's host: develop_clip built from a copy of its sources with the README's CMake lines as
# written (its cmake block after the paragraph that introduces the CMake host), then run on a clip.
file(READ "${SOURCE_DIR}/README.md" readme)
string(FIND "${readme}" "A CMake host finds the SDK and the decoder with `find_package`" intro)
string(SUBSTRING "${readme}" ${intro} -1 readme)
string(FIND "${readme}" "```cmake\n" block_start)
string(SUBSTRING "${readme}" ${block_start} -1 readme)
string(LENGTH "```cmake\n" fence)
string(SUBSTRING "${readme}" ${fence} -1 readme)
string(FIND "${readme}" "```" block_end)
if(intro EQUAL -1 OR block_start EQUAL -1 OR block_end EQUAL -1)
  message(FATAL_ERROR "the README gives no CMake lines for the host")
endif()
string(SUBSTRING "${readme}" 0 ${block_end} host_lines)
set(readme_host "${consumers}/readme-host")
file(MAKE_DIRECTORY "${readme_host}")
file(COPY "${SOURCE_DIR}/examples/road" DESTINATION "${readme_host}")
foreach(file DevelopClip.cpp ClipValueRefusal.cpp ClipValueRefusal.h DruFrameBound.h FileSizeLimit.h HelpOption.h OneLine.h
        StandardOutput.cpp StandardOutput.h WholeNumber.h)
  file(COPY "${SOURCE_DIR}/examples/${file}" DESTINATION "${readme_host}")
endforeach()
file(COPY "${SOURCE_DIR}/cameraimagecore/include/cicFrameParameterBounds.h" DESTINATION "${readme_host}")
file(COPY "${SOURCE_DIR}/QuorImageSdkTransforms/Common/DevelopedColorSpaces.h"
     DESTINATION "${readme_host}/QuorImageSdkTransforms/Common")
file(WRITE "${readme_host}/CMakeLists.txt"
     "cmake_minimum_required(VERSION 3.25)\nproject(ReadmeHost LANGUAGES C CXX)\n${host_lines}")
run("${CMAKE_COMMAND}" -S "${readme_host}" -B "${readme_host}/build" -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
run("${CMAKE_COMMAND}" --build "${readme_host}/build")
run("${build}/examples/make_synthetic_clip" "${consumers}/clip" gen3 64 32)
run_output(developed "${readme_host}/build/develop_clip" "${consumers}/clip" "${consumers}/developed.png")
if(NOT EXISTS "${consumers}/developed.png")
  message(FATAL_ERROR "the README's host wrote no picture with the installed module:\n${developed}")
endif()
# The package names the module file that is installed.
get_filename_component(module_file "${plugin}" NAME)
file(STRINGS "${prefix}/${libdir}/cmake/QuorImageSdk/QuorImageSdkConfig.cmake" module_line
     REGEX "^set\\(QuorImageSdk_CUDA_MODULE_FILE ")
if(NOT module_line STREQUAL "set(QuorImageSdk_CUDA_MODULE_FILE \"${module_file}\")")
  message(FATAL_ERROR "the package's QuorImageSdk_CUDA_MODULE_FILE is not ${module_file}: ${module_line}")
endif()
