/*
 * Reads a PrepDebayer picture descriptor and optional parameters into a camera image core and
 * derives the maximum signal value. It stages the input LUT, the output LUT and, when enabled, the
 * three XTC tables into LutStores once each. The -1 store counters mark tables not yet staged;
 * each store method stages first and increments after, so a throw before the increment leaves the
 * table to be staged again on the next call. prepareFrameMetadata and updateImageCoreFrame feed
 * per-frame overrides and pitch into the core, and buildOutputDescriptor reports the output range
 * for the chosen output LUT.
 */
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerConfig.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdkTransforms/Common/CicCoreResult.h"
#include "QuorImageSdkTransforms/Common/DliLogLut.h"
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerTables.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "lutFunc/cicQLut.h"
#include "lutFunc/cicQLutLogTable.h"
#include "quor2Sdk/cicQuor2SDKImageCore.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <string>
#include <utility>
#include <vector>

namespace QuorImageSdkTransforms::Common::PrepDebayer {

namespace {

using QuorImageSdk::Result;
using QuorImageSdk::Metadata::IMetaElement;
namespace Meta = QuorImageSdk::Metadata;

// Image-core nodes of the maximum signal values: the linear value of a QLut code, the QLut code
// of a linear value, and the logarithmic code of a linear value.
constexpr int kNodeQlutDecode = 201;
constexpr int kNodeQlutEncode = 200;
constexpr int kNodeLogEncode = 205;
constexpr unsigned kNodeWhiteBalance = 2;

// Values above this take the 18-bit forms of the tables.
constexpr uint32_t kNarrowSignalLimit = 65536;
constexpr double kLogBlackLevel = 230.0;
constexpr float kBlackOffset = 256.0f;
constexpr const char* kSignalValueStep = "PrepDebayerConfig: getMaximumSignalValue failed";

// A QLut table as 32-bit integers.
std::vector<int32_t> qlutTable(unsigned type)
{
    const camera_image_core::QLut qlut(type);
    std::vector<int32_t> table(qlut.getTableLength());
    qlut.fillTable(table);
    return table;
}

// The low 16 bits of each value.
std::vector<short> narrowed(const std::vector<int32_t>& values)
{
    std::vector<short> table(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // Casting through uint16_t keeps the low 16 bits as a bit pattern: 40000 becomes the short
        // -25536.
        table[i] = static_cast<short>(static_cast<uint16_t>(values[i]));
    }
    return table;
}

} // namespace

PrepDebayerConfig::PrepDebayerConfig(MetaElementPtr&& metadata, MetaElementPtr&& parameters, bool forRendering)
    : TransformConfigBase(std::move(metadata), std::move(parameters))
{
    const IMetaElement& descriptor = requireMetadata(TransformKind::PrepDebayer);
    const auto model = descriptor.getRequiredPropertyAs<std::string>(Meta::metaKeyImageProcessingModel());
    // Any model other than the Gen3 value is handled here as not Gen3.
    m_gen3 = model == Meta::metaValueImageProcessingGen3();

    bool overrideTelu4 = false;
    std::string transferCurve;
    if (getParameters() && getParameters()->getPropertyAs(prepDebayerKeyTransferCurveOverride(), transferCurve)) {
        const bool telu4 = transferCurve == Meta::metaValueTransferCurveTelu4();
        // A Gen3 input accepts only Telu4 and leaves overrideTelu4 false. Only a non-Gen3 input
        // that asks for Telu4 sets it; any other named curve leaves it false.
        if (m_gen3 && !telu4) {
            const std::string message =
                std::string("Only Telu4 output allowed for input with '") + Meta::metaValueImageProcessingGen3() + "'.";
            throw Result(QuorImageSdk::ResultCodeInvalidState, message.c_str());
        }
        overrideTelu4 = !m_gen3 && telu4;
    }
    // The core must be initialised before maximumSignalValue, which queries it.
    m_cicManager.init(descriptor, overrideTelu4);

    const auto maxSampleValue = descriptor.getRequiredPropertyAs<uint32_t>(Meta::metaKeyMaxSampleValue());
    m_maxSignalValue = maximumSignalValue(kNodeQlutDecode, maxSampleValue);
    // The kernel clamps every white-balanced sample to the maximum signal value: at 0 every frame
    // would be the output LUT's first entry.
    if (m_maxSignalValue == 0) {
        const std::string message = "maxSampleValue '" + std::to_string(maxSampleValue) + "' of '" + model +
                                    "' gives the maximum signal value 0, which clamps every sample to 0.";
        throw Result(QuorImageSdk::ResultCodeInvalidState, message.c_str());
    }

    if (forRendering) {
        const auto dataSet =
            descriptor.getRequiredPropertyAs<std::string>(Meta::metaKeyColorimetricDataSetIdentifier());
        // Only the two P3M2 colorimetric data sets turn XTC on, and the data set is read only when
        // rendering.
        m_xtcEnabled = dataSet == Meta::metaValueColorimetricDataSetP3M2() ||
                       dataSet == Meta::metaValueColorimetricDataSetP3M2Mxnd();
    }
}

uint32_t PrepDebayerConfig::maximumSignalValue(int node, uint32_t value) const
{
    unsigned maximum = 0;
    // maximum starts at 0 and is returned only when checkCoreResult returns.
    checkCoreResult(m_cicManager.getCameraImageCore()->getMaximumSignalValue(node, value, maximum), kSignalValueStep);
    return maximum;
}

std::array<float, 4> PrepDebayerConfig::getWhiteBalanceGains() const
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    // Generation 0 reads a six-value gain-offset array and uses its first three entries as red,
    // green and blue. Generation 1 reads an RgbGain. Any other generation throws.
    switch (m_cicManager.getGeneration()) {
    case 0: {
        double gainOffset[6] = {};
        checkCoreResult(m_cicManager.getQuor2SdkImageCore()->getRgbGainOffset(kNodeWhiteBalance, gainOffset),
                        "getRgbGainOffset");
        red = gainOffset[0];
        green = gainOffset[1];
        blue = gainOffset[2];
        break;
    }
    case 1: {
        camera_image_core::RgbGain gain;
        checkCoreResult(m_cicManager.getQuor3SdkImageCore()->getRgbGain(kNodeWhiteBalance, gain), "getRgbGain");
        red = gain.red;
        green = gain.green;
        blue = gain.blue;
        break;
    }
    default:
        throw Result(QuorImageSdk::ResultCodeUnknownError, "Unknown CicType from picture descriptor.");
    }
    // The returned array fixes green at 1.0f, so a core that reports any other green gain is
    // refused instead of having that gain dropped.
    if (green != 1.0) {
        throw Result(QuorImageSdk::ResultCodeInvalidValue, "Unexpected green gain value in PrepDebayer.");
    }
    // The order is red, green, blue, then kBlackOffset as the fourth value.
    return {static_cast<float>(red), 1.0f, static_cast<float>(blue), kBlackOffset};
}

PrepDebayerConfig::MetaElementPtr PrepDebayerConfig::prepareFrameMetadata(MetaElementPtr frame,
                                                                          uint32_t outputPitch) const
{
    const IMetaElement* parameters = getParameters();
    // Example: with no parameters and a frame pitch already equal to outputPitch, the same frame
    // object is returned; any parameters, even ones with no overrides, force a clone.
    if (!parameters && frame->getRequiredPropertyAs<uint32_t>(Meta::metaKeyPitch()) == outputPitch) {
        return frame;
    }
    MetaElementPtr output = frame->clone(nullptr);
    output->setPropertyAs(Meta::metaKeyPitch(), outputPitch);
    if (parameters) {
        uint32_t colorTemperature = 0;
        // Each override is copied only when present; absent ones leave the clone with the frame's
        // own values.
        if (parameters->getPropertyAs(prepDebayerKeyColorTemperatureOverride(), colorTemperature)) {
            output->setPropertyAs(Meta::metaKeyColorTemperature(), colorTemperature);
        }
        float tint = 0.0f;
        if (parameters->getPropertyAs(prepDebayerKeyTintOverride(), tint)) {
            output->setPropertyAs(Meta::metaKeyWhiteBalanceTint(), tint);
        }
    }
    return output;
}

void PrepDebayerConfig::updateImageCoreFrame(const IMetaElement& outputMetadata)
{
    m_cicManager.updateFrameParameters(outputMetadata);
}

PrepDebayerConfig::MetaElementPtr PrepDebayerConfig::buildOutputDescriptor() const
{
    MetaElementPtr descriptor = getMetadata()->clone(nullptr);
    std::string name = outputLutParameter();
    if (name.empty()) {
        // With no outputLut parameter, this default depends on the generation alone.
        name = m_gen3 ? prepDebayerOutputLutVemo7swIn() : prepDebayerOutputLutVemo5swIn();
    }
    // Only the Vemo7swIn log output uses the log encode node; QlutHwIn, Vemo5swIn and any other
    // name use the QLut encode node.
    const int node = name == prepDebayerOutputLutVemo7swIn() ? kNodeLogEncode : kNodeQlutEncode;
    descriptor->setPropertyAs(Meta::metaKeyMaxSampleValue(), maximumSignalValue(node, m_maxSignalValue));
    return descriptor;
}

bool PrepDebayerConfig::hasUnstoredTables() const
{
    // When XTC is off, the XTC counter is ignored.
    return m_inputLutStoreCount == -1 || m_outputLutStoreCount == -1 || (m_xtcEnabled && m_xtcStoreCount == -1);
}

void PrepDebayerConfig::storeInputLut(LutStore<float>& store, QuorImageSdk::Platform::IMemoryAllocator* hostAllocator)
{
    if (m_inputLutStoreCount != -1) {
        return;
    }
    // QLut decoding of 13-bit codes for wide Gen3 material, of 12-bit codes otherwise.
    const bool wide = m_gen3 && m_maxSignalValue > kNarrowSignalLimit;
    const std::vector<int32_t> codes = qlutTable(wide ? 1 : 3);
    std::vector<float> table(codes.begin(), codes.end());
    // stageTable discards a table left pending by an earlier failed frame before storing this one.
    stageTable(store, table, std::vector<size_t>{table.size()}, hostAllocator);
    ++m_inputLutStoreCount;
}

void PrepDebayerConfig::storeOutputLut(LutStore<short>& store, QuorImageSdk::Platform::IMemoryAllocator* hostAllocator)
{
    if (m_outputLutStoreCount != -1) {
        return;
    }
    // A maximum signal of 65537 or more picks the 18-bit log table and QLut type 0; 65536 or less
    // picks the 16-bit log table and type 2.
    const bool wide = m_maxSignalValue > kNarrowSignalLimit;
    std::string name = outputLutParameter();
    if (name.empty()) {
        // Here the default also takes Vemo7swIn for wide material of either generation.
        name = wide || m_gen3 ? prepDebayerOutputLutVemo7swIn() : prepDebayerOutputLutVemo5swIn();
    }
    std::vector<short> table;
    if (name == prepDebayerOutputLutQlutHwIn()) {
        table = narrowed(qlutTable(wide ? 0 : 2));
    } else if (name == prepDebayerOutputLutVemo7swIn()) {
        const camera_image_core::QLutLogTable log(wide ? 18 : 16, kLogBlackLevel);
        std::vector<int32_t> codes(log.getSize());
        log.fillTable(codes);
        table = narrowed(codes);
    } else if (name == prepDebayerOutputLutVemo5swIn()) {
        std::vector<uint16_t> codes;
        makeLinearToDliLogLut(codes);
        table.assign(codes.begin(), codes.end());
    } else {
        // A name that matches none of the three outputs throws before anything is staged, which
        // leaves the counter at -1.
        const std::string message = "Invalid output LUT '" + name + "' in PrepDebayer.";
        throw Result(QuorImageSdk::ResultCodeInvalidValue, message.c_str());
    }
    stageTable(store, table, std::vector<size_t>{table.size()}, hostAllocator);
    ++m_outputLutStoreCount;
}

void PrepDebayerConfig::storeXtcTables(LutStore<float>& curveStore, LutStore<short>& upperStore,
                                       LutStore<short>& lowerStore,
                                       QuorImageSdk::Platform::IMemoryAllocator* hostAllocator)
{
    if (m_xtcStoreCount != -1) {
        return;
    }
    // The tables are staged in order. If a later one throws, the counter stays -1 and all three
    // are staged again on the next call, with the earlier ones replacing their pending tables
    // through stageTable.
    stageTable(curveStore, xtcCurveTable(), std::vector<size_t>{kXtcCurveSize}, hostAllocator);
    // The correction tables are cubes with kXtcSteps per side, reordered by toTextureOrder before
    // staging.
    stageTable(upperStore, toTextureOrder(xtcUpperGreenCorrection()),
               std::vector<size_t>{kXtcSteps, kXtcSteps, kXtcSteps}, hostAllocator);
    stageTable(lowerStore, toTextureOrder(xtcLowerGreenCorrection()),
               std::vector<size_t>{kXtcSteps, kXtcSteps, kXtcSteps}, hostAllocator);
    ++m_xtcStoreCount;
}

std::string PrepDebayerConfig::outputLutParameter() const
{
    std::string name;
    if (getParameters()) {
        // A missing property leaves name empty, which callers treat as the cue to pick the default
        // output.
        getParameters()->getPropertyAs(prepDebayerKeyOutputLut(), name);
    }
    return name;
}

} // namespace QuorImageSdkTransforms::Common::PrepDebayer
