/*
 * Validates and stores the scaler settings shared by every calculator and checks that a sensor can
 * be served with the current tap count. It also derives a hardware scaler's step and phase offset
 * from the scale factors. Each setter throws before assigning, so a refused value leaves the old
 * one in place.
 */
#include "auraCalc/cicAuraCalculatorCommon.h"

#include "cicFilterSelection.h"
#include "error/cicExceptions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace camera_image_core::aura_calc {

namespace {

// These are the tap counts that have built-in banks; setNumberOfTaps and checkSensorAndTaps both
// test against this list.
constexpr std::array<uint32_t, 7> kSupportedTaps = {4, 5, 6, 9, 11, 13, 15};
constexpr std::array<uint32_t, 7> kSupportedPhaseBudgets = {0, 8, 16, 32, 64, 128, 256};

bool isSupportedTapCount(uint32_t taps)
{
    return std::find(kSupportedTaps.begin(), kSupportedTaps.end(), taps) != kSupportedTaps.end();
}

} // namespace

AuraCalculatorCommon::AuraCalculatorCommon(uint8_t modeFlag)
    : m_modeFlag(modeFlag)
{
}

void AuraCalculatorCommon::setInputScaleFactor(uint32_t value)
{
    if (value == 0) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for input scale factor!");
    }
    m_inputScaleFactor = value;
}

void AuraCalculatorCommon::setOutputScaleFactor(uint32_t value)
{
    if (value == 0) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for output scale factor!");
    }
    m_outputScaleFactor = value;
}

void AuraCalculatorCommon::setNumberOfTaps(uint32_t value)
{
    if (!isSupportedTapCount(value)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for number of taps!");
    }
    m_numberOfTaps = value;
}

void AuraCalculatorCommon::setMaxPhaseNumber(uint32_t value)
{
    if (std::find(kSupportedPhaseBudgets.begin(), kSupportedPhaseBudgets.end(), value) ==
        kSupportedPhaseBudgets.end()) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value´for the maximum number of phases!");
    }
    m_maxPhaseNumber = value;
}

void AuraCalculatorCommon::setSharpening(double value)
{
    // The negated range test also refuses NaN, which fails every comparison.
    if (!(value >= 0.0 && value <= 4.0)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for sharpenning!");
    }
    m_sharpening = value;
}

void AuraCalculatorCommon::setDetail(double value)
{
    if (!(value >= 0.0 && value <= 1.0)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for detail!");
    }
    m_detail = value;
}

void AuraCalculatorCommon::setParallelFpgaCores(int32_t value)
{
    m_parallelFpgaCores = value;
}

void AuraCalculatorCommon::checkSensorAndTaps(uint32_t sensor) const
{
    switch (sensor) {
    case SensorIdCustom:
        return;
    case SensorIdPirl3:
    case SensorIdPirl4:
        // Uses the same list as the setter; a built-in sensor with any other tap count stops here.
        if (!isSupportedTapCount(m_numberOfTaps)) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                            "Illegal size of numberOfTaps value for the selected SensorID!");
        }
        return;
    case SensorIdUnknown:
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown SensorID value!");
    default:
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal SensorID value!");
    }
}

void AuraCalculatorCommon::getFpgaParams(int bitsA, int bitsB, int& phaseOffset, int& step) const
{
    // ldexp gives 2^(bitsB - bitsA) exactly, so with bitsB 16 above bitsA, S is 65536.
    const double scale = bitsB < bitsA ? 0.0 : std::trunc(std::ldexp(1.0, bitsB - bitsA));
    const double in = m_inputScaleFactor;
    const double out = m_outputScaleFactor;
    // With S 65536, 3 in and 2 out: round(98304) halved gives a step of 49152.
    step = static_cast<int>(std::floor(std::round(scale * in / out) * 0.5));
    const uint32_t divisor = std::gcd(m_inputScaleFactor, m_outputScaleFactor);
    const double reducedIn = m_inputScaleFactor / divisor;
    const double reducedOut = m_outputScaleFactor / divisor;
    // In the same example the reduced 3/2 gives round(65536 x 1 / 4) = 16384. Upscaling 1 to 2
    // gives the negative offset round(65536 x -1 / 4) = -16384.
    phaseOffset = static_cast<int>(std::round(scale * (reducedIn - reducedOut) / (2.0 * reducedOut)));
}

} // namespace camera_image_core::aura_calc
