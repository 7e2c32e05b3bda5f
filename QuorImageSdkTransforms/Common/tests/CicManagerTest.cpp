/*
 * Checks the bridge that chooses and configures a camera image core from clip metadata: the camera
 * type derived from processing model, colorimetric data set and sensor name, the generation test,
 * the required-version gate, and init followed by frame updates and parameter-range queries. Each
 * test builds metadata XML with the TestSupport helpers, parses it with readMetadataXml and hands
 * the parsed element to CicManager. Refusals are caught by thrownFailure and compared as a code
 * and message pair, where an empty Failure means nothing was thrown. Calls that touch the core
 * come only after init, because updateFrameParameters and getParamRange refuse a manager that has
 * none.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CicTestMetadata.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/CicManager.h"
#include "TestClips.h"
#include "quor2Sdk/cicQuor2SDKImageCore.h"

namespace QuorImageSdkTransforms::Common {
namespace {

using namespace TestSupport;
using TestSupport::Failure;
using TestSupport::readMetadataXml;
using TestSupport::thrownFailure;
using TestSupport::xmlProperty;

// The two descriptor tags used as the clip element's name; the uncompressed one is the only row
// below that gets a camera type without any colorimetric data set.
const std::string kQuorRaw = "quorRawPictureTrackDescriptor";
const std::string kUncompressed = "uncompressedPictureTrackDescriptor";

// Reads one numeric parameter from the manager's current core and fails the test, naming the id,
// if getParam returns nonzero; the -1.0 start makes an unwritten value visible. It dereferences
// getCameraImageCore without a check, so it is only called after a successful init.
double coreParam(const CicManager& manager, unsigned id)
{
    double value = -1.0;
    EXPECT_EQ(manager.getCameraImageCore()->getParam(id, value), 0) << id;
    return value;
}

TEST(CicManager, CameraTypeFollowsModelDataSetAndSensor)
{
    struct Case {
        std::string tag;
        const char* model;
        const char* identifier; // null: absent
        const char* sensor;     // null: absent
        int cameraType;         // used when failure is empty
        Failure failure;
    };
    // The rows pin the lookup rules: Gen2 maps each accepted data set name to its own type and
    // refuses 'P3M3' and 'P4M1-MXND'; Gen3 gives 10 for 'P4M1-MXND' and for 'cameraSpecific'
    // unless the sensor is 'PIRL III P3W' (11), refuses other sensors such as 'PIRL III P2W', and
    // refuses 'P3W'. A quorRaw descriptor without a data set is refused with code 6, an
    // uncompressed one without it gives 10, and a missing model is a property error with code 1.
    const Case cases[] = {
        {kQuorRaw, "ImageProcessingGen2", "P3M2", nullptr, 2, {}},
        {kQuorRaw, "ImageProcessingGen2", "P3M2-MXND", nullptr, 2, {}},
        {kQuorRaw, "ImageProcessingGen2", "P3M3-MXND", nullptr, 5, {}},
        {kQuorRaw, "ImageProcessingGen2", "P2W", nullptr, 8, {}},
        {kQuorRaw, "ImageProcessingGen2", "P2W-MXND", nullptr, 9, {}},
        {kQuorRaw, "ImageProcessingGen2", "P3W", nullptr, 3, {}},
        {kQuorRaw, "ImageProcessingGen1", "P4M1", "PIRL III", 6, {}},
        {kQuorRaw,
         "ImageProcessingGen2",
         "P3M3",
         nullptr,
         0,
         {7, "Invalid colorimetric dataset 'P3M3' for for ProcessingModel Gen2."}},
        {kQuorRaw,
         "ImageProcessingGen2",
         "P4M1-MXND",
         nullptr,
         0,
         {7, "Invalid colorimetric dataset 'P4M1-MXND' for for ProcessingModel Gen2."}},
        {kQuorRaw, "ImageProcessingGen3", "P4M1-MXND", nullptr, 10, {}},
        {kQuorRaw, "ImageProcessingGen3", "cameraSpecific", nullptr, 10, {}},
        {kQuorRaw, "ImageProcessingGen3", "cameraSpecific", "PIRL III P3W", 11, {}},
        {kQuorRaw, "ImageProcessingGen3", "cameraSpecific", "PIRL IV 4:3", 10, {}},
        {kQuorRaw,
         "ImageProcessingGen3",
         "cameraSpecific",
         "PIRL III P2W",
         0,
         {7, "Invalid sensor name 'PIRL III P2W' for ProcessingModel Gen3 with camera specific colorimetric dataset."}},
        {kQuorRaw,
         "ImageProcessingGen3",
         "P3W",
         "PIRL III P3W",
         0,
         {7, "Invalid colorimetric dataset 'P3W' for ProcessingModel Gen3."}},
        {kQuorRaw,
         "ImageProcessingGen3",
         nullptr,
         nullptr,
         0,
         {6, "QuorRawPictureTrackDescriptor must have colorimetric dataset present."}},
        {kUncompressed, "ImageProcessingGen2", nullptr, nullptr, 10, {}},
        {kQuorRaw,
         nullptr,
         "P3W",
         nullptr,
         0,
         {1, "Element 'quorRawPictureTrackDescriptor' doesn't have 'imageProcessingModel' property value set."}},
    };
    // Properties are appended in model, identifier, sensor order, each only when the row gives it;
    // element wraps them in the row's tag before parsing.
    for (const Case& c : cases) {
        std::string body;
        if (c.model) {
            body += xmlProperty("imageProcessingModel", c.model);
        }
        if (c.identifier) {
            body += xmlProperty("colorimetricDataSetIdentifier", c.identifier);
        }
        if (c.sensor) {
            body += xmlProperty("sensorName", c.sensor);
        }
        const auto clip = readMetadataXml(element(c.tag, body));
        // An optional rather than an int: if a row meant to succeed throws, the value stays empty
        // and the comparison below fails instead of matching a default.
        std::optional<int> cameraType;
        // The assignment happens inside the thrownFailure lambda so that a throw is turned into a
        // Failure; the streamed tag and body identify the failing row.
        EXPECT_EQ(thrownFailure([&] { cameraType = CicManager::cameraTypeFromMetadata(*clip); }), c.failure)
            << c.tag << " " << body;
        if (c.failure == Failure{}) {
            EXPECT_EQ(cameraType, c.cameraType) << body;
        }
    }
}

// Only ImageProcessingGen3 counts as third generation, and Gen1 and Gen2 both give false; a model
// outside the three known names, here one missing its number, is refused with code 7 rather than
// read as false.
TEST(CicManager, ProcessingModelDecidesTheGeneration)
{
    const std::pair<const char*, bool> models[] = {
        {"ImageProcessingGen1", false}, {"ImageProcessingGen2", false}, {"ImageProcessingGen3", true}};
    for (const auto& [model, gen3] : models) {
        EXPECT_EQ(CicManager::isImageProcessingGen3(
                      *readMetadataXml(element(kQuorRaw, xmlProperty("imageProcessingModel", model)))),
                  gen3);
    }
    const auto unknown = readMetadataXml(element(kQuorRaw, xmlProperty("imageProcessingModel", "ImageProcessingGen")));
    EXPECT_EQ(thrownFailure([&] { CicManager::isImageProcessingGen3(*unknown); }),
              (Failure{7, "Unknown processing model ImageProcessingGen"}));
}

// Only major and minor decide: 5.4.99 and 4.9.9 pass while 5.5.0 and 6.0.0 are refused with code
// 10, whose message names the SDK's own version 9.0.1; text with no numbers is a parse failure
// with code 6.
TEST(CicManager, RequiredImageProcessingVersionGatesInit)
{
    const std::string tooNew = "The used SDK version 9.0.1 does not support processing the input data. Please update "
                               "to a more recent QUOR Image SDK version!";
    const std::pair<const char*, Failure> cases[] = {
        {"5.4.1", {}},
        {"5.4.99", {}},
        {"4.9.9", {}},
        {"5.5.0", {10, tooNew}},
        {"6.0.0", {10, tooNew}},
        {"five",
         {6, "Invalid value for 'minimumRequiredImageProcessingVersion': Could not parse major or minor "
             "version number from string 'five'."}},
    };
    for (const auto& [version, failure] : cases) {
        const auto clip = readMetadataXml(gen2Clip(xmlProperty("minimumRequiredImageProcessingVersion", version)));
        CicManager manager;
        EXPECT_EQ(thrownFailure([&] { manager.init(*clip, false); }), failure) << version;
        // A core must exist exactly when init succeeded, so a refused version leaves no core
        // behind, which shows the version check runs before the core is built.
        EXPECT_EQ(manager.getCameraImageCore() != nullptr, failure == Failure{}) << "the gate comes first";
    }
}

// A default-constructed manager reports generation 2, and all three accessors return null rather
// than throwing when there is no core at all; the calls that need a core throw code 8 naming
// themselves.
TEST(CicManager, NeverInitialisedBridgeHasNoCore)
{
    CicManager manager;
    EXPECT_EQ(manager.getGeneration(), 2);
    EXPECT_EQ(manager.getCameraImageCore(), nullptr);
    EXPECT_EQ(manager.getQuor2SdkImageCore(), nullptr);
    EXPECT_EQ(manager.getQuor3SdkImageCore(), nullptr);
    const auto frameSet = readMetadataXml(frame("0", "800", "5600", "0"));
    EXPECT_EQ(thrownFailure([&] { manager.updateFrameParameters(*frameSet); }),
              (Failure{8, "CicManager::updateFrameParameters called before init."}));
    int32_t min = 0;
    int32_t max = 0;
    EXPECT_EQ(thrownFailure([&] { manager.getParamRange("exposureIndex", min, max); }),
              (Failure{8, "CicManager::getParamRange called before init."}));
}

// A clip with a textureGen1 element yields generation 0 and a Quor2 core that is both the camera
// core and the Quor2 view, already initialised; asking for the Quor3 view throws code 1.
TEST(CicManager, FirstGenerationClipGetsAQuor2CoreWithItsTexture)
{
    CicManager manager;
    manager.init(*readMetadataXml(gen2Clip("", textureGen1("3", "-1.5"))), false);
    EXPECT_EQ(manager.getGeneration(), 0);
    ASSERT_NE(manager.getQuor2SdkImageCore(), nullptr);
    EXPECT_EQ(manager.getQuor2SdkImageCore(), manager.getCameraImageCore());
    EXPECT_TRUE(manager.getCameraImageCore()->isInitialized());
    EXPECT_EQ(thrownFailure([&] { manager.getQuor3SdkImageCore(); }),
              (Failure{1, "The image core is not a Quor3SDKImageCore."}));
    // (5 + value) x 0.1 in single precision.
    EXPECT_EQ(coreParam(manager, 7002), static_cast<double>((5.0f + 3.0f) * 0.1f));
    // Worked through: 7002 holds (5 + 3) x 0.1 = 0.8 and 7003 holds (5 - 1.5) x 0.1 = 0.35, both
    // formed in float so the double comparison matches the core's rounding.
    EXPECT_EQ(coreParam(manager, 7003), static_cast<double>((5.0f - 1.5f) * 0.1f));

    // Without textureGen1 init is refused with code 6, and a textureGen1 that lacks imageDetail is
    // refused by the property reader with code 1.
    const std::pair<std::string, Failure> failures[] = {
        {gen2Clip("", ""), {6, "missing textureGen1Element in pre Zenta35 material"}},
        {gen2Clip("", element("textureGen1", xmlProperty("imageSharpness", "1"))),
         {1, "Element 'textureGen1' doesn't have 'imageDetail' property value set."}},
    };
    for (const auto& [document, failure] : failures) {
        CicManager failing;
        EXPECT_EQ(thrownFailure([&failing, &document = document] { failing.init(*readMetadataXml(document), false); }),
                  failure);
        // Unlike the version gate, these refusals come after the core was created, so a caller
        // cannot take a non-null core as proof that init completed.
        EXPECT_NE(failing.getCameraImageCore(), nullptr) << "the new core stays, configured up to the failure";
    }
}

TEST(CicManager, CoreThatFailedToConstructIsRefused)
{
    // Without a colorimetric data set an uncompressed clip has camera type 10, for which the
    // first-generation core has no system calibration.
    const auto clip = readMetadataXml(
        element(kUncompressed, xmlProperty("imageProcessingModel", "ImageProcessingGen2") + textureGen1("0", "0")));
    CicManager manager;
    EXPECT_EQ(thrownFailure([&] { manager.init(*clip, false); }),
              (Failure{1, "Quor2SDKImageCore construction failed."}));
}

// Frame values reach the core unchanged: the second, third and fourth frame arguments are read
// back from parameters 1001, 2001 and 2003.
TEST(CicManager, FrameParametersReachTheCore)
{
    CicManager manager;
    manager.init(*readMetadataXml(gen2Clip()), false);
    manager.updateFrameParameters(*readMetadataXml(frame("0", "1600", "4300", "-2.5")));
    EXPECT_EQ(coreParam(manager, 1001), 1600.0);
    EXPECT_EQ(coreParam(manager, 2001), 4300.0);
    EXPECT_EQ(coreParam(manager, 2003), -2.5);

    // Values the core rejects come back as code 1 naming the parameter and the core's own error
    // code 3; a capture set without colorTemperature fails in the property reader instead.
    const std::pair<std::string, Failure> failures[] = {
        {frame("0", "6400", "4300", "0"), {1, "setParam exposureIndex Camera image core error code: 3"}},
        {frame("0", "800", "12000", "0"), {1, "setParam CCT Camera image core error code: 3"}},
        {frame("0", "800", "5600", "17"), {1, "setParam zentaGrnMagTint Camera image core error code: 3"}},
        {element("quorRawFrameCaptureSet", xmlProperty("ndFilterIndex", "0") + xmlProperty("exposureIndex", "800")),
         {1, "Element 'quorRawFrameCaptureSet' doesn't have 'colorTemperature' property value set."}},
    };
    // The same manager is reused, so every refused update here follows the successful one above on
    // the same core.
    for (const auto& [document, failure] : failures) {
        EXPECT_EQ(thrownFailure(
                      [&manager, &document = document] { manager.updateFrameParameters(*readMetadataXml(document)); }),
                  failure);
    }
}

// getParamRange takes a structural metadata key, not a core parameter id, and gives the same
// bounds through its int32_t and float overloads; the key match is case-sensitive, so
// 'ExposureIndex' is refused with code 5.
TEST(CicManager, ParameterRangesByMetadataKey)
{
    CicManager manager;
    manager.init(*readMetadataXml(gen2Clip()), false);
    struct Case {
        const char* key;
        int32_t min;
        int32_t max;
    };
    const Case cases[] = {
        {"exposureIndex", 160, 3200}, {"colorTemperature", 2000, 11000}, {"whiteBalanceTint", -16, 16}};
    for (const Case& c : cases) {
        int32_t min = 0;
        int32_t max = 0;
        manager.getParamRange(c.key, min, max);
        EXPECT_EQ(min, c.min) << c.key;
        EXPECT_EQ(max, c.max) << c.key;
        float minF = 0.0f;
        float maxF = 0.0f;
        manager.getParamRange(c.key, minF, maxF);
        EXPECT_EQ(minF, static_cast<float>(c.min)) << c.key;
        EXPECT_EQ(maxF, static_cast<float>(c.max)) << c.key;
    }
    int32_t min = 0;
    int32_t max = 0;
    EXPECT_EQ(thrownFailure([&] { manager.getParamRange("ExposureIndex", min, max); }),
              (Failure{5, "Unknown Structural Metadata Key 'ExposureIndex' in CicManager::getParamRange"}));
}

// A true second argument to init asks for the Telu4 rendering; Gen3 material refuses it with code
// 8 before any core is created, so the accessor stays null.
TEST(CicManager, Telu4OverrideIsRefusedForThirdGenerationMaterial)
{
    const auto clip = readMetadataXml(element(kQuorRaw, xmlProperty("colorimetricDataSetIdentifier", "P4M1-MXND") +
                                                            xmlProperty("imageProcessingModel", "ImageProcessingGen3") +
                                                            element("textureGen2", "")));
    CicManager manager;
    EXPECT_EQ(thrownFailure([&] { manager.init(*clip, true); }),
              (Failure{8, "Rendering override to Telu4 is only possible for material with ImageProcessingModel 1 "
                          "or 2."}));
    EXPECT_EQ(manager.getCameraImageCore(), nullptr);
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
