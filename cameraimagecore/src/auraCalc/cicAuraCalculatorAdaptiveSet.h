#pragma once

#include "auraCalc/cicAuraCalculatorAdaptiveSingleFilter.h"

namespace camera_image_core::aura_calc {

// The texture and the smooth adaptive filter of one scaler direction and colour-space channel.
// Each filter's kernel is a blend of the two filters' prototype kernels: the texture strength
// moves the texture filter towards the smooth kernel, the smoothing strength the smooth filter.
class AuraCalculatorAdaptiveSet {
public:
    AuraCalculatorAdaptiveSet(uint8_t modeFlag, ColorSpaceChannel channel, const FilterbankDatabase* database);

    // Applied to both filters.
    void setInputScaleFactor(uint32_t value);
    void setOutputScaleFactor(uint32_t value);
    void setNumberOfTaps(uint32_t value);
    void setMaxPhaseNumber(uint32_t value);
    void setParallelFpgaCores(int32_t value);

    void setTextureSharpening(double value) { m_texture.setSharpening(value); }
    void setTextureDetail(double value) { m_texture.setDetail(value); }
    void setSmoothSharpening(double value) { m_smooth.setSharpening(value); }
    void setSmoothDetail(double value) { m_smooth.setDetail(value); }
    const std::string& getTextureFilterbankId() const { return m_texture.getFilterbankId(); }
    void setTextureFilterbankId(const std::string& id) { m_texture.setFilterbankId(id); }
    const std::string& getSmoothFilterbankId() const { return m_smooth.getFilterbankId(); }
    void setSmoothFilterbankId(const std::string& id) { m_smooth.setFilterbankId(id); }
    void setCustomFilterBankTexture(uint32_t numberOfFilters, uint32_t numberOfTaps, std::span<const double> sharpness0,
                                    std::span<const double> sharpness1, std::span<const double> optimizedFrequencies);
    void setCustomFilterBankSmooth(uint32_t numberOfFilters, uint32_t numberOfTaps, std::span<const double> sharpness0,
                                   std::span<const double> sharpness1, std::span<const double> optimizedFrequencies);
    uint8_t getModeFlag() const { return m_texture.getModeFlag(); }
    // Both filters hold the same count.
    int32_t getParallelFpgaCores() const { return m_texture.getParallelFpgaCores(); }

    // 0 to 1; anything else is CicSignal 3.
    void setTextureStrength(double value);
    void setSmoothingStrength(double value);

    // Computes both double banks; the pointers stay valid until the next computation.
    void getFilters(const FilterT<double>*& texture, const FilterT<double>*& smooth, uint32_t sensor);
    // Computes both banks for integer output and quantises them.
    void getFiltersInt(const FilterT<int32_t>*& texture, const FilterT<int32_t>*& smooth, uint32_t sensor,
                       uint32_t bits, uint32_t maxBits);

private:
    void computeFilters(uint32_t sensor, bool integerOutput);

    AuraCalculatorAdaptiveSingleFilter m_texture;
    AuraCalculatorAdaptiveSingleFilter m_smooth;
    // The owning image core sets both before computing; until then each filter keeps its own kernel.
    double m_smoothingStrength = 1.0;
    double m_textureStrength = 0.0;
};

} // namespace camera_image_core::aura_calc
