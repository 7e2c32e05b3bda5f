#pragma once

#include <cstdint>
#include <string>

namespace camera_image_core::aura_calc {

// The settings of one AURA scaler calculator: the scaling ratio, the filter shape and, for
// hardware phase layouts, the phase budget and the number of parallel hardware cores. Every
// rejected value is a CicSignal 3 and leaves the previous value.
class AuraCalculatorCommon {
public:
    // modeFlag 0 lays the phases out uniformly (SDK and GPU banks); any other value lays them out
    // for the hardware scaler, with the ratio approximated to the phase budget.
    explicit AuraCalculatorCommon(uint8_t modeFlag);

    void setInputScaleFactor(uint32_t value);  // non-zero
    void setOutputScaleFactor(uint32_t value); // non-zero
    void setNumberOfTaps(uint32_t value);      // 4, 5, 6, 9, 11, 13 or 15
    void setMaxPhaseNumber(uint32_t value);    // 0, 8, 16, 32, 64, 128 or 256
    void setSharpening(double value);          // 0 to 4
    void setDetail(double value);              // 0 to 1
    void setParallelFpgaCores(int32_t value);

    uint8_t getModeFlag() const { return m_modeFlag; }
    uint32_t getInputScaleFactor() const { return m_inputScaleFactor; }
    uint32_t getOutputScaleFactor() const { return m_outputScaleFactor; }
    uint32_t getNumberOfTaps() const { return m_numberOfTaps; }
    uint32_t getMaxPhaseNumber() const { return m_maxPhaseNumber; }
    double getSharpening() const { return m_sharpening; }
    double getDetail() const { return m_detail; }
    int32_t getEffect() const { return m_effect; }
    int32_t getParallelFpgaCores() const { return m_parallelFpgaCores; }

    // Refuses an unknown sensor, and for the built-in sensors a tap count they have no banks for;
    // a custom sensor (1) accepts any tap count.
    void checkSensorAndTaps(uint32_t sensor) const;

    // Programs a hardware scaler: S = 2^(bitsB - bitsA) (0 when bitsB < bitsA),
    // step = floor(round(S in / out) / 2) and phaseOffset = round(S (in' - out') / (2 out')) with
    // in' / out' the reduced ratio.
    void getFpgaParams(int bitsA, int bitsB, int& phaseOffset, int& step) const;

protected:
    uint8_t m_modeFlag;
    uint32_t m_inputScaleFactor = 1;
    uint32_t m_outputScaleFactor = 1;
    uint32_t m_numberOfTaps = 9;
    uint32_t m_maxPhaseNumber = 32;
    double m_sharpening = 0.5;
    double m_detail = 0.5;
    // FilterEffect of an adaptive filter; the bank variant of a linear calculator.
    int32_t m_effect = 0;
    int32_t m_parallelFpgaCores = 4;
    std::string m_filterbankId;
};

} // namespace camera_image_core::aura_calc
