# Warnings and floating-point rules shared by every project target.
# No contraction on the host so that the CPU stand-in and a GPU compute the same numbers.
add_library(qis_options INTERFACE)
target_compile_options(qis_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra -ffp-contract=off>)
