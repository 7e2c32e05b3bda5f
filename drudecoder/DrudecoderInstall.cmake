# Installs the decoder: the shared library with its SONAME link (component drudecoder); the link
# name, holva_dru.h, drudecoder.pc and the CMake package exporting drudecoder::drudecoder
# (component drudecoder_dev).
install(TARGETS drudecoder EXPORT drudecoderTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT drudecoder NAMELINK_COMPONENT drudecoder_dev
  PUBLIC_HEADER DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT drudecoder_dev)

set(_dru_cmake_dir "${QIS_INSTALL_CMAKEDIR}/drudecoder")
install(EXPORT drudecoderTargets NAMESPACE drudecoder:: DESTINATION "${_dru_cmake_dir}" COMPONENT drudecoder_dev)
include(CMakePackageConfigHelpers)
configure_package_config_file(drudecoderConfig.cmake.in "${CMAKE_CURRENT_BINARY_DIR}/drudecoderConfig.cmake"
  INSTALL_DESTINATION "${_dru_cmake_dir}")
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/drudecoderConfigVersion.cmake"
  VERSION ${DRU_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/drudecoderConfig.cmake"
              "${CMAKE_CURRENT_BINARY_DIR}/drudecoderConfigVersion.cmake"
  DESTINATION "${_dru_cmake_dir}" COMPONENT drudecoder_dev)

# drudecoder.pc names the prefix the tree is installed into, which is known only at install time
# (cmake --install --prefix, packages): the file is completed then. Relative install folders are
# written below ${prefix}, absolute ones as they are.
foreach(_dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
    set(DRU_PC_${_dir} "${CMAKE_INSTALL_${_dir}}")
  else()
    set(DRU_PC_${_dir} "\${prefix}/${CMAKE_INSTALL_${_dir}}")
  endif()
endforeach()
set(DRU_PC_PREFIX "@DRU_PC_PREFIX@")
configure_file(drudecoder.pc.in "${CMAKE_CURRENT_BINARY_DIR}/drudecoder.pc.in" @ONLY)
set(_dru_pc "${CMAKE_CURRENT_BINARY_DIR}/install/drudecoder.pc")
install(CODE "set(DRU_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/drudecoder.pc.in\" \"${_dru_pc}\" @ONLY)"
  COMPONENT drudecoder_dev)
install(FILES "${_dru_pc}" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig" COMPONENT drudecoder_dev)
