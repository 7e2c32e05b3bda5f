// The loaded plug-in module develops the synthetic clips that make_synthetic_clip wrote (a CTest
// fixture): every stage of the road through the SDK's public interfaces, checked the way a
// person would look at the picture. This program links the SDK alone: the module carries the
// image-core library, which a process may hold only once.
#include "../road/DevelopmentRoad.h"
#include "../SyntheticChart.h"
#include "../road/ClipFolder.h"
#include "../road/CudaSession.h"
#include "../road/RoadBuilder.h"
#include "../road/RoadParameters.h"
#include "../road/TransformStage.h"
#include "MovingRoad.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "QuorImageSdk/tests/CapturingLogger.h"
#include "RawPictures.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using Road::MetaElementPtr;
using Road::SamplePtr;
using RoadTest::floatAt;
using RoadTest::MovingRoad;
using RoadTest::noisyRaw;
using RoadTest::sampleAt;
namespace Ids = Road::TransformIds;

constexpr int kFrames = 3;
constexpr int kDisplayWidth = 160;
constexpr int kDisplayHeight = 96;
constexpr int kOutputWidth = 72;
constexpr int kOutputHeight = 43;

// The module's transforms in the order it registers them.
const char* const kModuleOrder[] = {
    Ids::kAfaScaler,
    Ids::kBufferConversion,
    Ids::kBufferScaler,
    Ids::kDebayer,
    Ids::kDenoise,
    Ids::kImageInput,
    Ids::kLuMa3d,
    Ids::kLuMaTaLu,
    Ids::kPrepDebayer,
    Ids::kUserDeadPixel,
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

// Identity LUTs and cube (LuMa3d must hand its input on unchanged) and a small output.
Road::PictureStageOptions pictureOptions()
{
    Road::PictureStageOptions picture;
    picture.outputWidth = kOutputWidth;
    picture.outputHeight = kOutputHeight;
    picture.cubePoints = 17;
    return picture;
}

// One clip's road, run once per test program: three frames through every stage, the later ones
// with a moving band (the picture stages see what Denoise made of each).
struct RoadRun {
    Road::Clip clip;
    std::map<std::string, std::vector<StageOutput>> outputs; // per stage name, per frame
    // Why the road stopped; empty when every stage ran.
    std::string failure;
};

// The rows of 16-bit RGB pixels of the last stage's output, without what pads each row.
std::vector<uint8_t> pictureOf(const StageOutput& out)
{
    return RoadTest::pictureRows(out.bytes, out.pitch, 6 * size_t(out.width()), out.height());
}

class DevelopmentRoadTest : public ::testing::Test {
public:
    // Once per test program, before the first case (see RoadEnvironment): brings the SDK up with
    // the module and runs both clips' roads.
    static void setUpProgram()
    {
        s_logger = std::make_unique<TestSupport::CapturingLogger>();
        const QuorImageSdk::Types::UUID platforms[] = {QuorImageSdk::Platform::cudaPlatformId()};
        const Result loading =
            QuorImageSdk::initialize(platforms, 1, SharedPtr<QuorImageSdk::ILogger>(s_logger.get()), QIS_PLUGIN_FOLDER);
        s_loading = loading.isSuccess() ? std::string("loaded") : loading.getMessage();
        s_cuda = QuorImageSdk::getComputeDeviceManager().supportsPlatform(QuorImageSdk::Platform::cudaPlatformId());
        if (!s_cuda) {
            return;
        }
        s_runs["gen3"] = runRoad(QIS_CLIP_FOLDER "/gen3");
        s_runs["gen2"] = runRoad(QIS_CLIP_FOLDER "/gen2");
    }

    static void tearDownProgram()
    {
        s_runs.clear();
        QuorImageSdk::uninitialize();
        s_logger.reset();
    }

protected:
    void SetUp() override
    {
        if (!s_cuda) {
            GTEST_SKIP() << "the CUDA platform is not supported here (no device), so the module was refused ("
                         << s_loading << ")";
        }
    }

    // The run of a clip; the test fails when its road stopped.
    static const RoadRun& run(const std::string& generation)
    {
        const RoadRun& road = s_runs.at(generation);
        EXPECT_EQ(road.failure, "");
        return road;
    }

private:
    static RoadRun runRoad(const std::string& folder);

    static std::unique_ptr<TestSupport::CapturingLogger> s_logger;
    static bool s_cuda;
    static std::string s_loading;
    static std::map<std::string, RoadRun> s_runs;
};

std::unique_ptr<TestSupport::CapturingLogger> DevelopmentRoadTest::s_logger;
bool DevelopmentRoadTest::s_cuda = false;
std::string DevelopmentRoadTest::s_loading;
std::map<std::string, RoadRun> DevelopmentRoadTest::s_runs;

// Both test suites read the same two roads, so the program, not each suite, runs them; ctest runs
// the program as one test (see CMakeLists.txt).
class RoadEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { DevelopmentRoadTest::setUpProgram(); }
    void TearDown() override { DevelopmentRoadTest::tearDownProgram(); }
};

[[maybe_unused]] ::testing::Environment* const g_roadEnvironment =
    ::testing::AddGlobalTestEnvironment(new RoadEnvironment);

RoadRun DevelopmentRoadTest::runRoad(const std::string& folder)
{
    RoadRun result;
    try {
        result.clip = Road::readClip(folder);
        MovingRoad moving(result.clip, kFrames, false, pictureOptions());
        for (int64_t position = 0; position < kFrames; ++position) {
            moving.road.develop(position, [&](const Road::TransformStage& stage, const SamplePtr& output) {
                result.outputs[stage.name()].push_back(readOutput(moving.session, stage, output));
            });
        }
    } catch (const Result& failure) {
        // Reported by every test that reads the run: a failure here would skip them all.
        std::ostringstream message;
        message << folder << ": " << failure;
        result.failure = message.str();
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
    EXPECT_EQ(host.getTransformCount(), std::size(kModuleOrder));
}

TEST_F(DevelopmentRoadTest, TheStagesAfterImageInputAskForItsOverscanAndAlignment)
{
    const Road::InputRequirements requirements = Road::readInputRequirements();
    EXPECT_EQ(requirements.widthAlignment, 8u);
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
        // Display 160 x 96 at (24, 20) with an overscan of 10: columns 8 to 200, rows 10 to 126.
        EXPECT_EQ(out.width(), 192);
        EXPECT_EQ(out.height(), 116);
        EXPECT_EQ(out.displayX(), 16);
        EXPECT_EQ(out.displayY(), 10);
        EXPECT_EQ(out.descriptor->getRequiredPropertyAs<int32_t>("sampledXOffset"), -8);
        EXPECT_EQ(out.descriptor->getRequiredPropertyAs<int32_t>("sampledYOffset"), -10);
        // Output (x, y) is stored sample (x - sampledXOffset, y - sampledYOffset).
        const int sx = out.descriptor->getRequiredPropertyAs<int32_t>("sampledXOffset");
        const int sy = out.descriptor->getRequiredPropertyAs<int32_t>("sampledYOffset");
        const uint32_t rowBytes = road.clip.frame->getRequiredPropertyAs<uint32_t>("pitch");
        int differences = 0;
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                differences += sampleAt(out.bytes, out.pitch, x, y) !=
                               RoadTest::packedSampleAt(road.clip.raw, rowBytes, x - sx, y - sy);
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
                changed +=
                    !isHot && sampleAt(before.bytes, before.pitch, x, y) != sampleAt(after.bytes, after.pitch, x, y);
            }
        }
        EXPECT_EQ(changed, 0) << generation;
    }
}

TEST_F(DevelopmentRoadTest, DenoiseKeepsTheStillPictureAndFollowsTheMovingBand)
{
    for (const char* generation : {"gen3", "gen2"}) {
        const RoadRun& road = run(generation);
        ASSERT_EQ(road.outputs.count("Denoise"), 1u) << generation;
        const std::vector<StageOutput>& inputs = road.outputs.at("UserDeadPixel");
        const std::vector<StageOutput>& frames = road.outputs.at("Denoise");
        ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
        ASSERT_EQ(inputs.size(), static_cast<size_t>(kFrames));
        EXPECT_EQ(frames[0].format(), "bayer/rggb/ushort");
        const int width = frames[0].width();
        const int height = frames[0].height();
        for (int f = 1; f < kFrames; ++f) {
            const auto in = [&](int frame, int x, int y) {
                return sampleAt(inputs[frame].bytes, inputs[frame].pitch, x, y);
            };
            const auto out = [&](int frame, int x, int y) {
                return sampleAt(frames[frame].bytes, frames[frame].pitch, x, y);
            };
            int still = 0;
            int moved = 0;
            int ghosts = 0;
            int changedStill = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Still: the frame's neighbourhood of 5 x 5 samples equals the first frame's.
                    bool unchanged = true;
                    for (int dy = -2; dy <= 2 && unchanged; ++dy) {
                        for (int dx = -2; dx <= 2 && unchanged; ++dx) {
                            const int nx = std::clamp(x + dx, 0, width - 1);
                            const int ny = std::clamp(y + dy, 0, height - 1);
                            unchanged = in(f, nx, ny) == in(0, nx, ny);
                        }
                    }
                    if (unchanged) {
                        ++still;
                        changedStill += out(f, x, y) != out(0, x, y);
                    } else if (std::abs(int(in(f, x, y)) - int(in(0, x, y))) > 400) {
                        // Moved by far more than noise: the frame's own sample, no trace of the old one.
                        ++moved;
                        ghosts += out(f, x, y) != in(f, x, y);
                    }
                }
            }
            EXPECT_GT(still, width * height / 2) << generation << " frame " << f;
            EXPECT_GT(moved, 100) << generation << " frame " << f;
            EXPECT_EQ(changedStill, 0) << generation << " frame " << f;
            EXPECT_EQ(ghosts, 0) << generation << " frame " << f;
        }
    }
}

// On the small clips of both generations with noise that differs from frame to frame, Denoise changes
// its input, and takes it towards the noiseless frame: its output differs less from that frame than
// its input.
TEST_F(DevelopmentRoadTest, DenoiseOfEitherGenerationTakesTheNoiseTowardsTheNoiselessFrame)
{
    for (const char* generation : {"gen3-small", "gen2-small"}) {
        const Road::Clip clip = Road::readClip(std::string(QIS_CLIP_FOLDER "/") + generation);
        // Per noisy, per frame: Denoise's input and output.
        std::map<bool, std::vector<std::pair<StageOutput, StageOutput>>> frames;
        for (const bool noisy : {false, true}) {
            MovingRoad moving(clip, kFrames, noisy, std::nullopt);
            for (int64_t position = 0; position < kFrames; ++position) {
                // Read as each stage delivers it: the stage after Denoise works in place.
                StageOutput input;
                moving.road.develop(position, [&](const Road::TransformStage& stage, const SamplePtr& sample) {
                    if (stage.name() == "Denoise") {
                        frames[noisy].emplace_back(input, readOutput(moving.session, stage, sample));
                    } else {
                        input = readOutput(moving.session, stage, sample);
                    }
                });
            }
        }
        ASSERT_EQ(frames[true].size(), static_cast<size_t>(kFrames)) << generation;
        ASSERT_EQ(frames[false].size(), static_cast<size_t>(kFrames)) << generation;
        for (int f = 0; f < kFrames; ++f) {
            const auto& [input, output] = frames[true][f];
            const StageOutput& noiseless = frames[false][f].first;
            ASSERT_EQ(input.format(), output.format()) << generation;
            int changed = 0;
            int64_t noiseIn = 0;
            int64_t noiseOut = 0;
            for (int y = 0; y < output.height(); ++y) {
                for (int x = 0; x < output.width(); ++x) {
                    const int in = sampleAt(input.bytes, input.pitch, x, y);
                    const int out = sampleAt(output.bytes, output.pitch, x, y);
                    const int clean = sampleAt(noiseless.bytes, noiseless.pitch, x, y);
                    changed += in != out;
                    noiseIn += std::abs(in - clean);
                    noiseOut += std::abs(out - clean);
                }
            }
            EXPECT_GT(changed, 0) << generation << " frame " << f << ": Denoise changed nothing";
            EXPECT_LT(noiseOut, noiseIn) << generation << " frame " << f;
        }
    }
}

// A road whose first frame fails part-way through the Denoise precharge (a frame refused by the
// Denoise instance, or one the source cannot give) develops, at the next try on the same road, the
// pictures of a road that never failed. The frames' noise differs from frame to frame, so that a
// picture shows the frames that Denoise took before it.
TEST_F(DevelopmentRoadTest, ARoadWhosePrechargeFailedDevelopsTheSamePicturesAtTheNextTry)
{
    const Road::Clip clip = Road::readClip(QIS_CLIP_FOLDER "/gen3");
    // What the source hands out for a position, given the sample it made.
    using Fault = std::function<SamplePtr(int64_t position, const SamplePtr& sample)>;
    // The rows of 16-bit samples the last stage delivers for frames 0 and 1 (without the padding
    // after each); a faulty road first fails frame 0 with its message.
    const auto develop = [&](const Fault& fault, const char* failure) {
        Road::CudaSession session;
        Road::DevelopmentRoad road(session, [&](int64_t position) {
            const SamplePtr sample =
                Road::makeSample(position, clip.frame->clone(nullptr), session.upload(noisyRaw(clip, position)));
            return fault ? fault(position, sample) : sample;
        });
        Road::RawStageOptions raw;
        raw.frames = kFrames;
        Road::addRawStages(road, clip, raw);
        if (fault) {
            try {
                road.develop(0);
                ADD_FAILURE() << "the faulty frame developed";
            } catch (const Result& refused) {
                EXPECT_NE(std::string(refused.getMessage()).find(failure), std::string::npos) << refused;
            }
        }
        std::vector<std::vector<uint8_t>> pictures;
        try {
            for (int64_t position = 0; position < 2; ++position) {
                const StageOutput out = readOutput(session, *road.stages().back(), road.develop(position).back());
                pictures.push_back(RoadTest::pictureRows(out.bytes, out.pitch, 2 * size_t(out.width()), out.height()));
            }
        } catch (const Result& refused) {
            ADD_FAILURE() << "a frame after the failed one was refused: " << refused;
        }
        return pictures;
    };
    const std::vector<std::vector<uint8_t>> expected = develop({}, "");
    ASSERT_EQ(expected.size(), 2u);
    ASSERT_FALSE(expected[0].empty());

    // The precharge pushes 4, 3, 2 and 1: each fault meets the first request for 2.
    const auto once = [](std::function<SamplePtr(const SamplePtr&)> change) {
        return [change, met = false](int64_t position, const SamplePtr& sample) mutable {
            if (position != 2 || met) {
                return sample;
            }
            met = true;
            return change(sample);
        };
    };
    const struct {
        const char* behaviour;
        Fault fault;
        const char* failure;
    } rows[] = {
        {"a precharge frame at the wrong position", once([](const SamplePtr& sample) {
             return Road::makeSample(102, sample->getMetadata(), sample->getBuffer());
         }),
         "unexpected frame number for precharge: 102 != 2."},
        {"a precharge frame the source cannot give",
         once([](const SamplePtr&) -> SamplePtr { throw Result(1, "the frame cannot be read"); }),
         "the frame cannot be read"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.behaviour);
        EXPECT_TRUE(develop(row.fault, row.failure) == expected) << "the pictures differ";
    }
}

// A clip whose stored rows are padded by 8 bytes (a pitch of 320 for rows of 312) develops to the
// picture of its packed twin.
TEST_F(DevelopmentRoadTest, AClipWithPaddedRowsDevelopsToThePictureOfItsPackedTwin)
{
    const RoadRun& packed = run("gen3");
    ASSERT_EQ(packed.clip.frame->getRequiredPropertyAs<uint32_t>("pitch"), 312u);
    const TestSupport::TemporaryFolder folder("examples-padded-clip-");
    std::filesystem::copy(QIS_CLIP_FOLDER "/gen3", folder.path());
    std::string frame;
    std::getline(std::ifstream(folder.path() / "frame.xml"), frame, '\0');
    const std::string pitch = "<pitch>312</pitch>";
    ASSERT_NE(frame.find(pitch), std::string::npos) << frame;
    frame.replace(frame.find(pitch), pitch.size(), "<pitch>320</pitch>");
    std::ofstream(folder.path() / "frame.xml", std::ios::trunc) << frame;
    std::string raw;
    for (size_t row = 0; row < packed.clip.raw.size() / 312; ++row) {
        raw.append(reinterpret_cast<const char*>(packed.clip.raw.data()) + row * 312, 312);
        raw.append(8, '\x5a');
    }
    std::ofstream(folder.path() / "frame.raw", std::ios::binary | std::ios::trunc) << raw;

    const Road::Clip padded = Road::readClip(folder.path());
    MovingRoad moving(padded, kFrames, false, pictureOptions());
    const StageOutput out = readOutput(moving.session, *moving.road.stages().back(), moving.road.develop(0).back());
    EXPECT_TRUE(pictureOf(out) == pictureOf(packed.outputs.at("BufferConversion")[0])) << "the pictures differ";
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

// A stage that its factory refuses names itself once in the reason, whether or not the transform's
// message already starts with its name.
TEST_F(DevelopmentRoadTest, ARefusedStageNamesItselfOnce)
{
    const StageOutput& unpacked = run("gen3").outputs.at("ImageInput")[0];
    MetaElementPtr otherMaterial = unpacked.descriptor->clone(nullptr);
    otherMaterial->setPropertyAs("imageProcessingModel", "ImageProcessingGen2");
    try {
        Road::TransformStage("Denoise", Ids::kDenoise, otherMaterial, MetaElementPtr(), kFrames);
        ADD_FAILURE() << "Denoise took a second-generation descriptor with a second-generation texture";
    } catch (const Result& failure) {
        EXPECT_STREQ(failure.getMessage(), "Denoise: textureGen2 processing needs ImageProcessingGen3 material.");
    }
}

// The picture stages' outputs of a clip's first frame, each read before the next stage ran.
using PictureStagesTest = DevelopmentRoadTest;

// Red, green and blue of a float or 16-bit RGB picture at a display position of the chart,
// scaled to the picture's display rectangle; 16-bit values are brought to [0, 1].
std::array<double, 3> rgbAt(const StageOutput& out, double chartX, double chartY)
{
    const double scaleX = out.descriptor->getRequiredPropertyAs<uint32_t>("displayWidth") / double(kDisplayWidth);
    const double scaleY = out.descriptor->getRequiredPropertyAs<uint32_t>("displayHeight") / double(kDisplayHeight);
    const int x = out.displayX() + static_cast<int>(chartX * scaleX);
    const int y = out.displayY() + static_cast<int>(chartY * scaleY);
    std::array<double, 3> rgb{};
    for (int c = 0; c < 3; ++c) {
        rgb[c] = out.format() == "rgb/float/interleaved" ? floatAt(out.bytes, out.pitch, x, y, c)
                                                         : sampleAt(out.bytes, out.pitch, 3 * x + c, y) / 65535.0;
    }
    return rgb;
}

double hueOf(const std::array<double, 3>& rgb)
{
    const double r = rgb[0];
    const double g = rgb[1];
    const double b = rgb[2];
    const double degrees = std::atan2(std::sqrt(3.0) * (g - b), 2.0 * r - g - b) * 180.0 / M_PI;
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

TEST_F(PictureStagesTest, EachStageDeliversTheFormatAndSizeOfItsPart)
{
    struct Expected {
        const char* stage;
        const char* format;
        int width;
        int height;
        int displayX;
        int displayY;
    };
    // Debayer takes its overscan of 6 off the ImageInput picture of 192 x 116; AfaScaler makes
    // the display 72 x 43 in two stages; the others keep what they get.
    const Expected expected[] = {
        {"Debayer", "rgb/float/interleaved", 180, 104, 10, 4},
        {"LuMaTaLu", "rgb/float/interleaved", 180, 104, 10, 4},
        {"AfaScaler", "rgb/float/interleaved", kOutputWidth, kOutputHeight, 0, 0},
        {"BufferScaler", "rgb/float/interleaved", kOutputWidth, kOutputHeight, 0, 0},
        {"LuMa3d", "rgb/float/interleaved", kOutputWidth, kOutputHeight, 0, 0},
        {"BufferConversion", "rgb/ushort/interleaved", kOutputWidth, kOutputHeight, 0, 0},
    };
    for (const char* generation : {"gen3", "gen2"}) {
        const RoadRun& road = run(generation);
        for (const Expected& e : expected) {
            ASSERT_EQ(road.outputs.count(e.stage), 1u) << generation << " " << e.stage;
            const StageOutput& out = road.outputs.at(e.stage)[0];
            EXPECT_EQ(out.format(), e.format) << generation << " " << e.stage;
            EXPECT_EQ(out.width(), e.width) << generation << " " << e.stage;
            EXPECT_EQ(out.height(), e.height) << generation << " " << e.stage;
            EXPECT_EQ(out.displayX(), e.displayX) << generation << " " << e.stage;
            EXPECT_EQ(out.displayY(), e.displayY) << generation << " " << e.stage;
            if (e.stage != std::string("BufferConversion")) {
                int notFinite = 0;
                for (int y = 0; y < out.height(); ++y) {
                    for (int x = 0; x < 3 * out.width(); ++x) {
                        notFinite += !std::isfinite(floatAt(out.bytes, out.pitch, x, y, 0, 1));
                    }
                }
                EXPECT_EQ(notFinite, 0) << generation << " " << e.stage;
            }
        }
        EXPECT_GE(road.outputs.at("BufferConversion")[0].pitch, 432u) << generation;
        EXPECT_EQ(Road::transferCurveOf(*road.outputs.at("BufferScaler")[0].descriptor),
                  generation == std::string("gen3") ? "Telu4" : "Telu3");
    }
}

TEST_F(PictureStagesTest, TheGreyStepsComeOutNeutralAndInOrder)
{
    for (const char* generation : {"gen3", "gen2"}) {
        const StageOutput& out = run(generation).outputs.at("BufferConversion")[0];
        double previous = -1.0;
        for (int step = 0; step < SyntheticChart::kGreySteps; ++step) {
            const auto rgb = rgbAt(out, SyntheticChart::bandCentre(step, kDisplayWidth, SyntheticChart::kGreySteps),
                                   kDisplayHeight / 4);
            EXPECT_NEAR(rgb[0], rgb[1], 0.01) << generation << " step " << step;
            EXPECT_NEAR(rgb[2], rgb[1], 0.01) << generation << " step " << step;
            EXPECT_GE(rgb[1], previous) << generation << " step " << step;
            previous = rgb[1];
        }
        EXPECT_GT(previous, 0.5) << generation << ": the brightest step is bright";
    }
}

TEST_F(PictureStagesTest, ThePatchesKeepTheirHueOrderAndPrimariesTheirOwnChannel)
{
    for (const char* generation : {"gen3", "gen2"}) {
        const StageOutput& out = run(generation).outputs.at("BufferConversion")[0];
        std::array<double, SyntheticChart::kPatches> hues{};
        for (int patch = 0; patch < SyntheticChart::kPatches; ++patch) {
            const auto rgb = rgbAt(out, SyntheticChart::bandCentre(patch, kDisplayWidth, SyntheticChart::kPatches),
                                   3 * kDisplayHeight / 4);
            hues[patch] = hueOf(rgb);
            // Red, green and blue are patches 0, 2 and 4.
            if (patch % 2 == 0) {
                const int own = patch / 2;
                EXPECT_GT(rgb[own], rgb[(own + 1) % 3]) << generation << " patch " << patch;
                EXPECT_GT(rgb[own], rgb[(own + 2) % 3]) << generation << " patch " << patch;
            }
        }
        for (int patch = 0; patch < SyntheticChart::kPatches; ++patch) {
            const double step = std::fmod(hues[(patch + 1) % SyntheticChart::kPatches] - hues[patch] + 360.0, 360.0);
            EXPECT_GT(step, 0.0) << generation << " after patch " << patch;
            EXPECT_LT(step, 180.0) << generation << " after patch " << patch;
        }
    }
}

TEST_F(PictureStagesTest, TheDevelopedPictureShowsNoTraceOfTheHotPixels)
{
    for (const char* generation : {"gen3", "gen2"}) {
        const StageOutput& out = run(generation).outputs.at("Debayer")[0];
        for (const auto& [hx, hy] : SyntheticChart::kHotPixels) {
            // The same grey step four rows away is the reference.
            const auto reference = rgbAt(out, hx, hy + 4);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const auto rgb = rgbAt(out, hx + dx, hy + dy);
                    for (int c = 0; c < 3; ++c) {
                        EXPECT_NEAR(rgb[c], reference[c], 0.02 * std::max(1.0, reference[c]))
                            << generation << " at " << hx + dx << ", " << hy + dy << " channel " << c;
                    }
                }
            }
        }
    }
}

TEST_F(PictureStagesTest, IdentityLutsAndCubeChangeNothingInTheUnitRange)
{
    for (const char* generation : {"gen3", "gen2"}) {
        const RoadRun& road = run(generation);
        const StageOutput& before = road.outputs.at("BufferScaler")[0];
        const StageOutput& after = road.outputs.at("LuMa3d")[0];
        double largest = 0.0;
        double worst = 0.0;
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < 3 * before.width(); ++x) {
                const double in = floatAt(before.bytes, before.pitch, x, y, 0, 1);
                largest = std::max(largest, in);
                // The cube clips what lies above 1.0 (Telu4 reaches 1.15).
                worst = std::max(worst, std::abs(floatAt(after.bytes, after.pitch, x, y, 0, 1) - std::min(in, 1.0)));
            }
        }
        EXPECT_LE(largest, generation == std::string("gen3") ? 1.15 : 1.0) << generation;
        EXPECT_LT(worst, 2e-4) << generation;
    }
}

} // namespace
