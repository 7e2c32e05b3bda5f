// Choice between the portable row decoder and the AVX2 one, made once per process: AVX2 when the
// CPU has it, unless the environment variable HOLVA_DRU_FORCE_PORTABLE is set to a value other
// than "0". Both give byte-identical output.
#pragma once

namespace dru {

enum class DecoderPath {
    Portable,
    Avx2,
};

// True when this build has the AVX2 decoder and the CPU runs it.
bool avx2PathAvailable();

// The path decodePart uses.
DecoderPath activeDecoderPath();

// Makes every later decode use `path` (tests use this to run both paths in one process). Returns
// false, and changes nothing, when the path is not available here.
bool selectDecoderPath(DecoderPath path);

} // namespace dru
