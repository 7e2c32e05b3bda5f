# Sourced by the build and test scripts: compiles through ccache (installed by setup.sh), so that a
# build run again, and build trees that compile a source with the same command, reuse the objects.
# Paths below the repository are taken relative to each tree, so that trees at the same depth below
# it (build/release, build/cuda, and build/dev-install-test, which the dev tree's install test
# builds) share them; debug builds leave the tree's folder out of the key for the same reason. The launcher takes effect
# when a tree is first configured.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_CUDA_COMPILER_LAUNCHER=ccache
  CCACHE_BASEDIR="$(pwd -P)"
  export CCACHE_BASEDIR CCACHE_NOHASHDIR=true
  # The test programs' precompiled headers, and the sources compiled with them, are cached only with
  # these two: no source of the project reads __DATE__ or __TIME__.
  export CCACHE_SLOPPINESS=pch_defines,time_macros
  # A source not in the cache is looked up by its include files as the compiler lists them (-MD),
  # not by a run of the preprocessor before the compile: with an empty cache that run cost about a
  # tenth of each compile.
  export CCACHE_DEPEND=true
fi
