#pragma once

#include "quorcore/cicQuorcore.h"

#include <cstdint>

namespace camera_image_core {

// The budget arithmetic of the two QUORCORE encoders. Every size is checked to stay within 32
// bits without wrapping; a picture too small for its precinct layout, or a bitrate that would make
// a size wrap, throws CicSignal 3 "Invalid size set in recording height or width.".

// The picture an encoder codes and how it is cut: precincts of four lines, slices of four precincts.
struct EncoderGeometry {
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t precincts = 0;
    uint64_t slices = 0;
};

// The core image of a full-resolution recording: ((W + low) / full) x ((H + low) / full).
EncoderGeometry coreImageGeometry(uint32_t width, uint32_t height, uint8_t ratioFull, uint8_t ratioLow);
// The detail data: the full-resolution picture, one precinct per line pair of the core image.
EncoderGeometry detailDataGeometry(uint32_t width, uint32_t height, uint8_t ratioFull, uint8_t ratioLow);

// The fixed overheads of an encoder's stream: two header constants and the per-precinct constant.
struct BudgetConstants {
    uint32_t headerA = 0;
    uint32_t headerB = 0;
    uint32_t precinctConstant = 0;
};

// The budget factors of a profile, each already replaced by its default when not above 0.
struct BudgetFactors {
    double firstPrecinct = 0.0;
    double firstPrecinctInSlice = 0.0;
    double maximumCarryover = 0.0;
};

// Splits the byte budget of bitrate bits per pixel over the precincts of geometry; writes the five
// sizes of out and leaves its weights alone.
void splitBudget(const EncoderGeometry& geometry, double bitrate, const BudgetConstants& constants,
                 const BudgetFactors& factors, RateControlSetting& out);

} // namespace camera_image_core
