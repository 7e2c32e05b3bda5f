// A host whose global C++ locale writes numbers as "1.234,5" makes the synthetic clip and develops
// the picture that the classic locale gives: the clip that make_synthetic_clip wrote in a process
// of its own (a CTest fixture) and the picture this program develops from it before it sets the
// locale. A host that rounds otherwise than to nearest, set before or after the SDK's bring-up,
// develops the picture of round-to-nearest and keeps its rounding mode.
#include "../road/ClipFolder.h"
#include "../road/CudaSession.h"
#include "../road/DevelopmentRoad.h"
#include "../road/RoadBuilder.h"
#include "../road/RoadParameters.h"
#include "DevelopedPicture.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "QuorImageSdk/tests/CommaGlobalLocale.h"
#include "QuorImageSdk/tests/HostRoundingMode.h"
#include "SyntheticClip.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool writesAs(const QuorImageSdk::Metadata::IMetaElement& element, const std::string& path)
{
    const QuorImageSdk::Types::SdkString text = QuorImageSdk::Metadata::metaElementToXml(element, false);
    return std::string(text.data(), text.size()) == fileText(path);
}

// True when the CUDA platform can develop here; false (after uninitialize) when not.
bool initializeCuda()
{
    const QuorImageSdk::Types::UUID cuda = QuorImageSdk::Platform::cudaPlatformId();
    if (!QuorImageSdk::initialize(&cuda, 1, {}, QIS_PLUGIN_FOLDER).isSuccess()) {
        ADD_FAILURE() << "initialize failed";
        return false;
    }
    if (!QuorImageSdk::getComputeDeviceManager().supportsPlatform(cuda)) {
        QuorImageSdk::uninitialize();
        return false;
    }
    return true;
}

TEST(HostLocaleRoad, TheSyntheticClipAndThePictureAreThoseOfTheClassicLocale)
{
    if (!initializeCuda()) {
        GTEST_SKIP() << "the CUDA platform is not supported here (no device)";
    }
    const Road::Clip clip = Road::readClip(QIS_CLIP_FOLDER "/gen3");
    const std::vector<uint8_t> classicPicture = RoadTest::developedPicture(clip);
    ASSERT_FALSE(classicPicture.empty());
    {
        const TestSupport::CommaGlobalLocale host;
        const SyntheticClip::ClipGeometry geometry;
        const auto descriptor = SyntheticClip::makeDescriptor(geometry, true);
        const auto frame = SyntheticClip::makeFrame(geometry);
        EXPECT_TRUE(SyntheticClip::makeMosaic(geometry, SyntheticClip::whiteBalanceGains(*descriptor, *frame)) ==
                    clip.raw)
            << "the frame's bytes differ from make_synthetic_clip's";
        EXPECT_TRUE(writesAs(*descriptor, QIS_CLIP_FOLDER "/gen3/descriptor.xml"));
        EXPECT_TRUE(writesAs(*frame, QIS_CLIP_FOLDER "/gen3/frame.xml"));
        EXPECT_TRUE(RoadTest::developedPicture(clip) == classicPicture) << "the developed picture differs";
    }
    QuorImageSdk::uninitialize();
}

TEST(HostRoundingModeRoad, ThePictureIsThatOfRoundToNearestAndTheHostKeepsItsMode)
{
    if (!initializeCuda()) {
        GTEST_SKIP() << "the CUDA platform is not supported here (no device)";
    }
    const Road::Clip clip = Road::readClip(QIS_CLIP_FOLDER "/gen3");
    const std::vector<uint8_t> nearestPicture = RoadTest::developedPicture(clip);
    ASSERT_FALSE(nearestPicture.empty());
    for (const TestSupport::RoundingMode& m : TestSupport::kOtherRoundingModes) {
        const TestSupport::HostRoundingMode host(m.mode);
        EXPECT_TRUE(RoadTest::developedPicture(clip) == nearestPicture) << "the picture differs, rounding " << m.name;
        EXPECT_EQ(m.mode, std::fegetround()) << "rounding " << m.name;
    }
    QuorImageSdk::uninitialize();
    // Set before the bring-up, so that what the SDK and the module start then starts in it.
    for (const TestSupport::RoundingMode& m : TestSupport::kOtherRoundingModes) {
        const TestSupport::HostRoundingMode host(m.mode);
        ASSERT_TRUE(initializeCuda());
        EXPECT_TRUE(RoadTest::developedPicture(clip) == nearestPicture)
            << "the picture differs, rounding " << m.name << " from before initialize";
        QuorImageSdk::uninitialize();
        EXPECT_EQ(m.mode, std::fegetround()) << "rounding " << m.name << " from before initialize";
    }
}

} // namespace
