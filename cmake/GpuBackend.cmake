# GPU_BACKEND selects how .cu sources are built:
#   cpu  - compiled as C++ against the project's CUDA stand-in (cudacpu) and run on the CPU;
#   cuda - compiled by nvcc and linked with the real CUDA runtime.
set(GPU_BACKEND "cpu" CACHE STRING "GPU backend: cpu (CPU stand-in) or cuda (nvcc)")
set_property(CACHE GPU_BACKEND PROPERTY STRINGS cpu cuda)
if(NOT GPU_BACKEND MATCHES "^(cpu|cuda)$")
  message(FATAL_ERROR "GPU_BACKEND must be cpu or cuda, not '${GPU_BACKEND}'")
endif()
