// Every failure of the road reaches the host as a Result, whichever allocation of the calling thread
// a request cannot have: each allocation of a sequence of requests (a frame after its stream start's
// precharge, one the road kept, one Denoise goes on to, one outside the clip) is refused in turn, and
// each refused request fails with a Result and, asked again, gives the picture of a new road asking
// for that frame alone, as does every request after it. A failure the road cannot copy for want of
// memory is thrown as the shortage. Building the road fails with a Result, whichever allocation it
// cannot have, and so does reading a clip, naming the clip.
#include "../road/ClipFolder.h"
#include "../road/CudaSession.h"
#include "../road/DevelopmentRoad.h"
#include "../road/RoadBuilder.h"
#include "../road/TransformStage.h"
#include "CudaPlatformTest.h"
#include "MovingRoad.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "RawPictures.h"
#include "RefusedAllocations.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using QuorImageSdk::Result;

constexpr uint64_t kFrames = 40;

// The RAW stages over the moving, noisy frames of a clip, on a session of their own, with a source
// whose frames' bytes are made before any request: what it needs of memory then is the SDK's, whose
// interfaces report a shortage as a Result, so that any other exception comes from the road.
struct PreparedSourceRoad {
    explicit PreparedSourceRoad(const Road::Clip& clip)
        : frame(clip.frame)
        , road(session, [this](int64_t position) {
            return Road::makeSample(position, frame->clone(nullptr),
                                    session.upload(raws.at(static_cast<size_t>(position))));
        })
    {
        for (int64_t position = 0; position < 8; ++position) {
            raws.push_back(RoadTest::noisyRaw(clip, position));
        }
        Road::RawStageOptions raw;
        raw.frames = kFrames;
        Road::addRawStages(road, clip, raw);
    }

    std::vector<uint8_t> picture(const Road::SamplePtr& last)
    {
        const size_t pitch = last->getMetadata()->getRequiredPropertyAs<uint32_t>("pitch");
        const size_t rowBytes = 2 * size_t{road.output()->getRequiredPropertyAs<uint32_t>("storedWidth")};
        const size_t height = road.output()->getRequiredPropertyAs<uint32_t>("storedHeight");
        return RoadTest::pictureRows(session.download(*last), pitch, rowBytes, height);
    }

    Road::CudaSession session;
    Road::MetaElementPtr frame;
    std::vector<std::vector<uint8_t>> raws;
    Road::DevelopmentRoad road;
};

// How a request went, recorded without allocating (the record is made while allocations are counted).
struct Attempt {
    bool developed = false;
    int32_t code = 0;
    // The text of an exception that is not a Result; null when there was none.
    const char* escaped = nullptr;
};

// Whether a request failed otherwise than a frame outside the clip does.
bool refused(const Attempt& outcome)
{
    return !outcome.developed && outcome.escaped == nullptr && outcome.code != QuorImageSdk::ResultCodeInvalidArgument;
}

// Asks the road for a position; the last stage's output when it developed.
Road::SamplePtr attempt(Road::DevelopmentRoad& road, int64_t position, Attempt& outcome)
{
    try {
        Road::SamplePtr last = road.develop(position).back();
        outcome.developed = true;
        return last;
    } catch (const Result& failure) {
        outcome.code = failure.getCode();
    } catch (const std::exception& thrown) {
        outcome.escaped = thrown.what();
    }
    return {};
}

using DevelopRefusalRoad = RoadTest::CudaPlatformTest;

// Each allocation of the calling thread in a sequence of requests refused in turn, the road told
// before each sweep run that its source changed, so that the run starts as a new road does.
TEST_F(DevelopRefusalRoad, EachRefusedAllocationOfARequestFailsItWithAResultAndTheRoadStaysRight)
{
    const Road::Clip clip = Road::readClip(QIS_CLIP_FOLDER "/gen3-small");
    // After the precharge of the start at 0, the frame the road kept on the way, Denoise going on,
    // and a frame outside the clip.
    constexpr std::array<int64_t, 4> kRequests = {1, 0, 3, static_cast<int64_t>(kFrames) + 5};
    std::vector<std::vector<uint8_t>> alone;
    for (const int64_t position : kRequests) {
        alone.push_back(position < static_cast<int64_t>(kFrames)
                            ? RoadTest::MovingRoad(clip, kFrames, true, std::nullopt).picture(position)
                            : std::vector<uint8_t>());
    }
    PreparedSourceRoad prepared(clip);
    size_t refusedRequests = 0;
    for (size_t n = 1;; ++n) {
        prepared.road.sourceChanged();
        std::array<Attempt, kRequests.size()> first{};
        std::array<Attempt, kRequests.size()> again{};
        std::array<Road::SamplePtr, kRequests.size()> last{};
        const bool reached = TestSupport::runWithAllocationRefused(n, [&] {
            for (size_t r = 0; r < kRequests.size(); ++r) {
                last[r] = attempt(prepared.road, kRequests[r], first[r]);
                if (refused(first[r])) {
                    last[r] = attempt(prepared.road, kRequests[r], again[r]);
                }
            }
        });
        if (!reached) {
            break;
        }
        for (size_t r = 0; r < kRequests.size(); ++r) {
            const std::string where = "allocation " + std::to_string(n) + " refused, request " + std::to_string(r) +
                                      " (frame " + std::to_string(kRequests[r]) + ")";
            ASSERT_EQ(first[r].escaped, nullptr) << where << ": an exception that is not a Result";
            const bool inClip = !alone[r].empty();
            const Attempt& answered = refused(first[r]) ? again[r] : first[r];
            refusedRequests += refused(first[r]) ? 1 : 0;
            if (inClip) {
                ASSERT_TRUE(answered.developed) << where << ": the request asked again failed";
                EXPECT_TRUE(prepared.picture(last[r]) == alone[r]) << where << ": not the frame asked for alone";
            } else {
                EXPECT_EQ(answered.code, QuorImageSdk::ResultCodeInvalidArgument) << where;
            }
        }
    }
    EXPECT_GT(refusedRequests, 0u) << "no refusal failed a request";
}

// Each allocation of the calling thread made while the road's stages are appended, refused in turn:
// the building fails with a Result, never another exception, and a road built afterwards develops
// the frame as one built where nothing was refused.
TEST_F(DevelopRefusalRoad, EachRefusedAllocationOfBuildingTheRoadFailsItWithAResult)
{
    const Road::Clip clip = Road::readClip(QIS_CLIP_FOLDER "/gen3-small");
    const std::vector<uint8_t> unrefused = RoadTest::MovingRoad(clip, kFrames, true, std::nullopt).picture(0);
    size_t refusals = 0;
    for (size_t n = 1;; ++n) {
        Road::CudaSession session;
        Road::DevelopmentRoad road(session, [](int64_t) -> Road::SamplePtr { throw Result(1, "no frames here"); });
        Attempt outcome;
        const bool reached = TestSupport::runWithAllocationRefused(n, [&] {
            try {
                Road::checkRawInput(clip.descriptor);
                Road::RawStageOptions raw;
                raw.frames = kFrames;
                Road::addRawStages(road, clip, raw);
                outcome.developed = true;
            } catch (const Result& failure) {
                outcome.code = failure.getCode();
            } catch (const std::exception& thrown) {
                outcome.escaped = thrown.what();
            }
        });
        if (!reached) {
            break;
        }
        ASSERT_EQ(outcome.escaped, nullptr) << "allocation " << n << " refused: an exception that is not a Result";
        refusals += outcome.developed ? 0 : 1;
        if (n % 64 == 0) {
            EXPECT_TRUE(RoadTest::MovingRoad(clip, kFrames, true, std::nullopt).picture(0) == unrefused)
                << "allocation " << n << " refused: the next road develops another picture";
        }
    }
    EXPECT_GT(refusals, 0u) << "no refusal failed the building";
}

// A failure whose copy, thrown to the caller, cannot have its memory is thrown as the shortage.
TEST(DevelopRefusal, AFailureThatCannotBeCopiedIsThrownAsTheShortage)
{
    const Result failure(QuorImageSdk::ResultCodeInvalidState, "a failure whose copy needs memory");
    const char* escaped = nullptr;
    bool shortage = false;
    TestSupport::runWithAllocationRefused(1, [&] {
        try {
            Road::check(failure);
        } catch (const Result& thrown) {
            shortage = std::strcmp(thrown.getMessage(), Result::outOfMemoryMessage()) == 0;
        } catch (const std::exception& thrown) {
            escaped = thrown.what();
        }
    });
    EXPECT_EQ(escaped, nullptr);
    EXPECT_TRUE(shortage);
}

// How a reading of a clip ended: the clip, or what it threw, kept without allocating (the reading
// runs with an allocation refused); and whether it reached the allocation refused.
struct ClipReading {
    std::optional<Road::Clip> clip;
    std::exception_ptr thrown;
    bool reached = false;
};

// Reads the clip in `folder` with its allocation number `refused` refused (from 1; 0 refuses none).
ClipReading readClipIn(const std::filesystem::path& folder, size_t refused)
{
    ClipReading reading;
    reading.reached = TestSupport::runWithAllocationRefused(refused, [&] {
        try {
            reading.clip.emplace(Road::readClip(folder));
        } catch (...) {
            reading.thrown = std::current_exception();
        }
    });
    return reading;
}

// What a reading gave, in words: the clip's files as they were read, the Result's message, or the
// exception that is not a Result.
std::string described(const ClipReading& reading)
{
    if (reading.clip) {
        using QuorImageSdk::Metadata::metaElementToXml;
        std::string read = "read: ";
        for (const auto* element : {&reading.clip->descriptor, &reading.clip->frame, &reading.clip->pixelMask}) {
            read += metaElementToXml(**element, false).c_str();
        }
        return read.append(reading.clip->raw.begin(), reading.clip->raw.end());
    }
    try {
        std::rethrow_exception(reading.thrown);
    } catch (const Result& failure) {
        return failure.getMessage();
    } catch (const std::exception& thrown) {
        return std::string("not a Result: ") + thrown.what();
    }
}

// Each allocation of reading a clip refused in turn, the clip whole or refused for one of its files:
// the reading gives the clip of an unrefused one, or fails with the Result of an unrefused one or with
// a shortage naming the clip's folder or one of its files, never another exception.
TEST(DevelopRefusal, EachRefusedAllocationOfReadingAClipFailsItWithAResultNamingTheClip)
{
    const struct {
        const char* name;
        const char* clip;
        // Changes the clip's copy in the folder; null leaves it whole.
        void (*change)(const std::filesystem::path& folder);
    } cases[] = {
        {"a whole clip", "gen3-small", nullptr},
        {"a frame file cut short", "gen2-small",
         [](const std::filesystem::path& folder) {
             std::filesystem::resize_file(folder / "frame.raw", std::filesystem::file_size(folder / "frame.raw") - 1);
         }},
        {"a value outside its schema", "gen2-small",
         [](const std::filesystem::path& folder) {
             std::string text;
             std::getline(std::ifstream(folder / "frame.xml"), text, '\0');
             const std::string_view written = "<exposureIndex>800</exposureIndex>";
             ASSERT_NE(text.find(written), std::string::npos) << text;
             text.replace(text.find(written), written.size(), "<exposureIndex>0</exposureIndex>");
             std::ofstream(folder / "frame.xml", std::ios::trunc) << text;
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const TestSupport::TemporaryFolder copy("examples-clip-reading-");
        const std::filesystem::path folder = copy.path() / "clip";
        std::filesystem::copy(std::string(QIS_CLIP_FOLDER "/") + row.clip, folder);
        if (row.change) {
            row.change(folder);
        }
        const std::string unrefused = described(readClipIn(folder, 0));
        ASSERT_EQ(unrefused.starts_with("read: "), row.change == nullptr) << unrefused;
        std::vector<std::string> wrong;
        size_t refused = 1;
        for (;; ++refused) {
            const ClipReading reading = readClipIn(folder, refused);
            if (!reading.reached) {
                break;
            }
            const std::string outcome = described(reading);
            const bool shortage =
                outcome.starts_with(folder.string()) && (outcome.ends_with(Result::outOfMemoryMessage()) ||
                                                         outcome.ends_with(" is too large to hold in memory"));
            if (outcome != unrefused && !shortage) {
                wrong.push_back("allocation " + std::to_string(refused) + " refused: " + outcome.substr(0, 200));
            }
        }
        EXPECT_GT(refused, 1u) << "no allocation of the reading was refused";
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << refused - 1 << " refusals went wrong, the first:\n"
                                   << (wrong.empty() ? "" : wrong.front());
    }
}

} // namespace
