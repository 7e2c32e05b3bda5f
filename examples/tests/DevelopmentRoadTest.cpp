// The loaded plug-in module develops the synthetic clips that make_synthetic_clip wrote (a CTest
// fixture): every stage of the road through the SDK's public interfaces, checked the way a
// person would look at the picture. This program links the SDK alone: the module carries the
// image-core library, which a process may hold only once.
#include "../SyntheticChart.h"
#include "../road/ClipFolder.h"
#include "../road/CudaSession.h"
#include "../road/DevelopmentRoad.h"
#include "../road/RoadParameters.h"
#include "../road/TransformStage.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "QuorImageSdk/tests/CapturingLogger.h"
#include "RawPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using Road::MetaElementPtr;
using Road::SamplePtr;
using RoadTest::floatAt;
using RoadTest::sampleAt;
namespace Ids = Road::TransformIds;

constexpr int kFrames = 3;

// The module's transforms in the order it registers them.
const char* const kModuleOrder[] = {
    Ids::kAfaScaler, Ids::kBufferConversion, Ids::kBufferScaler, Ids::kDebayer,      Ids::kDenoise,
    Ids::kImageInput, Ids::kLuMa3d,          Ids::kLuMaTaLu,     Ids::kPrepDebayer,  Ids::kUserDeadPixel,
    Ids::kQuorcoreReconstruction,
};

std::string text(const QuorImageSdk::Types::UUID& id)
{
    std::ostringstream out;
    out << id;
    return out.str();
}

// What a stage delivered for one frame: its output descriptor, the frame metadata and the bytes.
struct StageOutput {
    MetaElementPtr descriptor;
    MetaElementPtr frame;
    std::vector<uint8_t> bytes;
    uint32_t pitch = 0;
    int width() const { return static_cast<int>(descriptor->getRequiredPropertyAs<uint32_t>("storedWidth")); }
    int height() const { return static_cast<int>(descriptor->getRequiredPropertyAs<uint32_t>("storedHeight")); }
    int displayX() const { return descriptor->getRequiredPropertyAs<int32_t>("displayXOffset"); }
    int displayY() const { return descriptor->getRequiredPropertyAs<int32_t>("displayYOffset"); }
    std::string format() const { return descriptor->getRequiredPropertyAs<std::string>("pixelFormat"); }
};

StageOutput readOutput(Road::CudaSession& session, const Road::TransformStage& stage, const SamplePtr& sample)
{
    StageOutput output;
    output.descriptor = stage.output();
    output.frame = sample->getMetadata();
    output.pitch = output.frame->getRequiredPropertyAs<uint32_t>("pitch");
    output.bytes = session.download(*sample);
    return output;
}

// One clip's road, run once for all tests: the RAW stages on three identical frames, the float
// stages on the developed frame (or, while the road has no Debayer, on a float chart).
struct RoadRun {
    Road::Clip clip;
    std::map<std::string, std::vector<StageOutput>> outputs; // per stage name, per frame
    std::map<std::string, double> milliseconds;
};

class DevelopmentRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_logger = std::make_unique<TestSupport::CapturingLogger>();
        const Result loading =
            QuorImageSdk::initialize(nullptr, 0, SharedPtr<QuorImageSdk::ILogger>(s_logger.get()), QIS_PLUGIN_FOLDER);
        s_cuda = loading.isSuccess() &&
                 QuorImageSdk::getComputeDeviceManager().supportsPlatform(QuorImageSdk::Platform::cudaPlatformId());
        if (!s_cuda) {
            return;
        }
        s_runs["gen3"] = runRoad(QIS_CLIP_FOLDER "/gen3");
        s_runs["gen2"] = runRoad(QIS_CLIP_FOLDER "/gen2");
    }

    static void TearDownTestSuite()
    {
        s_runs.clear();
        QuorImageSdk::uninitialize();
        s_logger.reset();
    }

    void SetUp() override
    {
        if (!s_cuda) {
            GTEST_SKIP() << "the CUDA platform is not supported here (no device), so the module was refused";
        }
    }

    static const RoadRun& run(const std::string& generation) { return s_runs.at(generation); }

private:
    static RoadRun runRoad(const std::string& folder);

    static std::unique_ptr<TestSupport::CapturingLogger> s_logger;
    static bool s_cuda;
    static std::map<std::string, RoadRun> s_runs;
};

std::unique_ptr<TestSupport::CapturingLogger> DevelopmentRoadTest::s_logger;
bool DevelopmentRoadTest::s_cuda = false;
std::map<std::string, RoadRun> DevelopmentRoadTest::s_runs;

RoadRun DevelopmentRoadTest::runRoad(const std::string& folder)
{
    RoadRun result;
    try {
        result.clip = Road::readClip(folder);
        Road::CudaSession session;
        const Road::Clip& clip = result.clip;
        Road::DevelopmentRoad road(session, [&](int64_t position) {
            MetaElementPtr frame = clip.frame->clone(nullptr);
            return Road::makeSample(position, frame, session.upload(clip.raw));
        });
        road.add("ImageInput", Ids::kImageInput, clip.descriptor,
                 Road::imageInputParameters(Road::readInputRequirements()), 0);
        road.add("UserDeadPixel", Ids::kUserDeadPixel, Road::userDeadPixelParameters(*clip.pixelMask));
        road.add("Denoise", Ids::kDenoise, MetaElementPtr(), kFrames);
        road.add("PrepDebayer", Ids::kPrepDebayer, MetaElementPtr());
        for (int64_t position = 0; position < kFrames; ++position) {
            road.develop(position, [&](const Road::TransformStage& stage, const SamplePtr& output) {
                result.outputs[stage.name()].push_back(readOutput(session, stage, output));
            });
        }
        for (const auto& stage : road.stages()) {
            result.milliseconds[stage->name()] = stage->milliseconds();
        }
    } catch (const Result& failure) {
        ADD_FAILURE() << folder << ": " << failure;
    }
    return result;
}

TEST_F(DevelopmentRoadTest, TheModuleListsItsFactoriesInTheModuleOrder)
{
    const QuorImageSdk::Plugin::Host& host = QuorImageSdk::getHost();
    size_t next = 0;
    for (size_t i = 0; i < host.getTransformCount(); ++i) {
        const std::string id = text(host.getTransformId(i));
        while (next < std::size(kModuleOrder) && id != kModuleOrder[next]) {
            ++next;
        }
        ASSERT_LT(next, std::size(kModuleOrder)) << "listed out of order or unknown: " << id;
        ++next;
    }
    for (const char* id : {Ids::kImageInput, Ids::kUserDeadPixel, Ids::kDenoise, Ids::kPrepDebayer, Ids::kAfaScaler,
                           Ids::kBufferScaler, Ids::kLuMa3d, Ids::kBufferConversion}) {
        EXPECT_TRUE(Road::isRegistered(id)) << id;
    }
}

TEST_F(DevelopmentRoadTest, TheStagesAfterImageInputAskForItsOverscanAndAlignment)
{
    const Road::InputRequirements requirements = Road::readInputRequirements();
    EXPECT_EQ(requirements.widthAlignment, 8u);
    if (!Road::isRegistered(Ids::kDebayer)) {
        GTEST_SKIP() << "Debayer is not registered yet; AfaScaler alone asks for an overscan of "
                     << requirements.horizontalOverscan;
    }
    EXPECT_EQ(requirements.horizontalOverscan, 10u);
    EXPECT_EQ(requirements.verticalOverscan, 10u);
    EXPECT_EQ(requirements.heightAlignment, 2u);
}

TEST_F(DevelopmentRoadTest, ImageInputUnpacksTheMosaicAroundTheDisplayRectangle)
{
    for (const char* generation : {"gen3", "gen2"}) {
        const RoadRun& road = run(generation);
        ASSERT_EQ(road.outputs.count("ImageInput"), 1u) << generation;
        const StageOutput& out = road.outputs.at("ImageInput")[0];
        EXPECT_EQ(out.format(), "bayer/rggb/ushort");
        EXPECT_EQ(out.width() % 8, 0);
        EXPECT_EQ(out.descriptor->getRequiredPropertyAs<uint32_t>("displayWidth"), 160u);
        EXPECT_EQ(out.descriptor->getRequiredPropertyAs<uint32_t>("displayHeight"), 96u);
        EXPECT_EQ(out.descriptor->getRequiredPropertyAs<int32_t>("maxSampleValue"), 4095);
        EXPECT_GE(out.pitch, static_cast<uint32_t>(2 * out.width()));
        if (Road::isRegistered(Ids::kDebayer)) {
            // Display 160 x 96 at (24, 20) with an overscan of 10: columns 8 to 200, rows 10 to 126.
            EXPECT_EQ(out.width(), 192);
            EXPECT_EQ(out.height(), 116);
            EXPECT_EQ(out.displayX(), 16);
            EXPECT_EQ(out.displayY(), 10);
            EXPECT_EQ(out.descriptor->getRequiredPropertyAs<int32_t>("sampledXOffset"), -8);
            EXPECT_EQ(out.descriptor->getRequiredPropertyAs<int32_t>("sampledYOffset"), -10);
        }
        // Output (x, y) is stored sample (x - sampledXOffset, y - sampledYOffset).
        const int sx = out.descriptor->getRequiredPropertyAs<int32_t>("sampledXOffset");
        const int sy = out.descriptor->getRequiredPropertyAs<int32_t>("sampledYOffset");
        const uint32_t rowBytes = road.clip.frame->getRequiredPropertyAs<uint32_t>("pitch");
        int differences = 0;
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                differences +=
                    sampleAt(out.bytes, out.pitch, x, y) != RoadTest::packedSampleAt(road.clip.raw, rowBytes, x - sx, y - sy);
            }
        }
        EXPECT_EQ(differences, 0) << generation;
    }
}

TEST_F(DevelopmentRoadTest, UserDeadPixelLeavesNoTraceOfTheHotPixels)
{
    for (const char* generation : {"gen3", "gen2"}) {
        const RoadRun& road = run(generation);
        ASSERT_EQ(road.outputs.count("UserDeadPixel"), 1u) << generation;
        const StageOutput& before = road.outputs.at("ImageInput")[0];
        const StageOutput& after = road.outputs.at("UserDeadPixel")[0];
        EXPECT_EQ(after.format(), before.format());
        EXPECT_EQ(after.width(), before.width());
        std::vector<std::pair<int, int>> hot;
        for (const auto& [x, y] : SyntheticChart::kHotPixels) {
            // Display coordinates to output coordinates.
            hot.emplace_back(x + before.displayX(), y + before.displayY());
        }
        for (const auto& [x, y] : hot) {
            EXPECT_EQ(sampleAt(before.bytes, before.pitch, x, y), 4095) << generation;
            // The neighbours of the same colour span what the corrected sample may be.
            uint16_t low = 0xFFFF;
            uint16_t high = 0;
            for (const auto& [dx, dy] : {std::pair{-2, 0}, {2, 0}, {0, -2}, {0, 2}}) {
                low = std::min(low, sampleAt(before.bytes, before.pitch, x + dx, y + dy));
                high = std::max(high, sampleAt(before.bytes, before.pitch, x + dx, y + dy));
            }
            const uint16_t fixed = sampleAt(after.bytes, after.pitch, x, y);
            EXPECT_GE(fixed, low) << generation << " at " << x << ", " << y;
            EXPECT_LE(fixed, high) << generation << " at " << x << ", " << y;
        }
        int changed = 0;
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                const bool isHot = std::find(hot.begin(), hot.end(), std::pair{x, y}) != hot.end();
                changed += !isHot && sampleAt(before.bytes, before.pitch, x, y) != sampleAt(after.bytes, after.pitch, x, y);
            }
        }
        EXPECT_EQ(changed, 0) << generation;
    }
}

TEST_F(DevelopmentRoadTest, DenoiseGivesOnePictureForThreeIdenticalFrames)
{
    for (const char* generation : {"gen3", "gen2"}) {
        const RoadRun& road = run(generation);
        ASSERT_EQ(road.outputs.count("Denoise"), 1u) << generation;
        const std::vector<StageOutput>& frames = road.outputs.at("Denoise");
        ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
        EXPECT_EQ(frames[0].format(), "bayer/rggb/ushort");
        int differences = 0;
        for (int f = 1; f < kFrames; ++f) {
            for (int y = 0; y < frames[0].height(); ++y) {
                for (int x = 0; x < frames[0].width(); ++x) {
                    differences += sampleAt(frames[f].bytes, frames[f].pitch, x, y) !=
                                   sampleAt(frames[0].bytes, frames[0].pitch, x, y);
                }
            }
        }
        EXPECT_EQ(differences, 0) << generation;
    }
}

TEST_F(DevelopmentRoadTest, PrepDebayerBalancesTheGreyStepsToNeutral)
{
    for (const char* generation : {"gen3", "gen2"}) {
        const RoadRun& road = run(generation);
        ASSERT_EQ(road.outputs.count("PrepDebayer"), 1u) << generation;
        const StageOutput& out = road.outputs.at("PrepDebayer")[0];
        EXPECT_EQ(out.format(), "bayer/rggb/ushort");
        const double fullScale = out.descriptor->getRequiredPropertyAs<uint32_t>("maxSampleValue");
        int previous = -1;
        for (int step = 0; step < SyntheticChart::kGreySteps; ++step) {
            // An rggb quad at the centre of the step, on even output coordinates.
            const int x = (out.displayX() + SyntheticChart::bandCentre(step, 160, SyntheticChart::kGreySteps)) & ~1;
            const int y = (out.displayY() + 24) & ~1;
            const int red = sampleAt(out.bytes, out.pitch, x, y);
            const int green = sampleAt(out.bytes, out.pitch, x + 1, y);
            const int blue = sampleAt(out.bytes, out.pitch, x + 1, y + 1);
            EXPECT_LE(std::abs(red - green), 0.01 * fullScale) << generation << " step " << step;
            EXPECT_LE(std::abs(blue - green), 0.01 * fullScale) << generation << " step " << step;
            EXPECT_GE(green, previous) << generation << " step " << step;
            previous = green;
        }
    }
}

} // namespace
