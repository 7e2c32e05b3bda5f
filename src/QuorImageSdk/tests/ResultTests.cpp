#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdk/tests/HostRoundingMode.h"
#include "RefusedAllocations.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace QuorImageSdk {
namespace {

TEST(Result, CodeNamesCoverEveryCodeAndNameOthersUnknown)
{
    const struct {
        int32_t code;
        const char* name;
    } cases[] = {
        {0, "SUCCESS"},
        {1, "UNKNOWN_ERROR"},
        {2, "UNKNOWN_EXCEPTION"},
        {3, "NO_MORE_ITEMS"},
        {4, "INDEX_OUT_OF_BOUNDS"},
        {5, "INVALID_ARGUMENT"},
        {6, "INVALID_FORMAT"},
        {7, "INVALID_VALUE"},
        {8, "INVALID_STATE"},
        {9, "NOT_IMPLEMENTED"},
        {10, "OPERATION_NOT_SUPPORTED"},
        {11, "MEMORY_ACCESS_ERROR"},
        {12, "NOT_FOUND"},
        {13, "UNKNOWN_ERROR_CODE"},
        {-1, "UNKNOWN_ERROR_CODE"},
        {INT32_MIN, "UNKNOWN_ERROR_CODE"},
    };
    for (const auto& c : cases) {
        const Result result(c.code, "m");
        EXPECT_STREQ(result.getCodeName(), c.name) << "code " << c.code;
        EXPECT_EQ(result.getCode(), c.code);
    }
}

TEST(Result, EmptyResultIsSuccessWithoutMessage)
{
    const Result empty = Result::success();
    EXPECT_EQ(empty.getCode(), 0);
    EXPECT_STREQ(empty.getCodeName(), "SUCCESS");
    EXPECT_STREQ(empty.getMessage(), "");
    EXPECT_TRUE(empty.isSuccess());
    EXPECT_EQ(empty, Result());
}

TEST(Result, CodeZeroWithMessageIsSuccessButNotEqualToEmpty)
{
    const Result note(0, "note");
    EXPECT_TRUE(note.isSuccess());
    EXPECT_STREQ(note.getCodeName(), "SUCCESS");
    EXPECT_STREQ(note.getMessage(), "note");
    EXPECT_NE(note, Result::success());
}

TEST(Result, MessagesAndEquality)
{
    EXPECT_EQ(Result(5, nullptr), Result(5, ""));
    EXPECT_STREQ(Result(5, nullptr).getMessage(), "");
    EXPECT_EQ(Result(7, "a"), Result(7, "a"));
    EXPECT_NE(Result(7, "a"), Result(7, "b"));
    EXPECT_NE(Result(7, "a"), Result(8, "a"));
    EXPECT_NE(Result(7, "a"), Result(7, "ab"));

    const Result messageOnly("plain");
    EXPECT_EQ(messageOnly.getCode(), 1);
    EXPECT_STREQ(messageOnly.getMessage(), "plain");
    EXPECT_STREQ(Result(static_cast<const char*>(nullptr)).getMessage(), "");
}

TEST(Result, LocatedMessageNamesFileAndLine)
{
    EXPECT_STREQ(Result(6, "bad header", "reader", 12).getMessage(),
                 "Error 'bad header' occurred in file 'reader', line 12.");
    const Result nulls(6, nullptr, nullptr, 0);
    EXPECT_EQ(nulls.getCode(), 6);
    EXPECT_STREQ(nulls.getMessage(), "Error '' occurred in file '', line 0.");
}

TEST(Result, CopiesAreDeepAndAssignmentCoversEveryCombination)
{
    Result failed(7, "failed");
    Result copy = failed;
    failed = Result(3, "changed");
    EXPECT_EQ(copy, Result(7, "failed"));

    Result& alias = copy;
    copy = alias;
    EXPECT_EQ(copy, Result(7, "failed"));

    copy = Result::success();
    EXPECT_TRUE(copy.isSuccess());
    EXPECT_EQ(copy, Result());

    Result empty;
    empty = failed;
    EXPECT_EQ(empty, Result(3, "changed"));

    Result stillEmpty;
    stillEmpty = Result();
    EXPECT_EQ(stillEmpty, Result());
}

TEST(Result, StreamsAsCodeNameAndMessage)
{
    std::ostringstream text;
    text << Result(7, "Sample's buffer cannot be null.");
    EXPECT_EQ(text.str(), "INVALID_VALUE: Sample's buffer cannot be null.");
}

TEST(ResultBoundary, MapsWhatTheBodyThrows)
{
    const struct {
        const char* behaviour;
        void (*body)();
        Result expected;
    } cases[] = {
        {"thrown Result returned unchanged", [] { throw Result(8, "state"); }, Result(8, "state")},
        {"standard exception named", [] { throw std::out_of_range("vector"); },
         Result(1, "std::exception 'vector' occurred")},
        {"other exceptions unknown", [] { throw 42; }, Result(1, "unknown exception occurred")},
        {"normal completion is success", [] {}, Result()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(guardInterfaceCall(c.body), c.expected) << c.behaviour;
    }
    EXPECT_EQ(guardInterfaceCall([] { return Result(4, "returned"); }), Result(4, "returned"));
}

// A shortage is reported without memory: the out-of-memory Result is made, copied, assigned and
// compared without an allocation, and reads as an interface names a thrown std::bad_alloc.
TEST(Result, OutOfMemoryNeedsNoAllocation)
{
    const Result expected(1, "std::exception 'std::bad_alloc' occurred");
    Result copy;
    const TestSupport::Allocations made = TestSupport::countAllocations([&] {
        const Result shortage = Result::outOfMemory();
        copy = shortage;
        Result another(copy);
        another = Result::outOfMemory();
    });
    EXPECT_EQ(made.count, 0u);
    EXPECT_EQ(copy, expected);
    EXPECT_TRUE(isOutOfMemory(copy));
    EXPECT_TRUE(isOutOfMemory(expected));
    EXPECT_FALSE(isOutOfMemory(Result(1, "std::exception 'vector' occurred")));
    copy = Result(5, "owned again");
    EXPECT_EQ(copy, Result(5, "owned again"));
}

// The record as a module of the four entry points' layout compiles it from its own headers.
struct OtherSideRecord {
    int32_t code;
    std::string message;
};

// What a Result of the other side does with a failure it received: reads the record through its
// own layout and deletes it as its owner; the Result is left empty. Nothing else owns the record,
// whatever made it, a shortage included.
void handOver(Result& result, int32_t code, const std::string& message)
{
    static_assert(sizeof(Result) == sizeof(OtherSideRecord*));
    OtherSideRecord* record = nullptr;
    std::memcpy(&record, static_cast<const void*>(&result), sizeof record);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->code, code);
    EXPECT_EQ(record->message, message);
    delete record;
    OtherSideRecord* const none = nullptr;
    std::memcpy(static_cast<void*>(&result), &none, sizeof none);
}

// Random sequences of making, copying, assigning and handing over failures, shortages among them,
// each sequence with one allocation refused (or none), against a model of what each Result holds:
// every failure is a record of the four entry points' layout that the receiver deletes; a shortage
// is made and copied whatever is refused; an operation that meets the refusal throws and leaves its
// Result as it was.
TEST(Result, EveryFailureIsARecordTheReceiverDeletesUnderAnyRefusal)
{
    const unsigned seed = std::random_device()();
    std::cout << "seed " << seed << '\n';
    std::mt19937 random(seed);
    using Model = std::optional<std::pair<int32_t, std::string>>;
    const Model shortage = std::make_pair(1, std::string("std::exception 'std::bad_alloc' occurred"));
    const std::string longText(40, 'x');
    for (int sequence = 0; sequence < 200; ++sequence) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", sequence " + std::to_string(sequence));
        constexpr size_t kSlots = 4;
        std::vector<Result> results(kSlots);
        std::vector<Model> model(kSlots);
        const size_t refused = random() % 12;
        const auto steps = [&] {
            for (int step = 0; step < 24; ++step) {
                const size_t at = random() % kSlots;
                const size_t from = random() % kSlots;
                const unsigned kind = random() % 5;
                const int32_t code = static_cast<int32_t>(random() % 13);
                const char* const text = random() % 2 ? longText.c_str() : "short";
                // What the slot is to hold; the model's own allocations may meet the refusal too,
                // which skips the step.
                Model next;
                try {
                    next = kind == 0   ? Model(std::make_pair(code, std::string(text)))
                           : kind == 1 ? shortage
                           : kind == 2 ? model[from]
                           : kind == 3 ? model[at]
                                       : Model();
                } catch (const std::bad_alloc&) {
                    continue;
                }
                const bool shortageMade = kind == 1 || ((kind == 2 || kind == 3) && model[from] == shortage);
                try {
                    switch (kind) {
                    case 0:
                        results[at] = Result(code, text);
                        break;
                    case 1:
                        results[at] = Result::outOfMemory();
                        break;
                    case 2:
                        results[at] = results[from];
                        break;
                    case 3: {
                        const Result copy(results[from]);
                        ASSERT_EQ(copy, results[from]);
                        break;
                    }
                    default:
                        if (model[at]) {
                            handOver(results[at], model[at]->first, model[at]->second);
                        }
                        break;
                    }
                    model[at] = std::move(next);
                } catch (const std::bad_alloc&) {
                    EXPECT_FALSE(shortageMade) << "a shortage could not be made or copied";
                }
                for (size_t i = 0; i < kSlots; ++i) {
                    ASSERT_EQ(results[i].getCode(), model[i] ? model[i]->first : 0) << "slot " << i;
                    ASSERT_STREQ(results[i].getMessage(), model[i] ? model[i]->second.c_str() : "") << "slot " << i;
                }
            }
        };
        if (refused == 0) {
            steps();
        } else {
            TestSupport::runWithAllocationRefused(refused, steps);
        }
        for (size_t i = 0; i < kSlots; ++i) {
            if (model[i]) {
                handOver(results[i], model[i]->first, model[i]->second);
            }
        }
    }
}

// More shortages handed to the other side than any reserve could hold ahead: each is a record of
// its own, made without memory while memory is short.
TEST(Result, ShortagesHandedOverOutnumberAnyReserve)
{
    for (int i = 0; i < 1000; ++i) {
        Result shortage;
        TestSupport::runWithAllocationRefused(1, [&] { shortage = Result::outOfMemory(); });
        handOver(shortage, 1, "std::exception 'std::bad_alloc' occurred");
    }
}

// Whichever allocation of the mapping is refused (the Result's record, its text, a copy of a thrown
// Result), the boundary returns the out-of-memory Result instead of throwing.
TEST(ResultBoundary, AShortageWhileTheResultIsMadeGivesTheOutOfMemoryResult)
{
    const std::pair<const char*, void (*)()> bodies[] = {
        {"standard exception", [] { throw std::out_of_range("a text longer than the short-string buffer"); }},
        {"thrown Result", [] { throw Result(8, "a text longer than the short-string buffer"); }},
        {"other exception", [] { throw 42; }},
    };
    for (const auto& [behaviour, thrower] : bodies) {
        void (*const body)() = thrower;
        bool reached = true;
        for (size_t refused = 1; reached; ++refused) {
            bool shortage = false;
            reached = TestSupport::runWithAllocationRefused(refused, [&] {
                try {
                    body();
                } catch (...) {
                    shortage = isOutOfMemory(resultFromCurrentException());
                }
            });
            EXPECT_TRUE(!reached || shortage) << behaviour << ", allocation " << refused;
        }
    }
    EXPECT_TRUE(isOutOfMemory(guardInterfaceCall([] { throw std::bad_alloc(); })));
}

// An interface operation computes to nearest whatever mode the host rounds in, and the host's mode
// comes back when it returns or throws. 1 + 2^-25 is 1 to nearest only.
TEST(ResultBoundary, BodyRoundsToNearestAndTheCallersModeComesBack)
{
    for (const TestSupport::RoundingMode& m : TestSupport::kOtherRoundingModes) {
        const TestSupport::HostRoundingMode host(m.mode);
        volatile float tiny = 0x1p-25f;
        int modeInBody = -1;
        float sum = 0.0f;
        EXPECT_TRUE(guardInterfaceCall([&] {
                        modeInBody = std::fegetround();
                        sum = 1.0f + tiny;
                    }).isSuccess());
        EXPECT_EQ(FE_TONEAREST, modeInBody) << "rounding " << m.name;
        EXPECT_EQ(1.0f, sum) << "rounding " << m.name;
        EXPECT_EQ(m.mode, std::fegetround()) << "rounding " << m.name;
        EXPECT_FALSE(guardInterfaceCall([] { throw Result(ResultCodeUnknownError, "thrown"); }).isSuccess());
        EXPECT_EQ(m.mode, std::fegetround()) << "rounding " << m.name << ", after a throw";
    }
}

TEST(ResultBoundary, ThrowIfFailedPassesFailuresOn)
{
    EXPECT_NO_THROW(throwIfFailed(Result()));
    EXPECT_NO_THROW(throwIfFailed(Result(0, "note")));
    try {
        throwIfFailed(Result(9, "Platform incompatible."));
        FAIL() << "no exception";
    } catch (const Result& thrown) {
        EXPECT_EQ(thrown, Result(9, "Platform incompatible."));
    }
}

} // namespace
} // namespace QuorImageSdk
