/*
 * Checks CicManager on its third-generation path: clips whose processing model is Gen3, and
 * earlier material rendered through the Quor3 core when init's second argument is true. Each test
 * parses a clip with readMetadataXml, calls init and then inspects the result through
 * getGeneration, the typed core accessors, getParamRange and raw core parameters. Refusals are
 * compared as Failure code and message pairs via thrownFailure, one fresh manager per case. The
 * last test reuses one manager for two inits to show that whether frame updates take white balance
 * is decided again by each init.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CicTestMetadata.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/CicManager.h"
#include "TestClips.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

namespace QuorImageSdkTransforms::Common {
namespace {

using namespace TestSupport;
using TestSupport::Failure;
using TestSupport::readMetadataXml;
using TestSupport::thrownFailure;
using TestSupport::xmlProperty;

// Reads a core parameter after init and fails the test, naming the id, if the core returns a
// nonzero code; -1.0 marks a value that was never written.
double coreParam(const CicManager& manager, unsigned id)
{
    double value = -1.0;
    EXPECT_EQ(manager.getCameraImageCore()->getParam(id, value), 0) << id;
    return value;
}

TEST(CicManagerThirdGeneration, Telu4OverrideRendersEarlierMaterialWithTheThirdGenerationCore)
{
    // No textureGen1: the override path reads nothing of the clip's texture.
    const auto clip = readMetadataXml(
        element("quorRawPictureTrackDescriptor", xmlProperty("colorimetricDataSetIdentifier", "P3W") +
                                                     xmlProperty("imageProcessingModel", "ImageProcessingGen2")));
    CicManager manager;
    manager.init(*clip, true);
    // With the override the generation is 1 although the clip's model is Gen2, and the core is a
    // Quor3 core; the Quor2 accessor then throws code 1 instead of returning null.
    EXPECT_EQ(manager.getGeneration(), 1);
    ASSERT_NE(dynamic_cast<camera_image_core::Quor3SDKImageCore*>(manager.getCameraImageCore()), nullptr);
    EXPECT_EQ(manager.getQuor3SdkImageCore(), manager.getCameraImageCore());
    EXPECT_EQ(thrownFailure([&] { manager.getQuor2SdkImageCore(); }),
              (Failure{1, "The image core is not a Quor2SDKImageCore."}));
    // The exposure limit of camera types up to 9: the core has the clip's own type 3.
    int32_t min = 0;
    int32_t max = 0;
    manager.getParamRange("exposureIndex", min, max);
    EXPECT_EQ(max, 3200);
    // The colour temperature range is 2000 to 11000 here as well, the same as the
    // second-generation core gives.
    manager.getParamRange("colorTemperature", min, max);
    EXPECT_EQ(min, 2000);
    EXPECT_EQ(max, 11000);
}

TEST(CicManagerThirdGeneration, ACoreThatFailedToConstructIsRefused)
{
    // Camera type 6 has no embedded colour-correction tables, so the third-generation core the
    // override gives it is not initialised.
    const auto clip = readMetadataXml(
        element("quorRawPictureTrackDescriptor", xmlProperty("colorimetricDataSetIdentifier", "P4M1") +
                                                     xmlProperty("imageProcessingModel", "ImageProcessingGen2")));
    CicManager manager;
    // The refusal names the core class with code 1, so a caller never receives a core that failed
    // to build.
    EXPECT_EQ(thrownFailure([&] { manager.init(*clip, true); }),
              (Failure{1, "Quor3SDKImageCore construction failed."}));
}

TEST(CicManagerThirdGeneration, ThirdGenerationClipIsConfiguredFromItsDescriptor)
{
    CicManager manager;
    // The P4M1-MXND descriptor gives camera type 10, whose exposure range reaches 6400 instead of
    // the 3200 of the lower types.
    manager.init(*readMetadataXml(gen3Clip(p4m1Mxnd())), false);
    EXPECT_EQ(manager.getGeneration(), 1);
    ASSERT_NE(dynamic_cast<camera_image_core::Quor3SDKImageCore*>(manager.getCameraImageCore()), nullptr);
    EXPECT_TRUE(manager.getCameraImageCore()->isInitialized());
    int32_t min = 0;
    int32_t max = 0;
    manager.getParamRange("exposureIndex", min, max);
    EXPECT_EQ(max, 6400) << "camera type 10";

    // Frame values reach the Quor3 core as they do the Quor2 one: 1280, 4300 and 1.5 come back
    // from 1001, 2001 and 2003.
    manager.updateFrameParameters(*readMetadataXml(frame("0", "1280", "4300", "1.5")));
    EXPECT_EQ(coreParam(manager, 1001), 1280.0);
    EXPECT_EQ(coreParam(manager, 2001), 4300.0);
    EXPECT_EQ(coreParam(manager, 2003), 1.5);
}

// Each descriptor defect has its own refusal: no textureGen2 element, a unit calibration blob the
// core cannot parse, a P3W sensor descriptor without the TBCC properties, more than 10 TBCC data
// sets, and texture data the core cannot load; the last row shows an uncompressed descriptor needs
// none of the TBCC properties.
TEST(CicManagerThirdGeneration, DescriptorProblemsAreRefused)
{
    const std::string tbccRequired =
        "For rendering this footage, 'tbccForwardFilterMap' and 'tbccForwardDataSets' must be set.";
    // Eleven space-separated blobs, one more than the 10 sets the manager accepts.
    std::string elevenDataSets;
    for (int i = 0; i < 11; ++i) {
        elevenDataSets += (i ? " " : "") + blobHex(8);
    }
    const std::pair<std::string, Failure> cases[] = {
        {element("quorRawPictureTrackDescriptor",
                 xmlProperty("imageProcessingModel", "ImageProcessingGen3") + p4m1Mxnd()),
         {6, "missing textureGen2Element in gen3 material"}},
        {gen3Clip(p4m1Mxnd(xmlProperty("unitCalibrationData", "7b"))),
         {1, "getUcalRecordFromBlob failed. Camera image core error code: 6"}},
        {gen3Clip(pirl3P3W()), {6, tbccRequired}},
        {gen3Clip(
             pirl3P3W(xmlProperty("tbccForwardFilterMap", "0") + xmlProperty("tbccForwardDataSets", elevenDataSets))),
         {6, "Too many TBCC data sets, max. supported are 10 sets."}},
        // A texture blob the core cannot read (no texture file's magic word, or shorter than a
        // texture file's header) fails the core's load.
        {element("quorRawPictureTrackDescriptor",
                 xmlProperty("imageProcessingModel", "ImageProcessingGen3") + p4m1Mxnd() +
                     element("textureGen2", xmlProperty("temporalProcessingApplied", "false") +
                                                xmlProperty("textureData", blobHex(4096)))),
         {1, "loadTexture Camera image core error code: 8"}},
        {element("quorRawPictureTrackDescriptor",
                 xmlProperty("imageProcessingModel", "ImageProcessingGen3") + p4m1Mxnd() +
                     element("textureGen2", xmlProperty("temporalProcessingApplied", "false") +
                                                xmlProperty("textureData", "32515854"))),
         {1, "loadTexture Camera image core error code: 3"}},
        // Uncompressed pictures need no tables of their own.
        {gen3Clip(pirl3P3W(), "uncompressedPictureTrackDescriptor"), {}},
    };
    // A fresh manager per row, so one row's partly built core cannot affect the next; the first
    // 300 characters of the document identify the row.
    for (const auto& [document, failure] : cases) {
        CicManager manager;
        EXPECT_EQ(thrownFailure([&manager, &document = document] { manager.init(*readMetadataXml(document), false); }),
                  failure)
            << document.substr(0, 300);
    }
}

// With colorFilterArrayLayout 'none' the clip is monochrome: a frame update still sets 1001 but
// leaves 2001 and 2003 at the values init gave them.
TEST(CicManagerThirdGeneration, MonochromeClipTakesNoWhiteBalance)
{
    CicManager manager;
    manager.init(*readMetadataXml(gen3Clip(p4m1Mxnd(xmlProperty("colorFilterArrayLayout", "none")))), false);
    const double temperature = coreParam(manager, 2001);
    const double tint = coreParam(manager, 2003);
    manager.updateFrameParameters(*readMetadataXml(frame("0", "1280", "4300", "1.5")));
    EXPECT_EQ(coreParam(manager, 1001), 1280.0);
    EXPECT_EQ(coreParam(manager, 2001), temperature);
    EXPECT_EQ(coreParam(manager, 2003), tint);

    // A colour clip on the same bridge takes it again.
    manager.init(*readMetadataXml(gen3Clip(p4m1Mxnd(xmlProperty("colorFilterArrayLayout", "grbg")))), false);
    manager.updateFrameParameters(*readMetadataXml(frame("0", "1280", "4300", "1.5")));
    EXPECT_EQ(coreParam(manager, 2001), 4300.0);
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
