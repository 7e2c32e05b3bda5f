# cmake -DSEED_WRITER=<program> -DCORPUS=<folder> -P FuzzWriteSeeds.cmake
# Empties the corpus folder and has the seed writer fill it, so that a replay sees exactly the
# seeds of this build and none left over from an earlier one.
file(REMOVE_RECURSE "${CORPUS}")
file(MAKE_DIRECTORY "${CORPUS}")
execute_process(COMMAND "${SEED_WRITER}" "${CORPUS}" COMMAND_ERROR_IS_FATAL ANY)
