#pragma once

#include "datasets/cicDatasetRecords.h"

#include <cstddef>
#include <cstdint>

namespace camera_image_core {

// The parameters shared by both generations of the temporal noise reduction, and the noise tables
// of the Sarn dataset. Nothing is derived at set time: each getter computes its value. Getters
// write through their argument and return 0, or the code stated.
class SarnBase {
public:
    explicit SarnBase(const SarnDatasetRecord* dataset);

    virtual int getGhostLuminance(int32_t* out) const = 0;
    virtual void applyPreset() = 0;
    virtual ~SarnBase() = default;

    void setKGainRed(double value) { m_kGainRed = value; }
    void setKGainGreen(double value) { m_kGainGreen = value; }
    void setKGainBlue(double value) { m_kGainBlue = value; }
    void setWeightLastValue(double value) { m_weightLastValue = value; }
    void setGhostPercentageLuminance(double value) { m_ghostPercentageLuminance = value; }

    int getKGainRed(double& out) const;
    int getKGainGreen(double& out) const;
    int getKGainBlue(double& out) const;
    int getWeightLastValue(double& out) const;
    int getGhostPercentageLuminance(double& out) const;
    // The gains in fixed point with 7 fraction bits, truncated toward zero.
    int getKGainRedFixed(int32_t& out) const;
    int getKGainGreenFixed(int32_t& out) const;
    int getKGainBlueFixed(int32_t& out) const;
    int getWeightBits(int32_t& out) const;

    // The dataset's full noise table; 6 without a dataset or when the table is empty.
    int getFullNoiseLut(double* out) const;
    // The same into a buffer of capacity entries; 5, out untouched, when the table holds more.
    int getFullNoiseLut(double* out, size_t capacity) const;
    // The dataset's sparse LUT: its size, then that many base and delta values; 6 without a
    // dataset or when the LUT holds fewer values than its size.
    int getSparseLut(int32_t* base, int32_t* delta, uint32_t* size) const;
    int getSparseLutSize(int32_t* size) const;
    int getSparseLutValues(int32_t* base, int32_t* delta) const;
    // The value of the old-weight table row keyed by the weight of the last value (the last such
    // row wins); out is untouched when no row matches. 6 without a dataset.
    int getOldWeightSelected(int32_t* out) const;

protected:
    SarnBase(const SarnBase&) = default;
    SarnBase& operator=(const SarnBase&) = default;

    // out := round(scale * value), half away from zero. A result that no 32-bit integer holds logs
    // failureMessage and gives 999, out untouched.
    static int writeRounded(int32_t* out, double scale, double value, const char* failureMessage);

    int32_t m_weightBits = 7;
    double m_kGainRed = 0.0;
    double m_kGainGreen = 0.0;
    double m_kGainBlue = 0.0;
    double m_weightLastValue = 0.0;
    double m_ghostPercentageLuminance = 0.0;
    const SarnDatasetRecord* m_dataset;

private:
    bool hasSparseLut() const;
};

} // namespace camera_image_core
