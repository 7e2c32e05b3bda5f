/*
 * Builds the parts of a synthetic RAW clip: XML text for each metadata element is assembled with
 * property(), then parsed and checked against the schema by readXml(). The frame's mosaic is built
 * from the chart and packed as 12-bit samples. For a third-generation descriptor, a Quor3 image
 * core supplies the saved texture, and the embedded noise-reduction dataset is rescaled and
 * re-framed with a fresh header. whiteBalanceGains() needs a descriptor and frame already made by
 * makeDescriptor() and makeFrame(), and its gains feed makeMosaic(). Every failure leaves by
 * exception: a Result from the metadata calls, otherwise std::runtime_error or std::bad_alloc.
 */
#include "SyntheticClip.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetaElementValidation.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "QuorImageSdkTransforms/Common/CicManager.h"
#include "SyntheticChart.h"
#include "cicFilterSelection.h"
#include "datasets/cicDatasetHeader.h"
#include "datasets/cicEmbeddedDatasets.h"
#include "datasets/cicFilterbankDatabase.h"
#include "error/cicErrorCode.h"
#include "lutFunc/cicQLut.h"
#include "protos/sarn_dataset.pb.h"
#include "quor2Sdk/cicQuor2SDKImageCore.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <stdexcept>
#include <string>

namespace SyntheticClip {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

namespace {

// Added to every rounded linear value before QLut encoding, so a chart value of 0 is stored as the
// code of 256.
constexpr int kBlackLevel = 256;
// The node whose gains are read, used for both core generations.
constexpr unsigned kWhiteBalanceNode = 2;
// Stored as a code directly, bypassing qlutEncode; 4095 is the largest 12-bit value.
constexpr uint16_t kHotCode = 4095;

// The text goes in as is, so it must hold no markup; every caller here passes names, digits or
// hex.
std::string property(const std::string& name, const std::string& text)
{
    return "<" + name + ">" + text + "</" + name + ">";
}

// Two lowercase digits per byte, high nibble first: byte 0xA7 gives "a7", and a size of 0 gives an
// empty string.
std::string hexOf(const uint8_t* bytes, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * size);
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

// The texture of a third-generation core with the default filter banks of its dataset.
std::string textureGen2()
{
    using namespace camera_image_core;
    Quor3SDKImageCore core(10);
    if (!core.isInitialized()) {
        // Its filter banks are missing then, whose use would throw the library's own signal.
        throw std::runtime_error("the image core could not be made");
    }
    const FilterbankDatabase& banks = core.getDatasetHandler().getFilterbankDatabase();
    // Each setter's result is kept so it can be checked together with the save below.
    const int codes[] = {
        core.setFilterbankIDTextureLuma(banks.getDefaultFilterbankId(FilterEffectTexture, ColorSpaceChannelLuma)),
        core.setFilterbankIDTextureChroma(banks.getDefaultFilterbankId(FilterEffectTexture, ColorSpaceChannelChroma)),
        core.setFilterbankIDSmoothLuma(banks.getDefaultFilterbankId(FilterEffectSmooth, ColorSpaceChannelLuma)),
        core.setFilterbankIDSmoothChroma(banks.getDefaultFilterbankId(FilterEffectSmooth, ColorSpaceChannelChroma)),
    };
    // size goes in as the 1 MiB capacity, and its value after the save is the count of bytes
    // encoded below.
    std::vector<uint8_t> buffer(1 << 20);
    size_t size = buffer.size();
    const int saved = core.saveTexture(buffer.data(), size, false);
    // True when the save or any of the four setters returned the given code.
    const auto failed = [saved, &codes](int code) {
        return saved == code || std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
    };
    // Checked before the general failure test, so a shortage surfaces as std::bad_alloc rather
    // than std::runtime_error.
    if (failed(ErrorCodeOutOfMemory)) {
        // The shortage it is, which the program names as one.
        throw std::bad_alloc();
    }
    if (saved != 0 || std::any_of(std::begin(codes), std::end(codes), [](int code) { return code != 0; })) {
        throw std::runtime_error("the image core could not write its texture");
    }
    return "<textureGen2>" + property("temporalProcessingApplied", "false") +
           property("textureData", hexOf(buffer.data(), size)) + "</textureGen2>";
}

// The noise-reduction dataset of the clip's sensor, with the noise of each code value in code values:
// the library's default holds it as a fraction of the code range, and Denoise takes it to the nearest
// quarter code, which leaves nothing of so small a fraction, so that Denoise would change no sample.
std::string sarnDatasetInCodeValues()
{
    using camera_image_core::DatasetHeader;
    const std::span<const uint8_t> embedded = camera_image_core::embeddedSarnDataset1();
    DatasetHeader header;
    // The header sits at the start of the embedded bytes, and the protobuf payload follows
    // DatasetHeader::kSize bytes later.
    header.parse(embedded.data());
    datasets_protobuf::SarnDataset dataset;
    if (!dataset.ParseFromArray(embedded.data() + DatasetHeader::kSize, static_cast<int>(header.getPayloadSize()))) {
        throw std::runtime_error("the image core's noise-reduction dataset could not be read");
    }
    // Each entry is multiplied by the LUT's entry count: with 4096 entries, 0.0005 becomes 2.048.
    const double codes = dataset.full_noise_lut_size();
    for (int code = 0; code < dataset.full_noise_lut_size(); ++code) {
        dataset.set_full_noise_lut(code, dataset.full_noise_lut(code) * codes);
    }
    const std::string payload = dataset.SerializeAsString();
    // The rescaled payload can differ in length and content, so both the header's size and its
    // zlib CRC-32 (seeded with 0) are recomputed.
    header.setPayloadSize(static_cast<uint32_t>(payload.size()));
    header.setCrc(static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size()))));
    // Header bytes, then the payload, all hex-encoded as one string.
    std::vector<uint8_t> container = header.serialise();
    container.insert(container.end(), payload.begin(), payload.end());
    return hexOf(container.data(), container.size());
}

// Fixed values only; unlike textureGen2, no image core is involved.
std::string textureGen1()
{
    return "<textureGen1>" + property("temporalProcessingApplied", "false") + property("noiseReductionMode", "SARN-1") +
           property("imageSharpness", "0") + property("imageDetail", "0") + "</textureGen1>";
}

// Parsing happens before schema validation; a failing Result from either step is itself thrown.
SharedPtr<IMetaElement> readXml(const std::string& document)
{
    SharedPtr<IMetaElement> tree;
    const Result read = QuorImageSdk::Metadata::metaElementFromXml(document.c_str(), document.size(), tree);
    if (!read.isSuccess()) {
        throw read;
    }
    const Result valid = QuorImageSdk::Metadata::validateMetaElementBySchema(*tree);
    if (!valid.isSuccess()) {
        throw valid;
    }
    return tree;
}

// Eight 12-bit samples into the 12 bytes of a packed group: read most significant bit first,
// word after little-endian word, the group holds samples 1, 0, 3, 2, 5, 4, 7, 6.
void packGroup(const uint16_t* s, uint8_t* bytes)
{
    const uint32_t words[3] = {
        (uint32_t{s[1]} << 20) | (uint32_t{s[0]} << 8) | (uint32_t{s[3]} >> 4),
        ((uint32_t{s[3]} & 0xF) << 28) | (uint32_t{s[2]} << 16) | (uint32_t{s[5]} << 4) | (uint32_t{s[4]} >> 8),
        ((uint32_t{s[4]} & 0xFF) << 24) | (uint32_t{s[7]} << 12) | uint32_t{s[6]},
    };
    for (int w = 0; w < 3; ++w) {
        for (int b = 0; b < 4; ++b) {
            // Each word goes out low byte first. For example, eight samples of 0xFFF give twelve
            // bytes of 0xFF.
            bytes[4 * w + b] = static_cast<uint8_t>(words[w] >> (8 * b));
        }
    }
}

} // namespace

SharedPtr<IMetaElement> makeDescriptor(const ClipGeometry& clip, bool gen3)
{
    // Sampled size equals stored size at offset 0, and the display window sits kMarginX, kMarginY
    // inside it. With the defaults, 208 x 136 stored holds 160 x 96 shown.
    const std::string members =
        property("pictureEssenceCoding", "QUORRAW Picture Coding 12bit") + property("colorFilterArrayLayout", "rggb") +
        property("storedWidth", std::to_string(clip.storedWidth())) +
        property("storedHeight", std::to_string(clip.storedHeight())) +
        property("sampledWidth", std::to_string(clip.storedWidth())) +
        property("sampledHeight", std::to_string(clip.storedHeight())) + property("sampledXOffset", "0") +
        property("sampledYOffset", "0") + property("displayWidth", std::to_string(clip.displayWidth)) +
        property("displayHeight", std::to_string(clip.displayHeight)) +
        property("displayXOffset", std::to_string(kMarginX)) + property("displayYOffset", std::to_string(kMarginY)) +
        property("clipStartFrameNumber", "0") + property("sensorName", gen3 ? "PIRL IV 4:3" : "PIRL III P3W") +
        property("colorimetricDataSetIdentifier", gen3 ? "P4M1-MXND" : "P3W") +
        property("imageProcessingModel", gen3 ? "ImageProcessingGen3" : "ImageProcessingGen2") +
        (gen3 ? textureGen2() + property("imageProcessingModelParametersDataArray", sarnDatasetInCodeValues())
              : textureGen1()) +
        "<colorSpace>" + property("primaries", gen3 ? "RUGA4" : "RUGA3") + property("whitePoint", "D65") +
        property("transferCurve", gen3 ? "Telu4" : "Telu3") + "</colorSpace>";
    // Wrapped in its root element and validated, so a malformed member throws here.
    return readXml("<quorRawPictureTrackDescriptor>" + members + "</quorRawPictureTrackDescriptor>");
}

SharedPtr<IMetaElement> makeFrame(const ClipGeometry& clip)
{
    SharedPtr<IMetaElement> frame =
        readXml("<quorRawFrameCaptureSet>" + property("exposureIndex", "800") + property("ndFilterIndex", "0") +
                property("colorTemperature", "5600") + property("whiteBalanceTint", "0") + "</quorRawFrameCaptureSet>");
    // Set after parsing as a uint32_t; with the default geometry this is 208 * 3 / 2 = 312 bytes.
    frame->setPropertyAs("pitch", static_cast<uint32_t>(clip.rowBytes()));
    return frame;
}

SharedPtr<IMetaElement> makePixelMask()
{
    std::string pixels;
    // Chart coordinates are shifted by the margins into stored-frame coordinates, the same shift
    // makeMosaic uses when it writes kHotCode.
    for (const auto& [x, y] : SyntheticChart::kHotPixels) {
        pixels += "<pixelCoordinate>" + property("xPos", std::to_string(x + kMarginX)) +
                  property("yPos", std::to_string(y + kMarginY)) + "</pixelCoordinate>";
    }
    return readXml("<userPixelMask>" + pixels + "</userPixelMask>");
}

// The white-balance gains (red, green, blue) the image core applies to the frame.
std::array<double, 3> whiteBalanceGains(const IMetaElement& descriptor, const IMetaElement& frame)
{
    QuorImageSdkTransforms::Common::CicManager manager;
    // The core is built from the descriptor first, then given the frame's parameters, so the gains
    // read below follow the frame's colour temperature.
    manager.init(descriptor, false);
    manager.updateFrameParameters(frame);
    // A generation of 1 selects the Quor3 core's RgbGain; any other value reads the Quor2 core's
    // six-value array.
    if (manager.getGeneration() == 1) {
        camera_image_core::RgbGain gain;
        if (manager.getQuor3SdkImageCore()->getRgbGain(kWhiteBalanceNode, gain) != 0) {
            throw std::runtime_error("the image core has no white-balance gains");
        }
        return {gain.red, gain.green, gain.blue};
    }
    double gainOffset[6] = {};
    if (manager.getQuor2SdkImageCore()->getRgbGainOffset(kWhiteBalanceNode, gainOffset) != 0) {
        throw std::runtime_error("the image core has no white-balance gains");
    }
    // Only the first three of the six values are returned, as red, green and blue.
    return {gainOffset[0], gainOffset[1], gainOffset[2]};
}

std::vector<uint8_t> makeMosaic(const ClipGeometry& clip, const std::array<double, 3>& gains)
{
    const int width = clip.storedWidth();
    const int height = clip.storedHeight();
    // One 16-bit code per stored sample, row-major.
    std::vector<uint16_t> codes(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // rggb: red on even rows and columns, blue on odd ones, green elsewhere.
            const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
            // Margin samples take the nearest display edge's colour: stored x = 0 gives dx = 0,
            // and x = 207 gives 183, clamped to 159.
            const int dx = std::clamp(x - kMarginX, 0, clip.displayWidth - 1);
            const int dy = std::clamp(y - kMarginY, 0, clip.displayHeight - 1);
            // Once the core multiplies by the same gain, the chart value comes back.
            const double linear =
                SyntheticChart::chartColour(dx, dy, clip.displayWidth, clip.displayHeight)[channel] / gains[channel];
            // For example, linear 1000.4 rounds to 1000, plus 256 gives 1256; the result is capped
            // at 65535 before QLut encoding.
            const auto value = static_cast<uint32_t>(std::min(65535.0, std::lround(linear) + double{kBlackLevel}));
            codes[static_cast<size_t>(y) * width + x] = static_cast<uint16_t>(camera_image_core::qlutEncode(value));
        }
    }
    // Written after encoding, so these samples overwrite the chart's codes.
    for (const auto& [x, y] : SyntheticChart::kHotPixels) {
        codes[static_cast<size_t>(y + kMarginY) * width + x + kMarginX] = kHotCode;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(clip.rowBytes()) * height);
    for (int y = 0; y < height; ++y) {
        // Groups of 8 samples fill 12 bytes at byte x * 3 / 2, so the stored width must be a
        // multiple of 8 for each row to end on a whole group; the default 208 gives 26 groups.
        for (int x = 0; x < width; x += 8) {
            packGroup(&codes[static_cast<size_t>(y) * width + x],
                      &bytes[static_cast<size_t>(y) * clip.rowBytes() + x * 3 / 2]);
        }
    }
    return bytes;
}

} // namespace SyntheticClip
