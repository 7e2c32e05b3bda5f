# Warnings and floating-point rules shared by every project target.
# No contraction on the host so that the CPU stand-in and a GPU compute the same numbers.
add_library(qis_options INTERFACE)
target_compile_options(qis_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra -ffp-contract=off>)
# GCC 12 reports a false -Wrestrict inside std::string's operator+ once it is inlined at -O2
# (a literal prepended to a temporary string); later GCC releases no longer do.
target_compile_options(qis_options INTERFACE
  $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
