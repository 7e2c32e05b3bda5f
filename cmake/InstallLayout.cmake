# Where `cmake --install` puts the deliverables, as paths below the install prefix (GNUInstallDirs).
# Install components: gputransforms (the plug-in module), drudecoder (the decoder's shared library),
# drudecoder_dev (its header, link name, pkg-config file and CMake package) and sdk_dev (the SDK
# library a host links, its public headers and CMake package). Tests, fuzzers, benchmarks and the
# CPU stand-in install nothing.
include(GNUInstallDirs)

# The one plug-in folder: hosts hand it to the SDK, which loads the modules it finds there.
set(QIS_INSTALL_PLUGINDIR "${CMAKE_INSTALL_LIBDIR}/quorimagesdk/plugins"
    CACHE STRING "Plug-in folder, relative to the install prefix")
# The CUDA platform's module file in that folder, named as the SDK looks for it there
# (lib<module>.<SDK version>.so): the SDK's CMake package gives it to hosts.
set(QIS_CUDA_MODULE_FILE "libgputransforms.${PROJECT_VERSION}.so")
# CMake package files, one folder per package.
set(QIS_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake")
