// Fuzz input: a selector byte, then bytes (see DatasetFuzzInput.h). The dataset is loaded into the
// camera-internal core and the third-generation SDK core, and every getter that reads a dataset is
// called: the denoisers' noise tables and old weights, the noise LUTs, the filter banks of the
// scalers, the QUORCORE curves, kernels, profiles and dithering, and the pipeline dump of every
// node read. A getter either succeeds or gives a code of its own; nothing else may escape, and no
// value may be converted that its type cannot hold. (The first-generation SDK core loads no
// datasets.) The cores are made once, since making them costs far more than the reads; before
// each input they get the same datasets back (the embedded defaults and the tests' QUORCORE
// dataset), so that an input meets the same state whatever came before it.
#include "DatasetFuzzInput.h"
#include "DatasetTestContainers.h"
#include "TolmTestCore.h"
#include "cicFilterSelection.h"
#include "datasets/cicEmbeddedDatasets.h"
#include "error/cicExceptions.h"
#include "noiseReduction/cicSarn1.h"
#include "noiseReduction/cicSarn2.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace camera_image_core;

int discardLog(const char*, const char*, va_list)
{
    return 0;
}

void check(int code)
{
    if (code == ErrorCodeUnexpectedError || code == ErrorCodeUnsupportedSizeOrType) {
        __builtin_trap();
    }
}

// The old weight and the sparse LUT of a denoiser read from a core.
void readSarn(const SarnBase& sarn)
{
    int32_t oldWeight = 0;
    check(sarn.getOldWeightSelected(&oldWeight));
    int32_t count = 0;
    if (sarn.getSparseLutSize(&count) == ErrorCodeSuccess && count >= 0) {
        std::vector<int32_t> base(static_cast<size_t>(count));
        std::vector<int32_t> delta(static_cast<size_t>(count));
        check(sarn.getSparseLutValues(base.data(), delta.data()));
    }
}

// The datasets every input starts from.
const std::vector<std::vector<uint8_t>>& baselineDatasets()
{
    static const std::vector<std::vector<uint8_t>> datasets = [] {
        std::vector<std::vector<uint8_t>> containers;
        for (const auto embedded :
             {embeddedSarnDataset0(), embeddedNoise4dLutDataset(), embeddedFilterbanksDataset()}) {
            containers.emplace_back(embedded.begin(), embedded.end());
        }
        containers.push_back(TestSupport::makeContainer(64, 16, TestSupport::makeQuorcoreMessage()));
        return containers;
    }();
    return datasets;
}

// Loads the baseline; a kind whose record is still the baseline's is skipped by its CRC.
void restoreBaseline(Quor3ImageCore& core)
{
    for (const std::vector<uint8_t>& dataset : baselineDatasets()) {
        if (core.loadImagingParameterData(dataset.data(), dataset.size()) != ErrorCodeSuccess) {
            __builtin_trap();
        }
    }
}

void readCameraInternalCore(TestSupport::TolmTestCore& core)
{
    Sarn1 sarn1(nullptr);
    if (core.getSarn1(0x14, sarn1, false) == ErrorCodeSuccess) {
        readSarn(sarn1);
    }
    Sarn2 sarn2(nullptr);
    if (core.getSarn2(0x15, sarn2, false) == ErrorCodeSuccess) {
        readSarn(sarn2);
    }
    constexpr size_t kCapacity = TestSupport::TolmTestCore::kSparseNoiseLutCapacity;
    std::vector<int32_t> sparse(6 * kCapacity);
    int counts[3] = {};
    for (const auto& [node, scale] : {std::pair{0x1Bu, 128}, std::pair{0x1Eu, 32768}}) {
        check(core.getYcbCrSparseNoiseLutNode(node, scale, &sparse[0], &sparse[kCapacity], &sparse[2 * kCapacity],
                                              &sparse[3 * kCapacity], &sparse[4 * kCapacity], &sparse[5 * kCapacity],
                                              counts[0], counts[1], counts[2], false));
    }
    AfaScalerBanks banks;
    check(core.getAfaScalerNodes(0x20, banks, 10, 12, false));
    const FilterT<int32_t>* bank = nullptr;
    check(core.getScalerNode(0x1000027, bank, 10, 12, false));

    check(core.setQuorcoreProfile(1, 2, 1));
    QuorcoreProfileBasicInfo profiles[QuorcoreHandler::kMaxProfiles];
    uint8_t profileCount = 0;
    check(core.getQuorcoreProfileList(profiles, profileCount));
    RateControlSetting setting;
    check(core.getQuorcoreEncoderSetting(0x2D, setting, false));
    check(core.getQuorcoreEncoderSetting(0x2E, setting, false));
    int32_t base[QuorcoreHandler::kSparseLutSize];
    int32_t delta[QuorcoreHandler::kSparseLutSize];
    check(core.getQuorcoreLogSparseLut(0x30, SparseLutModeDifference, base, delta, false));
    QuorcoreKernelSets<int32_t> kernels;
    check(core.getQuorcoreDecompositionKernels(14, 16, kernels, false));
    check(core.getQuorcoreReconstructionKernels(14, 16, kernels, false));
    ColorPoint<int8_t> noise[QuorcoreHandler::kNoiseVectorSize];
    check(core.getQuorcoreDitheringNoiseVector(noise, false));
    float strength = 0;
    float saturation = 0;
    check(core.getQuorcoreDitheringInformation(strength, saturation));

    std::vector<unsigned char> dump(0x140000);
    unsigned long size = 0;
    check(core.getDumpBuffer(dump.data(), size, true));
}

void readSdkCore(Quor3SDKImageCore& core)
{
    Sarn2 sarn(nullptr);
    if (core.getSarn2(21, sarn, false) == ErrorCodeSuccess) {
        readSarn(sarn);
    }
    std::vector<double> y(65536);
    std::vector<double> cb(65536);
    std::vector<double> cr(65536);
    check(core.getYcbCrNoiseLutNode(28, 16, y.data(), cb.data(), cr.data()));
    check(core.getYcbCrNoiseLutNode(31, 16, y.data(), cb.data(), cr.data()));
    std::vector<float> luma(65536);
    float minimum = 0;
    float maximum = 0;
    check(core.getYcbCrNoiseLutFloat(28, 65536, luma.data(), nullptr, nullptr, minimum, maximum));
    for (const unsigned node : {32u, 33u}) {
        for (const ColorSpaceChannel channel : {ColorSpaceChannelLuma, ColorSpaceChannelChroma}) {
            const FilterT<double>* texture = nullptr;
            const FilterT<double>* smooth = nullptr;
            check(core.getScalerNode(node, texture, smooth, channel));
        }
    }

    for (const unsigned value : {0u, 10u, 1u << 20}) {
        unsigned signal = 0;
        check(core.getMaximumSignalValue(50, value, signal));
    }
    DatasetHandler& handler = core.getDatasetHandler();
    if (handler.isQuorcoreLoaded()) {
        const int curve =
            static_cast<int>(std::min<size_t>(handler.getQuorcoreDataset().greenDecodingCurve.size(), 65536));
        std::vector<double> lut(3 * static_cast<size_t>(curve));
        check(core.getRgbLut(50, curve, lut.data(), LutOrderPlanar));
    }
    std::vector<ColorPoint<int16_t>> inverse;
    check(core.getQuorcoreInverseDitheringNoiseVector(1.0f, 0.5f, inverse));
    std::vector<uint16_t> offsets;
    std::vector<uint16_t> indexLookup;
    check(core.getQuorcoreDitheringLineOffsets(offsets, indexLookup));
    QuorcoreKernelSets<float> kernels;
    check(core.getQuorcoreReconstructionKernels(2, 1, kernels));
    QuorcoreHfPrediction<float> prediction;
    check(core.getQuorcoreReconstructionHfPrediction(2, 1, prediction));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    setLoggingCallback(&discardLog);
    static TestSupport::TolmTestCore cameraInternal;
    static Quor3SDKImageCore sdk(5);
    // Built exactly as long as the container, so that nothing past its end can be read.
    const std::vector<uint8_t> container = fuzz::datasetOfFuzzInput(data, size);
    restoreBaseline(cameraInternal);
    check(cameraInternal.loadImagingParameterData(container.data(), container.size()));
    readCameraInternalCore(cameraInternal);
    restoreBaseline(sdk);
    check(sdk.loadImagingParameterData(container.data(), container.size()));
    readSdkCore(sdk);
    return 0;
}
