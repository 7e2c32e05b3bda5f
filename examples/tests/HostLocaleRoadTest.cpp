// A host whose global C++ locale writes numbers as "1.234,5" makes the synthetic clip and develops
// the picture that the classic locale gives: the clip that make_synthetic_clip wrote in a process
// of its own (a CTest fixture) and the picture this program develops from it before it sets the
// locale.
#include "../road/ClipFolder.h"
#include "../road/CudaSession.h"
#include "../road/DevelopmentRoad.h"
#include "../road/RoadBuilder.h"
#include "../road/RoadParameters.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "QuorImageSdk/tests/CommaGlobalLocale.h"
#include "SyntheticClip.h"

#include <gtest/gtest.h>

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

// The picture that develop_clip writes of the clip, as the last stage delivers it: the rows of its
// 16-bit RGB samples, without the bytes that pad each row to its pitch, which no kernel writes.
std::vector<uint8_t> developedPicture(const Road::Clip& clip)
{
    Road::CudaSession session;
    Road::DevelopmentRoad road(session, [&](int64_t position) {
        return Road::makeSample(position, clip.frame->clone(nullptr), session.upload(clip.raw));
    });
    Road::addRawStages(road, clip, {});
    Road::PictureStageOptions picture;
    picture.curve = Road::viewingCurve;
    Road::addPictureStages(road, picture);
    const Road::SamplePtr developed = road.develop(0).back();
    const QuorImageSdk::Metadata::IMetaElement& output = *road.output();
    EXPECT_EQ(output.getRequiredPropertyAs<std::string>("pixelFormat"), "rgb/ushort/interleaved");
    const size_t rowBytes = 6 * size_t{output.getRequiredPropertyAs<uint32_t>("storedWidth")};
    const size_t height = output.getRequiredPropertyAs<uint32_t>("storedHeight");
    const size_t pitch = developed->getMetadata()->getRequiredPropertyAs<uint32_t>("pitch");
    const std::vector<uint8_t> buffer = session.download(*developed);
    if (height == 0 || rowBytes > pitch || (height - 1) * pitch + rowBytes > buffer.size()) {
        ADD_FAILURE() << "the buffer does not hold the picture's rows";
        return {};
    }
    std::vector<uint8_t> rows;
    for (size_t row = 0; row < height; ++row) {
        rows.insert(rows.end(), buffer.begin() + row * pitch, buffer.begin() + row * pitch + rowBytes);
    }
    return rows;
}

TEST(HostLocaleRoad, TheSyntheticClipAndThePictureAreThoseOfTheClassicLocale)
{
    const QuorImageSdk::Types::UUID cuda = QuorImageSdk::Platform::cudaPlatformId();
    ASSERT_TRUE(QuorImageSdk::initialize(&cuda, 1, {}, QIS_PLUGIN_FOLDER).isSuccess());
    if (!QuorImageSdk::getComputeDeviceManager().supportsPlatform(cuda)) {
        QuorImageSdk::uninitialize();
        GTEST_SKIP() << "the CUDA platform is not supported here (no device)";
    }
    const Road::Clip clip = Road::readClip(QIS_CLIP_FOLDER "/gen3");
    const std::vector<uint8_t> classicPicture = developedPicture(clip);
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
        EXPECT_TRUE(developedPicture(clip) == classicPicture) << "the developed picture differs";
    }
    QuorImageSdk::uninitialize();
}

} // namespace
