#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace camera_image_core {

// Converted tuning-dataset records as the dataset handler holds them after loading. The loader
// fills them; consumers keep pointers to them for the life of the owning image core.

// The preamble that starts every dataset record.
struct DatasetPreamble {
    std::string name;
    std::string versionId;
    std::vector<std::string> sensorIds;
    std::vector<std::string> cameraIds;
    std::string description;
};

// A 16-bit table over the four noise-model axes. Entry (c, t, a, y) is
// values[((c * tintCount + t) * asaCount + a) * yCount + y]: one curve of yCount samples per
// grid point, the level running fastest.
struct Noise4dTable {
    std::vector<uint16_t> values;
    uint64_t cctCount = 0;
    uint64_t tintCount = 0;
    uint64_t asaCount = 0;
    uint64_t yCount = 0;
    uint64_t total = 0; // product of the four counts
};

// The noise model: sigma of Y, Cb and Cr over colour temperature, tint, exposure index and
// signal level. The axes are ascending.
struct Noise4dLutDatasetRecord {
    DatasetPreamble preamble;
    std::vector<double> cctPoints;
    std::vector<double> tintPoints;
    std::vector<double> asaPoints;
    std::vector<double> yPoints;
    Noise4dTable sigmaY;
    Noise4dTable sigmaCb;
    Noise4dTable sigmaCr;
    uint32_t noiseModelVersionNumber = 0;
};

} // namespace camera_image_core
