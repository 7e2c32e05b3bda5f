# GPU_BACKEND selects how .cu sources are built:
#   cpu  - compiled as C++ against the project's CUDA stand-in (cudacpu) and run on the CPU;
#   cuda - compiled by nvcc and linked with the real CUDA runtime.
set(GPU_BACKEND "cpu" CACHE STRING "GPU backend: cpu (CPU stand-in) or cuda (nvcc)")
set_property(CACHE GPU_BACKEND PROPERTY STRINGS cpu cuda)
if(NOT GPU_BACKEND MATCHES "^(cpu|cuda)$")
  message(FATAL_ERROR "GPU_BACKEND must be cpu or cuda, not '${GPU_BACKEND}'")
endif()

# The one header kernels include in both backends for dynamic shared memory and launches.
set(QIS_GPU_PORTABLE_DIR "${CMAKE_CURRENT_LIST_DIR}/../cudacpu/portable")

if(GPU_BACKEND STREQUAL "cuda")
  if(NOT DEFINED CMAKE_CUDA_ARCHITECTURES)
    set(CMAKE_CUDA_ARCHITECTURES "75-real;80-real;86-real;87-real;80-virtual" CACHE STRING "CUDA architectures")
  endif()
  enable_language(CUDA)
  find_package(CUDAToolkit REQUIRED)
  # CMake 3.25 does not know nvcc's C++20 flag yet.
  if(NOT CMAKE_CUDA20_STANDARD_COMPILE_OPTION)
    set(CMAKE_CUDA20_STANDARD_COMPILE_OPTION "-std=c++20")
    set(CMAKE_CUDA20_EXTENSION_COMPILE_OPTION "-std=c++20")
    list(APPEND CMAKE_CUDA_COMPILE_FEATURES cuda_std_20)
  endif()
endif()

# qis_use_gpu_backend(<target>): builds the target's .cu sources with the selected backend.
function(qis_use_gpu_backend target)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_source_dir ${target} SOURCE_DIR)
  set(_cu "")
  foreach(_src IN LISTS _sources)
    if(_src MATCHES "\\.cu$")
      if(NOT IS_ABSOLUTE "${_src}")
        set(_src "${_source_dir}/${_src}")
      endif()
      list(APPEND _cu "${_src}")
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE "${QIS_GPU_PORTABLE_DIR}")
  if(GPU_BACKEND STREQUAL "cpu")
    if(_cu)
      set_source_files_properties(${_cu} TARGET_DIRECTORY ${target} PROPERTIES LANGUAGE CXX)
    endif()
    target_link_libraries(${target} PRIVATE cudacpu)
  else()
    set_target_properties(${target} PROPERTIES CUDA_STANDARD 20 CUDA_STANDARD_REQUIRED ON)
    target_compile_options(${target} PRIVATE
      $<$<COMPILE_LANGUAGE:CUDA>:--fmad=false -Xcompiler=-ffp-contract=off>)
    target_link_libraries(${target} PRIVATE CUDA::cudart)
  endif()
endfunction()
