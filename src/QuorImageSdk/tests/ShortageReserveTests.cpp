// The reserve of shortage records with memory refused throughout: its stated limit, that a spent
// reserve fills again once memory allows, and that a copy of a shortage never throws. Each case runs
// in a child process (a death test), since its failure is the end of the process.
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "RefusedAllocations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace QuorImageSdk {
namespace {

// The records each copy of the SDK's code keeps ahead, as Result.h and README state them.
constexpr size_t kReserveSize = 128;
constexpr const char* kSpentLine = "out of memory, and the reserve of shortage results is spent";

// A failure made the ordinary way tops the reserve up, so that a case starts with it full whatever
// the cases before it handed over.
void fillReserve()
{
    const Result failure(ResultCodeInvalidValue, "made with memory");
    ASSERT_FALSE(failure.isSuccess());
}

// What a module's copy of Result does with a record it received and lets go of: deletes it, so
// that it never comes back to this copy's reserve.
void deleteAsTheOtherSide(Result& result)
{
    struct OtherSideRecord {
        int32_t code;
        std::string message;
    };
    OtherSideRecord* record = nullptr;
    std::memcpy(&record, static_cast<const void*>(&result), sizeof record);
    delete record;
    OtherSideRecord* const none = nullptr;
    std::memcpy(static_cast<void*>(&result), &none, sizeof none);
}

// A shortage made in its place, without a copy that would take a second record for a moment.
struct HeldShortage {
    HeldShortage()
        : result(Result::outOfMemory())
    {
    }
    Result result;
};

// Shortages made with every allocation refused, each kept in held (whose room is reserved).
void holdShortages(std::vector<HeldShortage>& held, size_t count)
{
    TestSupport::runWithEveryAllocationRefused([&] {
        for (size_t i = 0; i < count; ++i) {
            held.emplace_back();
        }
    });
}

// The process ends only with as many shortages held at once as the reserve holds, and then with
// its line; up to that, any number of shortages let go of come back to it.
TEST(ShortageReserveDeathTest, EndsOnlyWithTheWholeReserveHeldAtOnce)
{
    fillReserve();
    EXPECT_EXIT(
        {
            std::vector<HeldShortage> held;
            held.reserve(kReserveSize + 1);
            holdShortages(held, kReserveSize - 1);
            TestSupport::runWithEveryAllocationRefused([] {
                for (int i = 0; i < 1000; ++i) {
                    const Result dropped = Result::outOfMemory();
                    static_cast<void>(dropped);
                }
            });
            holdShortages(held, 1);
            std::exit(held.size() == kReserveSize && isOutOfMemory(held.back().result) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_DEATH(
        {
            std::vector<HeldShortage> held;
            held.reserve(kReserveSize + 1);
            holdShortages(held, kReserveSize + 1);
        },
        kSpentLine);
}

// A reserve spent to its last record, its records lost to the other side, fills again at the next
// shortage once memory allows: a whole reserve can then be handed over again with memory refused.
TEST(ShortageReserveDeathTest, ASpentReserveFillsAgainWhenMemoryAllows)
{
    fillReserve();
    EXPECT_EXIT(
        {
            const auto handOverAll = [] {
                TestSupport::runWithEveryAllocationRefused([] {
                    for (size_t i = 0; i < kReserveSize; ++i) {
                        Result shortage = Result::outOfMemory();
                        deleteAsTheOtherSide(shortage);
                    }
                });
            };
            handOverAll();
            {
                // Memory is back for the next shortage (a large block refused, say).
                const Result withMemory = Result::outOfMemory();
                static_cast<void>(withMemory);
            }
            handOverAll();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// A copy of a held shortage takes a record of the reserve and throws nothing: with the reserve's
// last record it is made without memory, and with none left the process ends with the reserve's
// line, as outOfMemory does; never std::bad_alloc.
TEST(ShortageReserveDeathTest, ACopyOfAShortageThrowsNothingWhateverIsLeft)
{
    fillReserve();
    EXPECT_EXIT(
        {
            std::vector<HeldShortage> held;
            held.reserve(kReserveSize + 1);
            Result assigned(ResultCodeInvalidValue, "");
            holdShortages(held, kReserveSize - 2);
            TestSupport::runWithEveryAllocationRefused([&] {
                held.push_back(held.front());
                assigned = held.front().result;
            });
            std::exit(held.back().result == held.front().result && assigned == held.front().result ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_DEATH(
        {
            std::vector<HeldShortage> held;
            held.reserve(kReserveSize + 1);
            holdShortages(held, kReserveSize);
            TestSupport::runWithEveryAllocationRefused([&] { held.push_back(held.front()); });
        },
        kSpentLine);
}

} // namespace
} // namespace QuorImageSdk
