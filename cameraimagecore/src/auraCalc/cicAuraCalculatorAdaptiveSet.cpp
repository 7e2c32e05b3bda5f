/*
 * Drives a pair of adaptive filters, one texture and one smooth, as one unit. Each setter forwards
 * to one or both filters. Computing works in three steps: both filters first build their prototype
 * kernels, then each kernel is blended with the other by its own strength, and finally each filter
 * designs its phase filters from its blended kernel. The returned pointers point into the two
 * filters' own storage.
 */
#include "auraCalc/cicAuraCalculatorAdaptiveSet.h"

#include "error/cicExceptions.h"

namespace camera_image_core::aura_calc {

namespace {

// weight x smooth + (1 - weight) x texture, over the length of the smooth kernel.
std::vector<double> blendKernels(double weight, const std::vector<double>& smooth, const std::vector<double>& texture)
{
    // The result takes the smooth kernel's length, so texture must hold at least that many taps;
    // otherwise at() throws std::out_of_range.
    std::vector<double> blended(smooth.size());
    for (size_t i = 0; i < smooth.size(); ++i) {
        // For example, weight 0.25 with smooth 0.8 and texture 0.4 gives 0.2 + 0.3 = 0.5. Weight 1
        // yields the smooth kernel, and weight 0 yields the texture kernel.
        blended[i] = weight * smooth[i] + (1.0 - weight) * texture.at(i);
    }
    return blended;
}

} // namespace

AuraCalculatorAdaptiveSet::AuraCalculatorAdaptiveSet(uint8_t modeFlag, ColorSpaceChannel channel,
                                                     const FilterbankDatabase* database)
    : m_texture(modeFlag, channel, FilterEffectTexture, database)
    , m_smooth(modeFlag, channel, FilterEffectSmooth, database)
{
}

void AuraCalculatorAdaptiveSet::setInputScaleFactor(uint32_t value)
{
    m_texture.setInputScaleFactor(value);
    m_smooth.setInputScaleFactor(value);
}

void AuraCalculatorAdaptiveSet::setOutputScaleFactor(uint32_t value)
{
    m_texture.setOutputScaleFactor(value);
    m_smooth.setOutputScaleFactor(value);
}

void AuraCalculatorAdaptiveSet::setNumberOfTaps(uint32_t value)
{
    m_texture.setNumberOfTaps(value);
    m_smooth.setNumberOfTaps(value);
}

void AuraCalculatorAdaptiveSet::setMaxPhaseNumber(uint32_t value)
{
    m_texture.setMaxPhaseNumber(value);
    m_smooth.setMaxPhaseNumber(value);
}

void AuraCalculatorAdaptiveSet::setParallelFpgaCores(int32_t value)
{
    m_texture.setParallelFpgaCores(value);
    m_smooth.setParallelFpgaCores(value);
}

void AuraCalculatorAdaptiveSet::setCustomFilterBankTexture(uint32_t numberOfFilters, uint32_t numberOfTaps,
                                                           std::span<const double> sharpness0,
                                                           std::span<const double> sharpness1,
                                                           std::span<const double> optimizedFrequencies)
{
    m_texture.setCustomFilterBank(numberOfFilters, numberOfTaps, sharpness0, sharpness1, optimizedFrequencies);
}

void AuraCalculatorAdaptiveSet::setCustomFilterBankSmooth(uint32_t numberOfFilters, uint32_t numberOfTaps,
                                                          std::span<const double> sharpness0,
                                                          std::span<const double> sharpness1,
                                                          std::span<const double> optimizedFrequencies)
{
    m_smooth.setCustomFilterBank(numberOfFilters, numberOfTaps, sharpness0, sharpness1, optimizedFrequencies);
}

void AuraCalculatorAdaptiveSet::setTextureStrength(double value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected as
    // well.
    if (!(value >= 0.0 && value <= 1.0)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for texture strength!");
    }
    m_textureStrength = value;
}

void AuraCalculatorAdaptiveSet::setSmoothingStrength(double value)
{
    if (!(value >= 0.0 && value <= 1.0)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for smoothing strength!");
    }
    m_smoothingStrength = value;
}

void AuraCalculatorAdaptiveSet::computeFilters(uint32_t sensor, bool integerOutput)
{
    // Both prototype kernels must exist before either blend, because each blend reads both.
    // Neither filter is finished until then.
    const std::vector<double> textureKernel = m_texture.computeKernel(sensor, integerOutput);
    const std::vector<double> smoothKernel = m_smooth.computeKernel(sensor, integerOutput);
    // With the default strengths (smoothing 1, texture 0), each filter keeps its own kernel
    // unchanged.
    const std::vector<double> blendedSmooth = blendKernels(m_smoothingStrength, smoothKernel, textureKernel);
    const std::vector<double> blendedTexture = blendKernels(m_textureStrength, smoothKernel, textureKernel);
    // Each filter overwrites its state kernel with the blended one before designing its phase
    // filters.
    m_texture.finishFilters(integerOutput, blendedTexture);
    m_smooth.finishFilters(integerOutput, blendedSmooth);
}

void AuraCalculatorAdaptiveSet::getFilters(const FilterT<double>*& texture, const FilterT<double>*& smooth,
                                           uint32_t sensor)
{
    // Recomputes both banks on every call, so the pointers reflect the current settings and
    // strengths.
    computeFilters(sensor, false);
    texture = m_texture.getFilters();
    smooth = m_smooth.getFilters();
}

void AuraCalculatorAdaptiveSet::getFiltersInt(const FilterT<int32_t>*& texture, const FilterT<int32_t>*& smooth,
                                              uint32_t sensor, uint32_t bits, uint32_t maxBits)
{
    // The kernels are computed for integer output first. Each filter then quantises its own double
    // bank.
    computeFilters(sensor, true);
    texture = m_texture.getFiltersInt(bits, maxBits);
    smooth = m_smooth.getFiltersInt(bits, maxBits);
}

} // namespace camera_image_core::aura_calc
