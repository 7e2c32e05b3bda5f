#include "QuorImageSdk/Types/Result.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace QuorImageSdk {
namespace {

// Threads that make, copy, assign and let go of shortages at once share one reserve of records:
// each Result holds a record of its own with the shortage's code and text, whoever took it.
TEST(ShortageResultThreads, ThreadsTakeAndGiveBackRecordsOfTheirOwn)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                // More than the reserve holds at once, across the threads.
                Result held[40];
                for (Result& result : held) {
                    result = Result::outOfMemory();
                }
                const Result copy(held[round % 40]);
                held[0] = copy;
                for (const Result& result : held) {
                    if (result.getCode() != 1 ||
                        std::strcmp(result.getMessage(), "std::exception 'std::bad_alloc' occurred") != 0) {
                        ++wrong;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace QuorImageSdk
