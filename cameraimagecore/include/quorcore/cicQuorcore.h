#pragma once

#include "datasets/cicDatasetRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace camera_image_core {

// What an image core learns of one QUORCORE encoding profile.
struct QuorcoreProfileBasicInfo {
    uint32_t id = 0;
    uint8_t ratioFull = 0;
    uint8_t ratioLow = 0;
    std::string name;
};

// One dithering value per colour.
template <typename T>
struct ColorPoint {
    T red;
    T green;
    T blue;
};

// The byte budget of one encoder (core image or detail data) and its weight table.
struct RateControlSetting {
    static constexpr uint32_t kMaxWeights = 30;

    uint32_t totalSize = 0;                // byte budget minus the first header constant
    uint32_t firstPrecinctSize = 0;        // first precinct of the first slice
    uint32_t firstPrecinctInSliceSize = 0; // first precinct of every further slice
    uint32_t precinctSize = 0;             // every other precinct
    uint32_t maximumCarryover = 0;         // largest budget a precinct may carry over
    uint8_t weights[kMaxWeights][2] = {};  // (gain, priority)
    uint32_t weightCount = 0;
};

// The high-frequency prediction of the reconstruction.
template <typename T>
struct QuorcoreHfPrediction {
    float hyperplaneTightness = 0.0f;
    std::vector<T> greenLowPass;
    std::vector<T> redLowPass;
    std::vector<T> blueLowPass;
    std::vector<T> greenHighPass;
    std::vector<T> redHighPass;
    std::vector<T> blueHighPass;
};

// A decomposition or reconstruction kernel set: per colour and pass a 2D kernel (one inner
// vector per row) and its first filtering position.
template <typename T>
struct QuorcoreKernelSets {
    std::vector<std::vector<T>> greenLowPass;
    float greenLowPassPosition = 0.0f;
    std::vector<std::vector<T>> greenHighPass;
    float greenHighPassPosition = 0.0f;
    std::vector<std::vector<T>> redLowPass;
    float redLowPassPosition = 0.0f;
    std::vector<std::vector<T>> redHighPass;
    float redHighPassPosition = 0.0f;
    std::vector<std::vector<T>> blueLowPass;
    float blueLowPassPosition = 0.0f;
    std::vector<std::vector<T>> blueHighPass;
    float blueHighPassPosition = 0.0f;
};

// How the delta of a sparse-LUT segment is derived from the next base value.
enum SparseLutMode : int {
    SparseLutModeDifference = 1,     // delta = next base - base
    SparseLutModeHalfDifference = 2, // that difference shifted right by one
};

// The HF prediction that the dataset layer gives a ratio whose dataset holds none.
QuorcoreHfPredictionRecord defaultQuorcoreHfPrediction();

// An image core's access to the QUORCORE dataset: the selected ratio and profile, the recording
// size, and the tables derived from the dataset. Every operation throws CicSignal 6 while no
// dataset is set; the profile-based ones use the selection of the last successful setProfile.
class QuorcoreHandler {
public:
    static constexpr uint8_t kMaxProfiles = 15;
    static constexpr size_t kNoiseVectorSize = 1024;
    static constexpr size_t kSparseLutSize = 2048;

    explicit QuorcoreHandler(const QuorcoreDatasetRecord* dataset = nullptr);

    // The dataset is not owned; it must outlive the handler or be replaced first.
    void setDataset(const QuorcoreDatasetRecord* dataset) { m_dataset = dataset; }
    void setRecordingSize(uint32_t width, uint32_t height);
    // The dataset set last; CicSignal 6 while none is set.
    const QuorcoreDatasetRecord& getDataset() const { return requireDataset(); }

    // Every profile of every ratio, ratios in key order, profiles in dataset order; out has room
    // for kMaxProfiles entries. A further profile throws CicSignal 1.
    void getProfileList(QuorcoreProfileBasicInfo* out, uint8_t& count) const;
    // Selects ratio and profile; on failure the previous selection stays.
    void setProfile(uint8_t profileId, uint8_t ratioFull, uint8_t ratioLow);
    // The selection of the last successful setProfile (0, 0, 0 before the first).
    uint8_t getProfileId() const { return m_profileId; }
    uint8_t getRatioFull() const { return m_ratioFull; }
    uint8_t getRatioLow() const { return m_ratioLow; }

    void getDitheringLineOffsets(std::vector<uint16_t>& offsets, std::vector<uint16_t>& indexLookup) const;
    void getDitheringInformation(float& strength, float& saturation) const;
    // The noise vector with the selected profile's dithering, each value in 8 bits.
    void getDitheringNoiseVector(ColorPoint<int8_t> (&out)[kNoiseVectorSize]) const;
    // The negated noise vector for the given dithering at the dataset's scale.
    void getInverseDitheringNoiseVector(float strength, float saturation, std::vector<ColorPoint<int16_t>>& out) const;

    // Base and delta values of the encoding or decoding coding curve.
    void getLogSparseLut(bool encoding, SparseLutMode mode, int32_t (&base)[kSparseLutSize],
                         int32_t (&delta)[kSparseLutSize]) const;

    // Byte budgets of the core-image (JPEG XS) and the detail-data (HF) encoders.
    void getJpegXsEncoderSetting(RateControlSetting& out) const;
    void getHfEncoderSetting(RateControlSetting& out) const;

    void getReconstructionHfPrediction(uint8_t ratioFull, uint8_t ratioLow, QuorcoreHfPrediction<float>& out) const;

    // The ratio's reconstruction kernels in single precision.
    void getReconstructionKernels(uint8_t ratioFull, uint8_t ratioLow, QuorcoreKernelSets<float>& out) const;
    // The 2/1 kernels, each row quantised to fractionBits fraction bits in signed bitWidth-bit taps.
    void getReconstructionKernelsInt(uint32_t fractionBits, uint32_t bitWidth, QuorcoreKernelSets<int32_t>& out) const;
    void getDecompositionKernelsInt(uint32_t fractionBits, uint32_t bitWidth, QuorcoreKernelSets<int32_t>& out) const;

private:
    enum class Encoder { CoreImage, DetailData };

    const QuorcoreDatasetRecord& requireDataset() const;
    const QuorcoreProfileRecord& selectedProfile() const;
    void getEncoderSetting(Encoder encoder, RateControlSetting& out) const;

    const QuorcoreDatasetRecord* m_dataset;
    uint32_t m_recordingWidth = 4608;
    uint32_t m_recordingHeight = 3164;
    uint8_t m_ratioFull = 0;
    uint8_t m_ratioLow = 0;
    uint8_t m_profileId = 0;
};

} // namespace camera_image_core
