/*
 * Builds the sparse noise LUT of one of the two YCbCr noise nodes and copies it into the caller's
 * fixed arrays. The call checks the node and scale, refreshes white balance, then samples the
 * loaded noise 4D LUT at the current colour temperature, tint and exposure index into dense Y, Cb
 * and Cr curves. The renoiser (27) turns only the Y curve into a scaled LUT. The AFA noise node
 * (30) makes all curves monotonic, scales each by its factor parameter and inverts each into its
 * own LUT. All work runs inside executeGuarded, whose int result is returned.
 */
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "math/cicNoise4dLut.h"
#include "math/cicResampling.h"
#include "tolm/cicTolmImageCore.h"
#include "tolm/cicTolmNoiseSparseLuts.h"

#include <algorithm>
#include <array>
#include <vector>

namespace camera_image_core {

namespace {

constexpr unsigned kRenoiserNode = 27;
constexpr unsigned kAfaNoiseNode = 30;
constexpr int kNoiseCurveBits = 16;
// 65536 entries, one per 16-bit level.
constexpr size_t kNoiseCurveSize = size_t{1} << kNoiseCurveBits;
constexpr unsigned kExposureIndexParameter = 1001;
constexpr unsigned kRenoiseLevelParameter = 8101;
constexpr unsigned kAfaNoiseFactorParameters[3] = {10003, 10004, 10005};
// Floor for the AFA factors, so a parameter of 0 or -1 still scales by 1e-7 rather than zeroing or
// negating the curve.
constexpr double kSmallestAfaNoiseFactor = 1e-7;

// Y, Cb and Cr noise curves over the 16-bit levels.
struct NoiseCurves {
    std::vector<double> y = std::vector<double>(kNoiseCurveSize);
    std::vector<double> cb = std::vector<double>(kNoiseCurveSize);
    std::vector<double> cr = std::vector<double>(kNoiseCurveSize);
};

// A scale must equal 2^baseFractionBits of the node's configuration, e.g. 32768 for 15 fraction
// bits.
int expectedScale(const SparseLutConfig& config)
{
    return 1 << config.baseFractionBits;
}

void checkScale(int scale, const SparseLutConfig& config)
{
    if (scale != expectedScale(config)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Scale factor doesn't match expected value");
    }
}

// count is clamped to [0, sets.size()], so a negative count gives no parameters and a count past
// the end uses every set. Only the first three values of each set are taken.
std::vector<IdealNoiseLutParams> toIdealNoiseParams(const txq::IdealNoiseSets& sets, int count)
{
    std::vector<IdealNoiseLutParams> params;
    for (int n = 0; n < std::clamp(count, 0, static_cast<int>(sets.size())); ++n) {
        const auto& set = sets[static_cast<size_t>(n)];
        params.push_back(IdealNoiseLutParams{set[0], set[1], set[2]});
    }
    return params;
}

// The fixed-size arrays of one channel: the deltas into first, the bases into second.
struct LutArrays {
    int32_t* deltas;
    int32_t* bases;
    int& count;
};

// Throws when the LUT has more base values than kSparseNoiseLutCapacity, the size of the caller's
// arrays.
void checkCapacity(const SparseLut& lut)
{
    if (lut.baseValues.size() > static_cast<size_t>(TolmImageCore::kSparseNoiseLutCapacity)) {
        throw CicSignal(ErrorCodeValueOutOfRange, CIC_LOCATION, "Sparse noise LUT exceeds buffer size");
    }
}

// The 64-bit values are narrowed to int32, and the count written is the number of base values.
void copyLut(const SparseLut& lut, const LutArrays& out)
{
    std::transform(lut.deltaValues.begin(), lut.deltaValues.end(), out.deltas,
                   [](int64_t value) { return static_cast<int32_t>(value); });
    std::transform(lut.baseValues.begin(), lut.baseValues.end(), out.bases,
                   [](int64_t value) { return static_cast<int32_t>(value); });
    out.count = static_cast<int>(lut.baseValues.size());
}

} // namespace

int TolmImageCore::getYcbCrSparseNoiseLutNode(unsigned nodeId, int scale, int32_t* y1, int32_t* y2, int32_t* cb1,
                                              int32_t* cb2, int32_t* cr1, int32_t* cr2, int& yCount, int& cbCount,
                                              int& crCount, bool noMark)
{
    return executeGuarded([&] {
        // Marking comes first, so used and scale are already set when a later check throws; noMark
        // skips the node lookup entirely.
        if (!noMark) {
            auto& node =
                dynamic_cast<PipelineNodeYcbcrSparseNoiseLut&>(*getNode(nodeId, NodeCategorySparseYcbcrNoiseLut));
            node.used = 1;
            node.scale = scale;
        }
        const bool renoiser = nodeId == kRenoiserNode;
        if (!renoiser && nodeId != kAfaNoiseNode) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown node");
        }
        // The scale is checked against the configuration of the requested node, e.g. the
        // renoiser's for 27.
        checkScale(scale, renoiser ? renoiserSparseLutConfig() : afaNoiseSparseLutConfig());

        // Refreshed before getColorTemperature and getTint are read for the sampling below.
        updateWhiteBalance();
        if (!m_datasetHandler.isNoise4dLutLoaded()) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "No valid Noise 4D LUT Dataset loaded!");
        }
        NoiseCurves curves;
        sampleNoise4dLutCurves(kNoiseCurveBits, m_datasetHandler.getNoise4dLutDataset(), curves.y.data(),
                               curves.cb.data(), curves.cr.data(), getColorTemperature(), getTint(),
                               findParameter(kExposureIndexParameter).value);

        // Filled by the ideal-noise getter with the number of sets to use.
        int setCount = 0;
        if (renoiser) {
            const txq::IdealNoiseSets sets = getIdealNoiseLutRenoiserParams(setCount);
            const std::vector<IdealNoiseLutParams> params = toIdealNoiseParams(sets, setCount);
            // The renoiser shapes and uses only the Y curve; the Cb and Cr outputs and their
            // counts are left untouched.
            curves.y = computeIdealNoiseLut(curves.y, params.data(), static_cast<unsigned>(params.size()));
            const SparseLut luma = buildScaledNoiseSparseLut(curves.y, findParameter(kRenoiseLevelParameter).value);
            checkCapacity(luma);
            copyLut(luma, {y1, y2, yCount});
            return;
        }

        // All three curves are made monotonic before the Y curve is reshaped and before any factor
        // is applied.
        for (std::vector<double>* curve : {&curves.y, &curves.cb, &curves.cr}) {
            makeCurveMonotonic(curve->data(), curve->size());
        }
        const txq::IdealNoiseSets sets = getIdealNoiseLutAfaParams(setCount);
        const std::vector<IdealNoiseLutParams> params = toIdealNoiseParams(sets, setCount);
        curves.y = computeIdealNoiseLut(curves.y, params.data(), static_cast<unsigned>(params.size()));
        std::vector<double>* channels[3] = {&curves.y, &curves.cb, &curves.cr};
        for (size_t c = 0; c < 3; ++c) {
            const double factor = std::max(kSmallestAfaNoiseFactor, findParameter(kAfaNoiseFactorParameters[c]).value);
            std::vector<double>& curve = *channels[c];
            // Scaling covers only the first min(Y length, channel length) entries, e.g. a
            // 60000-entry Y curve would leave Cb and Cr entries from 60000 on unscaled.
            const size_t length = std::min(curves.y.size(), curve.size());
            std::transform(curve.begin(), curve.begin() + static_cast<std::ptrdiff_t>(length), curve.begin(),
                           [factor](double value) { return value * factor; });
        }
        const std::array<SparseLut, 3> luts = {buildInverseNoiseSparseLut(curves.y),
                                               buildInverseNoiseSparseLut(curves.cb),
                                               buildInverseNoiseSparseLut(curves.cr)};
        // All three LUTs are checked before any copy, so one oversized channel throws while every
        // output array is still unchanged.
        for (const SparseLut& lut : luts) {
            checkCapacity(lut);
        }
        copyLut(luts[0], {y1, y2, yCount});
        copyLut(luts[1], {cb1, cb2, cbCount});
        copyLut(luts[2], {cr1, cr2, crCount});
    });
}

} // namespace camera_image_core
