/*
 * Builds the YCbCr noise LUTs for the renoiser and AFA sigma nodes, and picks the filter banks of
 * the two LIFA second-stage scaler nodes. It also passes the QUORCORE dithering and reconstruction
 * queries through to m_quorcoreHandler. Both noise getters go through noiseLuma, which samples the
 * 4D noise model at the current white balance and exposure index. noiseLuma then refines the luma
 * curve with the texture file's ideal noise parameters. The sensor id stored by setSensorId
 * decides which filters do_getScalerNode returns whenever a scaler actually resizes.
 */
#include "error/cicExceptions.h"
#include "math/cicNoise4dLut.h"
#include "math/cicResampling.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"
#include "quor3Sdk/cicQuor3SDKNodeTable.h"
#include "quor3Sdk/cicQuor3SDKParameterTable.h"

#include <algorithm>

namespace camera_image_core {

namespace {

constexpr int kNoiseLutBits = 16;
// The table has 65536 entries, one per 16-bit code. The YCbCr getter requires bits of 16, and the
// float getter requires a size of exactly this value.
constexpr unsigned kNoiseLutSize = 1U << kNoiseLutBits;
// This is the floor for the three noise multipliers, so a parameter of 0 or below becomes 1e-7.
constexpr double kMinNoiseMultiplier = 1e-7;
// The float getter divides luma by this value, so 65535 becomes 1.0 and 32767.5 becomes 0.5.
constexpr double kNoiseLutFullScale = 65535;

std::vector<IdealNoiseLutParams> toIdealNoiseLutParams(const txq::IdealNoiseSets& sets, uint32_t count)
{
    std::vector<IdealNoiseLutParams> params;
    // Uses the smaller of count and the number of sets, so an oversized count never reads past the
    // list. Each set contributes its first three values.
    for (uint32_t i = 0; i < std::min<uint32_t>(count, sets.size()); ++i) {
        params.push_back(IdealNoiseLutParams{sets[i][0], sets[i][1], sets[i][2]});
    }
    return params;
}

} // namespace

// The luma curve of a noise node, refined towards the texture file's ideal noise LUT; Cb and Cr
// receive the sampled chroma curves (the renoiser's may be null: not sampled). The AFA sigma LUT
// makes all three curves monotonic first.
std::vector<double> Quor3SDKImageCore::noiseLuma(unsigned nodeId, double* cb, double* cr)
{
    // Brings the white balance up to date before temperature and tint are read for the noise
    // model.
    updateWhiteBalance();
    const double colorTemperature = getColorTemperature();
    const double tint = getTint();
    const double exposureIndex = findParameter(kQuor3SdkExposureIndex).value;
    // Filled in place by the sampler. Any non-null cb or cr must also hold 65536 entries.
    std::vector<double> luma(kNoiseLutSize, 0.0);
    const Noise4dLutDatasetRecord& noiseModel = m_datasetHandler.getNoise4dLutDataset();
    sampleNoise4dLutCurves(kNoiseLutBits, noiseModel, luma.data(), cb, cr, colorTemperature, tint, exposureIndex);
    const bool sigmaLut = nodeId == kQuor3SdkNodeAfaSigmaLut;
    // On the sigma path, cb and cr are rewritten by makeCurveMonotonic as well, so they must be
    // non-null there.
    if (sigmaLut) {
        makeCurveMonotonic(luma.data(), kNoiseLutSize);
        makeCurveMonotonic(cb, kNoiseLutSize);
        makeCurveMonotonic(cr, kNoiseLutSize);
    }
    uint32_t count = 0;
    // The getter sets count. The sigma node uses the AFA parameter sets, and every other node uses
    // the renoiser's.
    const txq::IdealNoiseSets& sets =
        sigmaLut ? m_textureFile.getIdealNoiseLutAfaParams(count) : m_textureFile.getIdealNoiseLutRenoiserParams(count);
    const std::vector<IdealNoiseLutParams> params = toIdealNoiseLutParams(sets, count);
    return computeIdealNoiseLut(luma, params.data(), static_cast<unsigned>(params.size()));
}

// y, cb and cr must each hold 65536 doubles. Bits and node id are both checked before anything is
// written.
int Quor3SDKImageCore::getYcbCrNoiseLutNode(unsigned nodeId, int bits, double* y, double* cb, double* cr)
{
    return executeGuarded([&] {
        if (bits != kNoiseLutBits) {
            throw CicSignal(ErrorCodeUnsupportedSizeOrType, CIC_LOCATION,
                            "Currently only 16 Bit luts are supported for the renoising luts!");
        }
        if (nodeId != kQuor3SdkNodeRenoiseLut && nodeId != kQuor3SdkNodeAfaSigmaLut) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown node");
        }
        const std::vector<double> luma = noiseLuma(nodeId, cb, cr);
        // For the renoiser, luma is copied unscaled and cb and cr keep the values written by the
        // sampler.
        if (nodeId == kQuor3SdkNodeRenoiseLut) {
            std::copy(luma.begin(), luma.end(), y);
            return;
        }
        // For the sigma LUT, each channel is scaled by its floored multiplier, so a multiplier of
        // 0.8 turns a luma of 1000 into 800.
        const double multY = std::max(kMinNoiseMultiplier, findParameter(kQuor3SdkNoiseMultY).value);
        const double multCb = std::max(kMinNoiseMultiplier, findParameter(kQuor3SdkNoiseMultCb).value);
        const double multCr = std::max(kMinNoiseMultiplier, findParameter(kQuor3SdkNoiseMultCr).value);
        for (size_t i = 0; i < luma.size(); ++i) {
            y[i] = multY * luma[i];
            cb[i] = multCb * cb[i];
            cr[i] = multCr * cr[i];
        }
    });
}

// Only the renoiser's luma is produced; the cb and cr buffers are ignored and never written.
int Quor3SDKImageCore::getYcbCrNoiseLutFloat(unsigned nodeId, unsigned size, float* y, float* /*cb*/, float* /*cr*/,
                                             float& minimum, float& maximum)
{
    return executeGuarded([&] {
        if (size != kNoiseLutSize) {
            throw CicSignal(ErrorCodeUnsupportedSizeOrType, CIC_LOCATION,
                            "Currently only 16 Bit sized Luts are supported!");
        }
        // The reported range is 0 to 1 after normalisation. It is set before the node check, so an
        // unknown node still receives it.
        minimum = 0;
        maximum = 1;
        if (nodeId != kQuor3SdkNodeRenoiseLut) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown node requested!");
        }
        // The chroma curves are not handed out, so not sampled.
        const std::vector<double> luma = noiseLuma(nodeId, nullptr, nullptr);
        for (size_t i = 0; i < luma.size(); ++i) {
            y[i] = static_cast<float>(luma[i] * (1 / kNoiseLutFullScale));
        }
    });
}

// The second stage passes a direction through unchanged while its input and output sizes agree.
void Quor3SDKImageCore::do_getScalerNode(unsigned nodeId, const FilterT<double>*& bank)
{
    unsigned input = 0;
    unsigned output = 0;
    aura_calc::AuraCalculatorLinear* calculator = nullptr;
    // Each direction has its own pair of in and out parameter ids and its own calculator.
    if (nodeId == kQuor3SdkNodeLifaScalerHorizontal) {
        input = kQuor3SdkLifaSecondStageInHorizontal;
        output = kQuor3SdkLifaSecondStageOutHorizontal;
        calculator = m_lifaCalculatorHorizontal.get();
    } else if (nodeId == kQuor3SdkNodeLifaScalerVertical) {
        input = kQuor3SdkLifaSecondStageInVertical;
        output = kQuor3SdkLifaSecondStageOutVertical;
        calculator = m_lifaCalculatorVertical.get();
    } else {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown Preview scaler node");
    }
    // The stored parameter values are compared as doubles, and equal sizes select the shared unit
    // filter.
    if (findParameter(input).value == findParameter(output).value) {
        bank = m_unitScalerFilter.get();
        return;
    }
    // Otherwise the calculator supplies filters for the sensor id last stored by setSensorId.
    bank = calculator->getFilters(m_sensorId);
}

// Only stores the id; it takes effect at the next do_getScalerNode call that needs filters.
int Quor3SDKImageCore::setSensorId(SensorID sensorId)
{
    return executeGuarded([&] { m_sensorId = sensorId; });
}

// This and the next three getters forward to m_quorcoreHandler inside executeGuarded and add no
// checks of their own.
int Quor3SDKImageCore::getQuorcoreInverseDitheringNoiseVector(float strength, float saturation,
                                                              std::vector<ColorPoint<int16_t>>& out) const
{
    return executeGuarded([&] { m_quorcoreHandler.getInverseDitheringNoiseVector(strength, saturation, out); });
}

int Quor3SDKImageCore::getQuorcoreDitheringLineOffsets(std::vector<uint16_t>& offsets,
                                                       std::vector<uint16_t>& indexLookup) const
{
    return executeGuarded([&] { m_quorcoreHandler.getDitheringLineOffsets(offsets, indexLookup); });
}

int Quor3SDKImageCore::getQuorcoreReconstructionKernels(uint8_t ratioFull, uint8_t ratioLow,
                                                        QuorcoreKernelSets<float>& out) const
{
    return executeGuarded([&] { m_quorcoreHandler.getReconstructionKernels(ratioFull, ratioLow, out); });
}

int Quor3SDKImageCore::getQuorcoreReconstructionHfPrediction(uint8_t ratioFull, uint8_t ratioLow,
                                                             QuorcoreHfPrediction<float>& out) const
{
    return executeGuarded([&] { m_quorcoreHandler.getReconstructionHfPrediction(ratioFull, ratioLow, out); });
}

} // namespace camera_image_core
