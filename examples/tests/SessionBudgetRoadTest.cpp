// A host that develops clip after clip, each on a session of its own (one road, frame 0, then the
// session destroyed), keeps the process's mappings bounded: the streams that a session's command
// queues made leave nothing mapped once their threads have ended.
#include "CudaPlatformTest.h"
#include "DevelopedPicture.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::size_t mappings()
{
    std::ifstream maps("/proc/self/maps");
    std::size_t lines = 0;
    for (std::string line; std::getline(maps, line);)
        ++lines;
    return lines;
}

// Whether the process comes down to at most `most` mappings within a while: a destroyed stream's
// thread ends, and unmaps what it held, shortly after the destroy returned.
bool settlesAtMost(std::size_t most)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mappings() > most) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class SessionBudgetRoad : public RoadTest::CudaPlatformTest {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "what leaked maps only without sanitizers: the test runs in the release build";
#endif
        CudaPlatformTest::SetUp();
    }
};

TEST_F(SessionBudgetRoad, SessionAfterSessionLeavesNoMappingsBehind)
{
    // Enough sessions that two mappings left by each stand far above what the process's other
    // mappings vary by.
    constexpr int kSessions = 150;
    constexpr std::size_t kVariation = 100;
    const Road::Clip clip = Road::readClip(QIS_CLIP_FOLDER "/gen3");
    const std::vector<uint8_t> picture = RoadTest::developedPicture(clip);
    ASSERT_FALSE(picture.empty());
    const std::size_t base = mappings();
    for (int s = 0; s < kSessions; ++s)
        ASSERT_TRUE(RoadTest::developedPicture(clip) == picture) << "session " << s;
    EXPECT_TRUE(settlesAtMost(base + kVariation))
        << mappings() << " mappings after " << kSessions << " sessions, from " << base;
}

} // namespace
