#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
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

// The sparse LUT of the Sarn dataset: size entries of base and delta values.
struct SparseLutRecord {
    uint64_t size = 0;
    std::vector<int32_t> baseValues;
    std::vector<int32_t> deltaValues;
};

// A table of doubles: rows vectors of columns values each.
struct RealTableRecord {
    uint64_t rows = 0;
    uint64_t columns = 0;
    std::vector<std::vector<double>> values;
};

// The tables of the temporal noise reduction. Each row of oldWeightSelectedTable is {key, value}.
struct SarnDatasetRecord {
    DatasetPreamble preamble;
    SparseLutRecord sparseLut;
    RealTableRecord oldWeightSelectedTable;
    std::vector<double> fullNoiseLut;
};

// One entry of the QUORCORE dithering noise vector.
struct NoiseVectorEntry {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};

// One 2D kernel: one inner vector per row. An absent red or blue kernel has no rows.
using KernelRows = std::vector<std::vector<double>>;

// The decomposition or reconstruction kernels of one ratio, each with its first filtering position.
struct DrwKernelSetRecord {
    KernelRows greenLowPass;
    double greenLowPassFirstFilteringPosition = 0.0;
    KernelRows greenHighPass;
    double greenHighPassFirstFilteringPosition = 0.0;
    KernelRows redLowPass;
    double redLowPassFirstFilteringPosition = 0.0;
    KernelRows redHighPass;
    double redHighPassFirstFilteringPosition = 0.0;
    KernelRows blueLowPass;
    double blueLowPassFirstFilteringPosition = 0.0;
    KernelRows blueHighPass;
    double blueHighPassFirstFilteringPosition = 0.0;
};

// The high-frequency prediction of one ratio. An absent red or blue kernel is empty.
struct QuorcoreHfPredictionRecord {
    double hyperplaneTightness = 0.0;
    std::vector<double> greenLowPass;
    std::vector<double> greenHighPass;
    std::vector<double> redLowPass;
    std::vector<double> redHighPass;
    std::vector<double> blueLowPass;
    std::vector<double> blueHighPass;
};

struct GainAndPriorityEntry {
    uint32_t gain = 0;
    uint32_t priority = 0;
};

// One encoding profile of a ratio: the bitrates and budget factors of the core-image and the
// detail-data encoders and the dithering applied before encoding.
struct QuorcoreProfileRecord {
    uint32_t id = 0;
    std::string name;
    std::string note;
    double bitrateCoreImage = 0.0;
    double ditheringStrength = 0.0;
    double ditheringSaturation = 0.0;
    std::vector<GainAndPriorityEntry> coreImageWeightTable;
    uint32_t coreImageMinimumQuantization = 0;
    double coreImageFirstPrecinctFactor = 0.0;
    double coreImageFirstPrecinctInSliceFactor = 0.0;
    double coreImageMaximumCarryoverFactor = 0.0;
    double bitrateDetailData = 0.0;
    std::vector<GainAndPriorityEntry> detailDataWeightTable;
    uint32_t detailDataMinimumQuantization = 0;
    double detailDataFirstPrecinctFactor = 0.0;
    double detailDataFirstPrecinctInSliceFactor = 0.0;
    double detailDataMaximumCarryoverFactor = 0.0;
};

// Everything of one resolution ratio (full resolution / core image).
struct QuorcoreRatioRecord {
    std::string note;
    DrwKernelSetRecord decompositionKernels;
    DrwKernelSetRecord reconstructionKernels;
    QuorcoreHfPredictionRecord hfPrediction;
    std::vector<QuorcoreProfileRecord> profiles; // in dataset order
};

// The ratio key (full resolution, core image), ordered by the first, then the second.
using QuorcoreRatioKey = std::pair<uint8_t, uint8_t>;

// The QUORCORE reconstruction-codec dataset: dithering, kernels, HF prediction and encoding
// profiles per ratio, and the log coding curve.
struct QuorcoreDatasetRecord {
    static constexpr uint32_t kDefaultClippingPoint = 53;

    DatasetPreamble preamble;
    double scaleFactor = 0.0;
    std::vector<NoiseVectorEntry> noiseVector;
    uint32_t clippingPoint = kDefaultClippingPoint;
    uint32_t noiseVectorBitShift = 0;
    std::vector<uint16_t> lineOffsetVector;
    std::vector<uint16_t> lineOffsetIndexLookup;
    std::map<QuorcoreRatioKey, QuorcoreRatioRecord> ratios;
    double whitebalanceClipMinRed = 0.0;
    double whitebalanceClipMaxRed = 0.0;
    double whitebalanceClipMinBlue = 0.0;
    double whitebalanceClipMaxBlue = 0.0;
    std::vector<double> redDecodingCurve;
    std::vector<double> greenDecodingCurve;
    std::vector<double> blueDecodingCurve;
    double linearDataOffset = 0.0;
    std::vector<int32_t> encodingSparseLutBaseValues;
    std::vector<int32_t> decodingSparseLutBaseValues;
};

} // namespace camera_image_core
