/*
 * Exposes the temporal noise reduction parameters common to both generations, and copies the Sarn
 * dataset's noise tables out to caller buffers. Gains, weights and ghost percentages live in plain
 * fields; each getter writes its result through an argument and returns a status code. The table
 * getters read from the borrowed dataset pointer and check its presence and sizes on every call.
 * Integer forms are computed on each call: fixedGain truncates, and writeRounded rounds with a
 * range check.
 */
#include "noiseReduction/cicSarnBase.h"

#include "error/cicExceptions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace camera_image_core {

namespace {

// Scales by 128 (7 fraction bits) and truncates toward zero: 1.5 gives 192, and 0.999 gives 127.
int32_t fixedGain(double gain)
{
    return static_cast<int32_t>(128.0 * gain);
}

} // namespace

SarnBase::SarnBase(const SarnDatasetRecord* dataset)
    : m_dataset(dataset)
{
}

int SarnBase::writeRounded(int32_t* out, double scale, double value, const char* failureMessage)
{
    try {
        // Example: scale 128 and value 2.5 give 320.
        const double rounded = std::round(scale * value);
        // Written negated so that a NaN result also fails the test and is refused.
        if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Rounded value does not fit 32 bits.");
        }
        *out = static_cast<int32_t>(rounded);
        return ErrorCodeSuccess;
    } catch (...) {
        logError(CIC_LOCATION, "%s", failureMessage);
        return ErrorCodeUnexpectedError;
    }
}

int SarnBase::getKGainRed(double& out) const
{
    out = m_kGainRed;
    return ErrorCodeSuccess;
}

int SarnBase::getKGainGreen(double& out) const
{
    out = m_kGainGreen;
    return ErrorCodeSuccess;
}

int SarnBase::getKGainBlue(double& out) const
{
    out = m_kGainBlue;
    return ErrorCodeSuccess;
}

int SarnBase::getWeightLastValue(double& out) const
{
    out = m_weightLastValue;
    return ErrorCodeSuccess;
}

int SarnBase::getGhostPercentageLuminance(double& out) const
{
    out = m_ghostPercentageLuminance;
    return ErrorCodeSuccess;
}

int SarnBase::getKGainRedFixed(int32_t& out) const
{
    out = fixedGain(m_kGainRed);
    return ErrorCodeSuccess;
}

int SarnBase::getKGainGreenFixed(int32_t& out) const
{
    out = fixedGain(m_kGainGreen);
    return ErrorCodeSuccess;
}

int SarnBase::getKGainBlueFixed(int32_t& out) const
{
    out = fixedGain(m_kGainBlue);
    return ErrorCodeSuccess;
}

int SarnBase::getWeightBits(int32_t& out) const
{
    out = m_weightBits;
    return ErrorCodeSuccess;
}

int SarnBase::getFullNoiseLut(double* out) const
{
    if (!m_dataset || m_dataset->fullNoiseLut.empty()) {
        return ErrorCodeDataMissing;
    }
    // The caller's buffer must hold fullNoiseLut.size() entries; nothing here bounds the copy.
    std::copy(m_dataset->fullNoiseLut.begin(), m_dataset->fullNoiseLut.end(), out);
    return ErrorCodeSuccess;
}

int SarnBase::getFullNoiseLut(double* out, size_t capacity) const
{
    // With no dataset the capacity test is skipped and the inner call reports missing data.
    if (m_dataset && m_dataset->fullNoiseLut.size() > capacity) {
        return ErrorCodeValueOutOfRange;
    }
    return getFullNoiseLut(out);
}

bool SarnBase::hasSparseLut() const
{
    // The record's size field can claim more entries than either vector holds; both vectors must
    // reach it so that the copy_n calls below stay in bounds. Size 0 passes and copies nothing.
    return m_dataset && m_dataset->sparseLut.baseValues.size() >= m_dataset->sparseLut.size &&
           m_dataset->sparseLut.deltaValues.size() >= m_dataset->sparseLut.size;
}

int SarnBase::getSparseLut(int32_t* base, int32_t* delta, uint32_t* size) const
{
    if (!hasSparseLut()) {
        return ErrorCodeDataMissing;
    }
    *size = static_cast<uint32_t>(m_dataset->sparseLut.size);
    return getSparseLutValues(base, delta);
}

int SarnBase::getSparseLutSize(int32_t* size) const
{
    if (!hasSparseLut()) {
        return ErrorCodeDataMissing;
    }
    *size = static_cast<int32_t>(m_dataset->sparseLut.size);
    return ErrorCodeSuccess;
}

int SarnBase::getSparseLutValues(int32_t* base, int32_t* delta) const
{
    if (!hasSparseLut()) {
        return ErrorCodeDataMissing;
    }
    const SparseLutRecord& lut = m_dataset->sparseLut;
    std::copy_n(lut.baseValues.begin(), lut.size, base);
    std::copy_n(lut.deltaValues.begin(), lut.size, delta);
    return ErrorCodeSuccess;
}

int SarnBase::getOldWeightSelected(int32_t* out) const
{
    if (!m_dataset) {
        return ErrorCodeDataMissing;
    }
    for (const std::vector<double>& row : m_dataset->oldWeightSelectedTable.values) {
        // Rows shorter than two entries are skipped; the key is matched within an absolute
        // tolerance of DBL_EPSILON, and the value is truncated to an integer.
        if (row.size() >= 2 && std::fabs(row[0] - m_weightLastValue) <= DBL_EPSILON) {
            *out = static_cast<int32_t>(row[1]);
        }
    }
    return ErrorCodeSuccess;
}

} // namespace camera_image_core
