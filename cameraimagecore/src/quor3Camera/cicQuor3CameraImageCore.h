#pragma once

#include "auraCalc/cicAuraCalculatorAdaptiveSet.h"
#include "auraCalc/cicAuraFilterT.h"
#include "cicFilterSelection.h"
#include "color/cicTbccHandler.h"
#include "color/cicTbccTypes.h"
#include "colorSpace/cicColorSpace.h"
#include "lutFunc/cicLinearInterpolator.h"
#include "lutFunc/cicLutFuncRgb.h"
#include "noiseReduction/cicSarn2.h"
#include "quor3/cicQuor3ImageCore.h"
#include "quor3Camera/cicIdealNoiseLut.h"
#include "quor3Camera/cicQuor3FalseColor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace camera_image_core {

struct DisplayCalibration;
class DisplayColorSpaceBase;

// The four integer banks of one AFA scaler node: texture and smooth, for luma and for chroma.
struct AfaScalerBanks {
    const FilterT<int32_t>* lumaTexture = nullptr;
    const FilterT<int32_t>* lumaSmooth = nullptr;
    const FilterT<int32_t>* chromaTexture = nullptr;
    const FilterT<int32_t>* chromaSmooth = nullptr;
};

// The abstract third-generation core of a real camera. On top of Quor3ImageCore it holds the
// noise-reduction settings, the four adaptive calculator sets of the main AFA scalers (nodes 32
// horizontal and 33 vertical, each with a luma and a chroma set), the table-based colour
// correction (node 22), monochrome mode and the false-colour stage, and hands these out to the
// transforms through guarded getters.
//
// The derived core creates the noise-reduction settings and the four calculator sets and sets the
// sensor id; this class only uses them. The order of the virtual operations is shared with the
// derived cores and must not change. A derived core that overrides one form of do_getScalerNode
// brings the others into scope with a using-declaration.
class Quor3CameraImageCore : public Quor3ImageCore {
public:
    ~Quor3CameraImageCore() override;

    void setExposureIndex(double exposureIndex) override;
    void handleConfigurationChanged(unsigned configurationIndex) override;
    void handleUnitCalibrationChanged() override;
    std::string do_getActiveFilterbankId(unsigned nodeId, ColorSpaceChannel channel,
                                         FilterEffect effect) const override;
    void do_setActiveFilterbankIds(txq::QuorTextureFile& texture) override;

    // Node 21 only; copies the noise-reduction settings into out.
    virtual void getDenoiserNode(unsigned nodeId, Sarn2& out);
    virtual void do_setMonitorColorSpace(unsigned monitorId, const DisplayColorSpaceBase* colorSpace) = 0;
    // Called after the false-colour zones changed.
    virtual void onFalseColorZonesChanged() = 0;
    // The integer texture and smooth banks of an AFA scaler node for one channel; another channel
    // leaves every output untouched.
    virtual void do_getScalerNode(unsigned nodeId, const FilterT<int32_t>*& texture, const FilterT<int32_t>*& smooth,
                                  int coefficientBits, int phaseBits, ColorSpaceChannel channel, bool& modeFlag);
    // The double texture and smooth banks of an AFA scaler node for one channel.
    virtual void do_getScalerNode(unsigned nodeId, const FilterT<double>*& texture, const FilterT<double>*& smooth,
                                  ColorSpaceChannel channel);
    // The single integer bank of the derived core's second-stage scaler.
    virtual void do_getScalerNode(unsigned nodeId, const FilterT<int32_t>*& bank, int coefficientBits, int phaseBits,
                                  bool& flag) = 0;
    // The single double bank of the derived core's preview or second-stage scaler.
    virtual void do_getScalerNode(unsigned nodeId, const FilterT<double>*& bank) = 0;
    virtual void do_getDefaultCalibration(unsigned monitorId, const DisplayCalibration** out) = 0;
    // Puts the four calculator sets to their default scaling settings.
    virtual void updateScalerCalculators();

    int getSarn2(unsigned nodeId, Sarn2& out, bool noUpdate);
    int getScalerNode(unsigned nodeId, const FilterT<double>*& texture, const FilterT<double>*& smooth,
                      ColorSpaceChannel channel);
    int getScalerNode(unsigned nodeId, const FilterT<double>*& bank);
    int getScalerNode(unsigned nodeId, const FilterT<int32_t>*& bank, int coefficientBits, int phaseBits,
                      bool noUpdate);
    // Luma banks first, then chroma; the banks of the luma channel may be written when the chroma
    // read-out fails.
    int getAfaScalerNodes(unsigned nodeId, AfaScalerBanks& out, int coefficientBits, int phaseBits, bool noUpdate);
    // Custom prototype banks for the luma (1) or chroma (2) sets of both scalers: textureFilters
    // texture filters and smoothFilters smooth filters of taps taps each; the texture bank from
    // textureSharpness0, textureSharpness1 and textureFrequencies, the smooth bank from
    // smoothSharpness0, smoothSharpness1 and smoothFrequencies. Selects the custom sensor.
    int setCustomFilterBank(ColorSpaceChannel channel, int textureFilters, int smoothFilters, int taps,
                            const double* textureSharpness0, const double* textureSharpness1,
                            const double* smoothSharpness0, const double* smoothSharpness1,
                            const double* textureFrequencies, const double* smoothFrequencies);
    int setTbccBlobSetAndNdFilterMap(const TbccBlobSetAndNdFilterMap& set);
    int getTbcc(unsigned nodeId, std::vector<std::vector<float>>& first, std::vector<std::vector<float>>& second,
                LumaCorrectionCoefficientsSw& luma);
    int getTbcc(unsigned nodeId, int (&first)[4096], int (&second)[4096], int& desaturation,
                LumaCorrectionCoefficientsHw& luma, int tableScale, int lumaScale, int lumaBits, bool noUpdate);
    int setMonitorColorSpace(unsigned monitorId, ColorSpace colorSpace);
    int setMonitorColorSpace(unsigned monitorId, const DisplayColorSpaceBase* colorSpace);
    int getDefaultCalibration(unsigned monitorId, const DisplayCalibration** out);
    // The zones are copied; the caller's array may go once the call returns.
    int setFalseColorZones(const Quor3FalseColor::FalseColorZone* zones, int count);
    // Fixes white balance to neutral, drops the colour-correction tablesets; never undone.
    void setMonochromeMode();
    bool isMonochromeMode() const { return m_monochrome; }
    // Writes the noise-reduction preset's values into the noise-reduction parameters.
    void applySarn2Preset();
    // The measured noise LUT reshaped by the parameter sets; reads nothing of a core.
    static std::vector<double> computeIdealNoiseLut(const std::vector<double>& lut, const IdealNoiseLutParams* sets,
                                                    unsigned count);

protected:
    // Only derived cores construct one.
    Quor3CameraImageCore(int cameraType, int pipelineType, const Telu4Params& params);

    std::shared_ptr<aura_calc::AuraCalculatorAdaptiveSet> m_afaHorizontalLuma;
    std::shared_ptr<aura_calc::AuraCalculatorAdaptiveSet> m_afaHorizontalChroma;
    std::shared_ptr<aura_calc::AuraCalculatorAdaptiveSet> m_afaVerticalLuma;
    std::shared_ptr<aura_calc::AuraCalculatorAdaptiveSet> m_afaVerticalChroma;
    // Created by the derived core.
    std::unique_ptr<Sarn2> m_sarn2;
    // Handed to the calculator sets; set by the derived core, 1 (custom) after setCustomFilterBank.
    uint32_t m_sensorId = SensorIdUnknown;
    std::unique_ptr<Quor3FalseColor> m_falseColor;
    WirelessVideoOptimized m_falseColorCurve;
    // m_falseColorCurve on all three channels.
    LutFuncTriple m_falseColorTriple;
    // The zone colour of the input with m_falseColorCurve applied to each channel.
    RgbLutComposite m_falseColorComposite;
    TbccHandler m_tbccHandler;

private:
    // The luma (1) or any other channel's chroma set of the horizontal (32) or any other node's vertical
    // scaler; CicSignal 6 while the derived core has not created it.
    aura_calc::AuraCalculatorAdaptiveSet& afaSet(unsigned nodeId, ColorSpaceChannel channel) const;
    void readAfaScalerNode(unsigned nodeId, ColorSpaceChannel channel, const FilterT<int32_t>*& texture,
                           const FilterT<int32_t>*& smooth, int coefficientBits, int phaseBits, bool noUpdate);
};

} // namespace camera_image_core
