// A frame that the example road develops is the picture that a new road asking for that frame alone
// develops, whatever was asked for before it and in whatever order, and it costs the RAW stages at
// most a stream start's interval and its precharge, a shuttle forward the frames it skips and playing
// backwards a few frames a frame: on the moving, noisy 64 x 32 clips of both generations (whose
// Denoise carries its state from frame to frame), at display size and scaled, with requests refused
// part-way now and then. A frame outside the clip is refused before the source is asked for it. A
// stream without an end serves INT64_MAX, its last position, again and again, and a source whose
// answers changed gives the pictures of a new road once the road is told.
#include "../road/ClipFolder.h"
#include "../road/DevelopmentRoad.h"
#include "../road/RoadBuilder.h"
#include "CudaPlatformTest.h"
#include "MovingRoad.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using QuorImageSdk::Result;
using Road::DevelopmentRoad;
using RoadTest::MovingRoad;

// Two stream starts (0 and 32) and the stream's end at 39.
constexpr int64_t kFrames = 40;
// The frames with which the module's Denoise precharges a stream start.
constexpr int64_t kPrecharge = 4;
constexpr int64_t kInterval = DevelopmentRoad::kStreamStartInterval;
constexpr int64_t kMostRawFrames = kInterval + kPrecharge;
// Request sequences, each on the next road shape in turn. Under the sanitizers, where a picture
// takes some 80 ms here (Debayer most of it) and a road some 60 ms to make, one (scripts/test.sh
// runs them all in the release build).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint32_t kSequences = 1;
#else
constexpr uint32_t kSequences = 32;
#endif

struct RoadShape {
    const char* name;
    const char* clip;
    uint32_t outputWidth;
    uint32_t outputHeight;
};

const RoadShape kShapes[] = {
    {"gen2 at display size", "gen2-small", 0, 0},
    {"gen2 scaled", "gen2-small", 40, 22},
    {"gen3 at display size", "gen3-small", 0, 0},
    {"gen3 scaled", "gen3-small", 40, 22},
};
const RoadShape& kGen3AtDisplaySize = kShapes[2];

std::string text(const std::vector<int64_t>& positions)
{
    std::ostringstream out;
    for (const int64_t position : positions) {
        out << ' ' << position;
    }
    return out.str();
}

// The roads of one shape over a clip of `frames` frames, and the pictures of new roads that asked for
// one frame alone: those of the picture stages, or those of the RAW stages, which the picture stages
// take frame by frame.
class ShapedRoads {
public:
    ShapedRoads(const RoadShape& shape, int64_t frames, bool pictureStages = true)
        : m_clip(Road::readClip(std::string(QIS_CLIP_FOLDER "/") + shape.clip))
        , m_frames(frames)
    {
        if (pictureStages) {
            m_picture.emplace();
            m_picture->outputWidth = shape.outputWidth;
            m_picture->outputHeight = shape.outputHeight;
        }
    }

    std::unique_ptr<MovingRoad> make() const { return std::make_unique<MovingRoad>(m_clip, m_frames, true, m_picture); }

    const std::vector<uint8_t>& alone(int64_t position)
    {
        auto found = m_alone.find(position);
        if (found == m_alone.end()) {
            found = m_alone.emplace(position, make()->picture(position)).first;
        }
        return found->second;
    }

private:
    Road::Clip m_clip;
    int64_t m_frames;
    std::optional<Road::PictureStageOptions> m_picture;
    std::map<int64_t, std::vector<uint8_t>> m_alone;
};

using FrameRequestRoad = RoadTest::CudaPlatformTest;

// A request of a sequence: the position, and the step of its work (each frame the source makes and
// each stage's output of the frame, in turn) at which the test refuses it; 0 refuses none.
struct Request {
    int64_t position = 0;
    int refusedAt = 0;
};

// Requests as an editor scrubbing makes them: walks forward and back, frame by frame or two or three
// frames a step, that turn at the stream's ends, jumps (half of them near an end), repeats, and
// requests refused part-way, each asked for again.
std::vector<Request> requestSequence(std::mt19937& random)
{
    const auto below = [&random](int64_t n) { return static_cast<int64_t>(random() % static_cast<uint32_t>(n)); };
    std::vector<Request> requests;
    const size_t count = 20 + static_cast<size_t>(below(5));
    int64_t position = below(kFrames);
    while (requests.size() < count) {
        switch (const int64_t kind = below(5)) {
        case 0:
        case 1: {
            int64_t step = (kind == 0 ? 1 : 2 + below(2)) * (below(2) == 0 ? 1 : -1);
            for (int64_t n = 1 + below(8); n > 0; --n) {
                if (position + step < 0 || position + step >= kFrames) {
                    step = -step;
                }
                position += step;
                requests.push_back({position, 0});
            }
            break;
        }
        case 2:
            position = below(2) == 0 ? below(kFrames) : (below(2) == 0 ? below(3) : kFrames - 1 - below(3));
            requests.push_back({position, 0});
            break;
        case 3:
            requests.push_back({position, 0});
            break;
        default:
            requests.push_back({position, 1 + static_cast<int>(below(kMostRawFrames + 10))});
            requests.push_back({position, 0});
            break;
        }
    }
    return requests;
}

// Each picture is that of a new road asking for the frame alone; a request costs the RAW stages at
// most kMostRawFrames frames, and one forward from where Denoise stands, in the block of its stream
// start, the frames from there to it (nothing when the road kept the frame's Denoise output).
TEST_F(FrameRequestRoad, EachPictureIsThatOfTheFrameAskedForAloneWhateverWasAskedBefore)
{
    std::vector<ShapedRoads> shapes;
    for (const RoadShape& shape : kShapes) {
        shapes.emplace_back(shape, kFrames);
    }
    for (uint32_t seed = 1; seed <= kSequences; ++seed) {
        const RoadShape& shape = kShapes[(seed - 1) % std::size(kShapes)];
        ShapedRoads& roads = shapes[(seed - 1) % std::size(kShapes)];
        std::mt19937 random(seed);
        const std::vector<Request> requests = requestSequence(random);
        const std::unique_ptr<MovingRoad> moving = roads.make();
        int64_t rawFrames = 0;
        int untilRefusal = 0;
        const auto step = [&] {
            if (untilRefusal > 0 && --untilRefusal == 0) {
                throw Result(QuorImageSdk::ResultCodeUnknownError, "refused by the test");
            }
        };
        moving->sourced = [&](int64_t) {
            ++rawFrames;
            step();
        };
        std::vector<int64_t> asked;
        // The position Denoise takes next, when known.
        int64_t stands = -1;
        for (const Request& request : requests) {
            asked.push_back(request.position);
            const std::string where =
                std::string(shape.name) + ", seed " + std::to_string(seed) + ", the last of the requests" + text(asked);
            rawFrames = 0;
            untilRefusal = request.refusedAt;
            std::vector<uint8_t> picture;
            try {
                picture = moving->picture(request.position,
                                          [&](const Road::TransformStage&, const Road::SamplePtr&) { step(); });
            } catch (const Result& refused) {
                ASSERT_STREQ(refused.getMessage(), "refused by the test") << where;
                ASSERT_GT(request.refusedAt, 0) << where;
                stands = -1;
                continue;
            }
            ASSERT_FALSE(picture.empty()) << where;
            ASSERT_TRUE(picture == roads.alone(request.position)) << where << ": another picture";
            ASSERT_LE(rawFrames, kMostRawFrames) << where;
            if (stands > 0 && request.position >= stands && request.position / kInterval == (stands - 1) / kInterval) {
                const int64_t gap = request.position - stands + 1;
                ASSERT_TRUE(rawFrames == gap || rawFrames == 0) << where << ": " << rawFrames << " frames, not the gap";
            }
            if (rawFrames > 0) {
                stands = request.position + 1;
            }
        }
    }
}

// The orders in which a stream's turn at its end, a jump and a repeat gave frames pictures of their
// own, and frames played in order into the next stream start.
TEST_F(FrameRequestRoad, TheOrdersOfAnEditorGiveEachFrameThePictureOfTheFrameAskedForAlone)
{
    std::vector<int64_t> playedThenBack;
    for (int64_t position = 0; position < 12; ++position) {
        playedThenBack.push_back(position);
    }
    playedThenBack.insert(playedThenBack.end(), {10, 9});
    const struct {
        const char* order;
        int64_t frames;
        std::vector<int64_t> requests;
    } rows[] = {
        {"back one frame from the stream's last", 3, {0, 1, 2, 1}},
        {"played to the end, then back two frames", 12, playedThenBack},
        {"a frame reached by a jump, asked again in order", 12, {0, 2, 1, 2}},
        {"the frame after a repeat", 12, {0, 1, 2, 1, 3}},
        {"a frame developed in order, asked again after a jump", 12, {0, 1, 2, 5, 1}},
        {"a frame reached by a jump", 12, {0, 5}},
        {"played in order across a stream start", kFrames, {28, 29, 30, 31, 32, 33}},
    };
    std::map<int64_t, ShapedRoads> roadsOfLength;
    for (const auto& row : rows) {
        ShapedRoads& roads = roadsOfLength.try_emplace(row.frames, kShapes[0], row.frames).first->second;
        const std::unique_ptr<MovingRoad> moving = roads.make();
        for (size_t i = 0; i < row.requests.size(); ++i) {
            const int64_t position = row.requests[i];
            EXPECT_TRUE(moving->picture(position) == roads.alone(position))
                << row.order << ": request " << i << " of" << text(row.requests) << " (frame " << position << ")";
        }
    }
}

// Frames 0 to 63 (two stream starts) asked for as a shuttle at 2x and at 3x, and played backwards: a
// request forward in the block where Denoise stands costs the RAW stages the frames from there to it
// (one at a new stream start costs the precharge and the frames from the start to it), and playing
// backwards costs at most a stream start's interval and its precharge for each interval played. The
// RAW stages' picture of each frame is the one a new road asking for the frame alone develops (under
// the sanitizers every eighth frame's, and a block's last).
TEST_F(FrameRequestRoad, AShuttleCostsTheSkippedFramesAndPlayingBackwardsAFewFramesAFrame)
{
    constexpr int64_t kPlayed = 2 * kInterval;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const auto compared = [](int64_t position) { return position % 8 == 0 || position % kInterval == kInterval - 1; };
    const RoadShape* const shapes[] = {&kGen3AtDisplaySize};
#else
    const auto compared = [](int64_t) { return true; };
    const RoadShape* const shapes[] = {&kShapes[0], &kGen3AtDisplaySize};
#endif
    std::vector<int64_t> second;
    std::vector<int64_t> third;
    std::vector<int64_t> backwards;
    for (int64_t position = 0; position < kPlayed; ++position) {
        if (position % 2 == 0) {
            second.push_back(position);
        }
        if (position % 3 == 0) {
            third.push_back(position);
        }
        backwards.insert(backwards.begin(), position);
    }
    const struct {
        const char* order;
        const std::vector<int64_t>& requests;
    } rows[] = {{"every second frame", second}, {"every third frame", third}, {"played backwards", backwards}};
    for (const RoadShape* shape : shapes) {
        ShapedRoads roads(*shape, kPlayed, false);
        for (const auto& row : rows) {
            const std::string where = std::string(shape->clip) + ", " + row.order;
            const std::unique_ptr<MovingRoad> moving = roads.make();
            int64_t rawFrames = 0;
            moving->sourced = [&](int64_t) { ++rawFrames; };
            int64_t total = 0;
            int64_t previous = -1;
            for (const int64_t position : row.requests) {
                rawFrames = 0;
                const std::vector<uint8_t> picture = moving->picture(position);
                total += rawFrames;
                if (compared(position)) {
                    ASSERT_TRUE(picture == roads.alone(position)) << where << ": another picture of " << position;
                }
                if (previous < position) {
                    const int64_t cost = previous >= 0 && previous / kInterval == position / kInterval
                                             ? position - previous
                                             : kPrecharge + position % kInterval + 1;
                    EXPECT_EQ(rawFrames, cost) << where << ": frame " << position << " after " << previous;
                }
                previous = position;
            }
            if (row.requests.front() > row.requests.back()) {
                EXPECT_LE(total, kPlayed / kInterval * kMostRawFrames) << where;
            }
        }
    }
}

// A frame outside the clip is refused, naming it, before the source is asked for anything; the road
// then develops the clip's frames as before.
TEST_F(FrameRequestRoad, AFrameOutsideTheClipIsRefusedBeforeTheSourceIsAsked)
{
    ShapedRoads roads(kGen3AtDisplaySize, kFrames, false);
    const std::unique_ptr<MovingRoad> moving = roads.make();
    std::vector<int64_t> sourced;
    moving->sourced = [&](int64_t position) { sourced.push_back(position); };
    ASSERT_TRUE(moving->picture(kFrames - 2) == roads.alone(kFrames - 2));
    for (const int64_t position : {int64_t{-2}, int64_t{-1}, kFrames, int64_t{45}, int64_t{70}}) {
        sourced.clear();
        try {
            moving->picture(position);
            ADD_FAILURE() << "frame " << position << " developed";
        } catch (const Result& refused) {
            EXPECT_EQ(refused.getCode(), QuorImageSdk::ResultCodeInvalidArgument);
            EXPECT_EQ(std::string(refused.getMessage()),
                      "Frame " + std::to_string(position) + " is not in the clip, whose frames are 0 to 39.");
        }
        EXPECT_EQ(text(sourced), "") << "the source was asked for frames when " << position << " was asked for";
    }
    sourced.clear();
    EXPECT_TRUE(moving->picture(kFrames - 1) == roads.alone(kFrames - 1));
    EXPECT_EQ(text(sourced), " 39") << "the next frame in order";
}

// A stream longer than the positions, which end at INT64_MAX, names its frames up to INT64_MAX when it
// refuses one outside the clip.
TEST_F(FrameRequestRoad, AStreamLongerThanThePositionsNamesTheFramesThatExist)
{
    constexpr uint64_t kPositions = uint64_t{1} << 63;
    const struct {
        uint64_t frames;
        const char* last;
    } rows[] = {
        {kPositions - 1, "9223372036854775806"},
        {kPositions, "9223372036854775807"},
        {kPositions + 1, "9223372036854775807"},
        {std::numeric_limits<uint64_t>::max(), "9223372036854775807"},
    };
    const Road::Clip clip = Road::readClip(QIS_CLIP_FOLDER "/gen3-small");
    for (const auto& row : rows) {
        MovingRoad moving(clip, row.frames, false, std::nullopt);
        try {
            moving.picture(-1);
            ADD_FAILURE() << "frame -1 developed in a stream of " << row.frames;
        } catch (const Result& refused) {
            EXPECT_EQ(std::string(refused.getMessage()),
                      std::string("Frame -1 is not in the clip, whose frames are 0 to ") + row.last + ".")
                << "a stream of " << row.frames;
        }
    }
}

// A stream without an end develops its last positions, up to INT64_MAX, and asked for them again, each
// as a new road asking for that frame alone, never asking its source for a frame past INT64_MAX (nor
// one wrapped round below it); a negative frame is refused before the source is asked.
TEST_F(FrameRequestRoad, AnEndlessStreamServesItsLastPositionsAgainWithoutGoingPastThem)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const struct {
        const char* order;
        std::vector<int64_t> requests;
    } rows[] = {
        {"INT64_MAX twice", {kMax, kMax}},
        {"the frame before INT64_MAX, INT64_MAX, then back", {kMax - 1, kMax, kMax - 1}},
        {"frame 0 twice", {0, 0}},
    };
    ShapedRoads roads(kShapes[3], 0, false);
    for (const auto& row : rows) {
        const std::unique_ptr<MovingRoad> moving = roads.make();
        int64_t asked = 0;
        // A request needs the frames of its block up to it and the precharge before the block's start
        // (after it, 1 to 4, at the start 0).
        moving->sourced = [&](int64_t position) {
            const int64_t start = asked - asked % kInterval;
            if (position < (start >= kPrecharge ? start - kPrecharge : 0) || position > std::max(asked, kPrecharge)) {
                throw Result(QuorImageSdk::ResultCodeUnknownError,
                             ("the source was asked for frame " + std::to_string(position)).c_str());
            }
        };
        for (size_t i = 0; i < row.requests.size(); ++i) {
            asked = row.requests[i];
            try {
                EXPECT_TRUE(moving->picture(asked) == roads.alone(asked))
                    << row.order << ": request " << i << " (frame " << asked << ")";
            } catch (const Result& failure) {
                ADD_FAILURE() << row.order << ": request " << i << " (frame " << asked << "): " << failure;
            }
        }
    }
    const std::unique_ptr<MovingRoad> moving = roads.make();
    moving->sourced = [](int64_t position) { ADD_FAILURE() << "the source was asked for frame " << position; };
    for (const int64_t position : {int64_t{-1}, kMin}) {
        try {
            moving->picture(position);
            ADD_FAILURE() << "frame " << position << " developed";
        } catch (const Result& refused) {
            EXPECT_EQ(std::string(refused.getMessage()),
                      "Frame " + std::to_string(position) + " is not in the clip, whose frames start at 0.");
        }
    }
}

// The frame metadata a source hands out: the clip's, another colour temperature, another exposure index.
std::vector<Road::MetaElementPtr> frameVariants(const Road::MetaElementPtr& clipFrame)
{
    namespace Meta = QuorImageSdk::Metadata;
    Road::MetaElementPtr warmer = clipFrame->clone(nullptr);
    warmer->setPropertyAs(Meta::metaKeyColorTemperature(), uint32_t{3200});
    Road::MetaElementPtr brighter = clipFrame->clone(nullptr);
    brighter->setPropertyAs(Meta::metaKeyExposureIndex(), uint32_t{1600});
    return {clipFrame, warmer, brighter};
}

// A source whose answers change between requests (the user sets another colour temperature or exposure
// index), with the road told so each time: each picture is then that of a new road over the source as it
// answers now, asked for that frame alone, whether the road had kept the frame, would go on from where
// Denoise stands, or asks for it again; over fixed orders and seeded random ones.
TEST_F(FrameRequestRoad, ASourceThatChangedIsDevelopedAsByANewRoadOnceTheRoadIsTold)
{
    // A request, and the frame metadata variant the source answers with from it on (-1: unchanged).
    using Step = std::pair<int64_t, int>;
    std::vector<std::pair<std::string, std::vector<Step>>> orders = {
        {"a kept frame", {{31, -1}, {30, 1}, {29, 2}}},
        {"Denoise going on", {{5, -1}, {7, 1}, {9, 2}}},
    };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr uint32_t kRandomOrders = 1;
#else
    constexpr uint32_t kRandomOrders = 8;
#endif
    for (uint32_t seed = 1; seed <= kRandomOrders; ++seed) {
        std::mt19937 random(seed);
        std::vector<Step> steps;
        int64_t position = static_cast<int64_t>(random() % kFrames);
        for (int i = 0; i < 6; ++i) {
            position =
                random() % 3 == 0 ? static_cast<int64_t>(random() % kFrames) : std::max<int64_t>(0, position - 1);
            steps.emplace_back(position, random() % 2 == 0 ? static_cast<int>(random() % 3) : -1);
        }
        orders.emplace_back("seed " + std::to_string(seed), std::move(steps));
    }
    ShapedRoads roads(kShapes[1], kFrames);
    const std::vector<Road::MetaElementPtr> variants = frameVariants(roads.make()->frame);
    std::map<std::pair<int, int64_t>, std::vector<uint8_t>> alone;
    const auto aloneOf = [&](int variant, int64_t frame) -> const std::vector<uint8_t>& {
        auto found = alone.find({variant, frame});
        if (found == alone.end()) {
            const std::unique_ptr<MovingRoad> fresh = roads.make();
            fresh->frame = variants[static_cast<size_t>(variant)];
            found = alone.emplace(std::pair{variant, frame}, fresh->picture(frame)).first;
        }
        return found->second;
    };
    for (int variant = 1; variant < 3; ++variant) {
        ASSERT_FALSE(aloneOf(variant, 30) == aloneOf(0, 30)) << "variant " << variant << " changes nothing";
    }
    for (const auto& [order, steps] : orders) {
        const std::unique_ptr<MovingRoad> moving = roads.make();
        int variant = 0;
        for (size_t i = 0; i < steps.size(); ++i) {
            const auto [frame, changed] = steps[i];
            if (changed >= 0) {
                variant = changed;
                moving->frame = variants[static_cast<size_t>(variant)];
                moving->road.sourceChanged();
            }
            ASSERT_TRUE(moving->picture(frame) == aloneOf(variant, frame))
                << order << ": request " << i << " (frame " << frame << ", variant " << variant << ")";
        }
    }
}

} // namespace
