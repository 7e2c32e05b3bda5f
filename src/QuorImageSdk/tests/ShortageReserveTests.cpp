// The reserve of shortage records with memory refused throughout: its stated limit, that a spent
// reserve fills again once memory allows, that a copy of a shortage never throws, and that
// assignments give the shortage records they replace back. Each such case runs in a child process (a
// death test), since its failure is the end of the process. And the reserve keeps only the records
// it gave out.
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdk/Types/detail/ShortageReserveSharing.h"
#include "RefusedAllocations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <utility>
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

// A Result's record as the plug-in interface's layout has it, and the one pointer that a Result is.
struct OtherSideRecord {
    int32_t code;
    std::string message;
};

OtherSideRecord* recordOf(const Result& result)
{
    OtherSideRecord* record = nullptr;
    std::memcpy(&record, static_cast<const void*>(&result), sizeof record);
    return record;
}

void setRecord(Result& result, OtherSideRecord* record)
{
    std::memcpy(static_cast<void*>(&result), &record, sizeof record);
}

// What a module's copy of Result does with a record it received and lets go of: deletes it, so
// that it never comes back to this copy's reserve.
void deleteAsTheOtherSide(Result& result)
{
    delete recordOf(result);
    setRecord(result, nullptr);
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

// Assignments over shortages and of shortages, with every allocation refused, many more times than
// the reserve holds: each gives back the shortage record it replaces, so that the whole reserve can
// then be held at once (a success assigned over a shortage lets it go too). An ordinary failure assigned over a shortage needs a record of its own, so
// with memory refused it throws std::bad_alloc and leaves the shortage as it was.
TEST(ShortageReserveDeathTest, AssignmentsGiveTheShortageRecordsTheyReplaceBack)
{
    constexpr int kAssignments = 200;
    struct Assignment {
        const char* name;
        // Assigns into or from ordinary, a failure made with memory.
        std::function<void(Result& ordinary)> assign;
    };
    const Assignment assignments[] = {
        {"an ordinary failure over a shortage",
         [](Result& ordinary) {
             Result shortage = Result::outOfMemory();
             try {
                 shortage = ordinary;
             } catch (const std::bad_alloc&) {
             }
             if (!isOutOfMemory(shortage) && shortage != ordinary)
                 std::exit(2);
         }},
        {"an ordinary failure moved over a shortage",
         [](Result& ordinary) {
             Result shortage = Result::outOfMemory();
             try {
                 shortage = std::move(ordinary);
             } catch (const std::bad_alloc&) {
             }
         }},
        {"a shortage over an ordinary failure",
         [](Result& ordinary) {
             const Result shortage = Result::outOfMemory();
             ordinary = shortage;
             if (!isOutOfMemory(ordinary))
                 std::exit(2);
             ordinary = Result::success();
         }},
        {"a shortage moved over an ordinary failure",
         [](Result& ordinary) {
             Result shortage = Result::outOfMemory();
             ordinary = std::move(shortage);
             ordinary = Result::success();
         }},
        {"a shortage over a shortage",
         [](Result&) {
             Result shortage = Result::outOfMemory();
             const Result other = Result::outOfMemory();
             shortage = other;
         }},
        {"a shortage over itself",
         [](Result&) {
             Result shortage = Result::outOfMemory();
             Result& same = shortage;
             shortage = same;
             if (!isOutOfMemory(shortage))
                 std::exit(2);
         }},
    };
    fillReserve();
    for (const Assignment& assignment : assignments) {
        SCOPED_TRACE(assignment.name);
        EXPECT_EXIT(
            {
                std::vector<Result> ordinaries(kAssignments, Result(ResultCodeInvalidValue, "bad value"));
                TestSupport::runWithEveryAllocationRefused([&] {
                    for (Result& ordinary : ordinaries) {
                        assignment.assign(ordinary);
                    }
                });
                std::vector<HeldShortage> held;
                held.reserve(kReserveSize);
                holdShortages(held, kReserveSize);
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
    }
}

// A record that the reserve did not give out (one that a module hands to the host's keep, say) is
// not kept: the next shortage is still the shortage.
TEST(ShortageReserve, KeepsOnlyTheRecordsItGaveOut)
{
    fillReserve();
    Result foreign(ResultCodeInvalidArgument, "not a shortage");
    const Result taken = Result::outOfMemory();
    const int32_t kept = keepShortageRecord(recordOf(foreign));
    EXPECT_EQ(kept, 0);
    if (kept != 0) {
        // The reserve holds it now.
        setRecord(foreign, nullptr);
    }
    const Result next = Result::outOfMemory();
    EXPECT_TRUE(isOutOfMemory(next)) << next;
}

} // namespace
} // namespace QuorImageSdk
