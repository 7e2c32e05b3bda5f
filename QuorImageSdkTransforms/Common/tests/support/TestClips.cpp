/*
 * Builds metadata XML text for clips, textures and frame capture sets. element and xmlProperty are
 * the building blocks, and the clip helpers join member strings in a fixed order before wrapping
 * them in a descriptor tag. textureGen2 gets real texture bytes from an image core once and caches
 * the hex-encoded element for every later call.
 */
#include "TestClips.h"

#include "CicTestMetadata.h"
#include "cicFilterSelection.h"
#include "datasets/cicFilterbankDatabase.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace TestSupport {

// The body is inserted unchanged, so it can be markup already built by element or xmlProperty.
std::string element(const std::string& tag, const std::string& body)
{
    return "<" + tag + ">" + body + "</" + tag + ">";
}

// Each byte becomes two digits, high nibble first, so the byte 0x3A gives "3a". The cast to
// uint8_t keeps bytes above 0x7F from indexing with a negative value.
std::string hexOf(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<uint8_t>(byte);
        text += kDigits[value >> 4];
        text += kDigits[value & 0xF];
    }
    return text;
}

std::string textureGen1(const std::string& sharpness, const std::string& detail)
{
    return element("textureGen1", xmlProperty("imageSharpness", sharpness) + xmlProperty("imageDetail", detail));
}

// Members are written in this order: data set, model, the caller's extra members, and then the
// texture.
std::string gen2Clip(const std::string& extra, const std::string& texture)
{
    return element("quorRawPictureTrackDescriptor", xmlProperty("colorimetricDataSetIdentifier", "P3W") +
                                                        xmlProperty("imageProcessingModel", "ImageProcessingGen2") +
                                                        extra + texture);
}

// The lambda runs once, the first time the function is called, and its result is reused
// afterwards. EXPECT_EQ records a failure in the test that is running but does not stop the
// function, so a failed setup is still cached.
const std::string& textureGen2()
{
    static const std::string texture = [] {
        using namespace camera_image_core;
        // A third-generation core with camera type 10 is set to the default texture and smooth
        // filter banks for luma and chroma before its texture is saved.
        Quor3SDKImageCore core(10);
        const FilterbankDatabase& banks = core.getDatasetHandler().getFilterbankDatabase();
        EXPECT_EQ(
            core.setFilterbankIDTextureLuma(banks.getDefaultFilterbankId(FilterEffectTexture, ColorSpaceChannelLuma)),
            0);
        EXPECT_EQ(core.setFilterbankIDTextureChroma(
                      banks.getDefaultFilterbankId(FilterEffectTexture, ColorSpaceChannelChroma)),
                  0);
        EXPECT_EQ(
            core.setFilterbankIDSmoothLuma(banks.getDefaultFilterbankId(FilterEffectSmooth, ColorSpaceChannelLuma)), 0);
        EXPECT_EQ(
            core.setFilterbankIDSmoothChroma(banks.getDefaultFilterbankId(FilterEffectSmooth, ColorSpaceChannelChroma)),
            0);
        // The buffer holds 1 MiB. size goes in as the capacity and comes back as the number of
        // bytes written, and only those bytes are hex-encoded.
        std::vector<uint8_t> buffer(1 << 20);
        size_t size = buffer.size();
        EXPECT_EQ(core.saveTexture(buffer.data(), size, false), 0);
        return element("textureGen2",
                       xmlProperty("textureData", hexOf(std::string(buffer.begin(), buffer.begin() + size))));
    }();
    return texture;
}

// The caller's members go between the model and the texture.
std::string gen3Clip(const std::string& members, const std::string& tag)
{
    return element(tag, xmlProperty("imageProcessingModel", "ImageProcessingGen3") + members + textureGen2());
}

std::string p4m1Mxnd(const std::string& extra)
{
    return xmlProperty("colorimetricDataSetIdentifier", "P4M1-MXND") + extra;
}

std::string pirl3P3W(const std::string& extra)
{
    return xmlProperty("colorimetricDataSetIdentifier", "cameraSpecific") + xmlProperty("sensorName", "PIRL III P3W") +
           extra;
}

// The properties are written in the order exposure index, ND filter, temperature and tint, which
// differs from the parameter order.
std::string frame(const std::string& ndFilter, const std::string& exposureIndex, const std::string& temperature,
                  const std::string& tint)
{
    return element("quorRawFrameCaptureSet",
                   xmlProperty("exposureIndex", exposureIndex) + xmlProperty("ndFilterIndex", ndFilter) +
                       xmlProperty("colorTemperature", temperature) + xmlProperty("whiteBalanceTint", tint));
}

} // namespace TestSupport
