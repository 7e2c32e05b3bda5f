# cmake -DSEED_WRITER=<program> -DCORPUS=<folder> -P FuzzWriteSeeds.cmake
# Empties the corpus folder and has the seed writer fill it, so that a replay sees exactly the
# seeds of this build and none left over from an earlier one. Every corpus also holds an empty
# and a one-byte input: a target that cannot take them would stop libFuzzer before it fuzzes.
file(REMOVE_RECURSE "${CORPUS}")
file(MAKE_DIRECTORY "${CORPUS}")
execute_process(COMMAND "${SEED_WRITER}" "${CORPUS}" COMMAND_ERROR_IS_FATAL ANY)
file(WRITE "${CORPUS}/empty" "")
file(WRITE "${CORPUS}/one-byte" "Q")
