/*
 * Checks that each platform-id accessor returns one shared identifier even when eight threads call
 * it first at the same time, and that its text equals the fixed string.
 */
#include "QuorImageSdk/Platform/PlatformIds.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace QuorImageSdk::Platform {
namespace {

TEST(PlatformIds, FirstCallsFromManyThreadsShareOneIdentifierWithTheFixedText)
{
    const struct {
        const Types::UUID& (*accessor)();
        const char* text;
    } cases[] = {
        {cpuPlatformId, "6a4378d6-6ed5-11ea-bc55-0242ac130003"},
        {cudaPlatformId, "fa7d96e2-6d19-11ea-bc55-0242ac130003"},
        {openClPlatformId, "0c928efa-6d1a-11ea-bc55-0242ac130003"},
        {metalPlatformId, "0c928efa-6d1a-11ea-bc55-0242ac130004"},
    };
    for (const auto& c : cases) {
        std::vector<const Types::UUID*> seen(8, nullptr);
        std::vector<std::thread> threads;
        for (auto& slot : seen) {
            // Each thread writes only its own slot, so the slots need no lock.
            threads.emplace_back([&slot, &c] { slot = &c.accessor(); });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        for (const Types::UUID* id : seen) {
            // One address for all eight calls shows that the identifier was made once.
            EXPECT_EQ(id, seen.front());
        }
        EXPECT_STREQ(seen.front()->toString().c_str(), c.text);
    }
    // Distinct platforms must not share an identifier.
    EXPECT_NE(cpuPlatformId(), cudaPlatformId());
    EXPECT_NE(openClPlatformId(), metalPlatformId());
}

} // namespace
} // namespace QuorImageSdk::Platform
