#pragma once

#include "QuorImageSdk/Types/Visibility.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace QuorImageSdk {

// Status codes carried by a failed Result.
enum ResultCode : int32_t {
    ResultCodeSuccess = 0,
    ResultCodeUnknownError = 1,
    ResultCodeUnknownException = 2,
    ResultCodeNoMoreItems = 3,
    ResultCodeIndexOutOfBounds = 4,
    ResultCodeInvalidArgument = 5,
    ResultCodeInvalidFormat = 6,
    ResultCodeInvalidValue = 7,
    ResultCodeInvalidState = 8,
    ResultCodeNotImplemented = 9,
    ResultCodeOperationNotSupported = 10,
    ResultCodeMemoryAccessError = 11,
    ResultCodeNotFound = 12,
};

// The status of every interface operation and the exception type thrown inside the SDK.
// An empty Result (no record) is a success and costs no allocation; a failure owns a heap
// record with a code and a message. Copies are deep, except of the out-of-memory Result, which
// shares one record that is never freed, so that a shortage can be reported without memory.
// Making or copying a failure throws std::bad_alloc when memory is short (failedResult of
// ResultBoundary.h gives the out-of-memory Result instead).
class QUORIMAGESDK_SHARED_TYPE Result {
public:
    Result() noexcept = default;
    Result(int32_t code, const char* message);
    explicit Result(const char* message);
    // Builds "Error '<message>' occurred in file '<file>', line <line>.".
    Result(int32_t code, const char* message, const char* file, int32_t line);
    Result(const Result& other);
    Result& operator=(const Result& other);
    ~Result();

    static Result success() noexcept { return Result(); }
    // Code 1 "std::exception '<std::bad_alloc's text>' occurred": what an interface reports for a
    // shortage of memory. Needs no allocation.
    static Result outOfMemory() noexcept;

    int32_t getCode() const noexcept;
    const char* getCodeName() const noexcept;
    const char* getMessage() const noexcept;
    bool isSuccess() const noexcept;

    friend bool operator==(const Result& a, const Result& b) noexcept;
    friend bool operator!=(const Result& a, const Result& b) noexcept { return !(a == b); }

private:
    struct Record {
        int32_t code;
        std::string message;
        // Set on the out-of-memory record alone, whose text it is (its message stays empty).
        const char* fixedMessage = nullptr;
    };

    // Takes over a record, or shares the out-of-memory one.
    explicit Result(Record* record) noexcept
        : m_record(record)
    {
    }
    static bool owns(const Record* record) noexcept { return record && !record->fixedMessage; }

    Record* m_record = nullptr;
};

// The name of a code as a failed Result reports it ("UNKNOWN_ERROR_CODE" outside 0..12).
const char* resultCodeName(int32_t code) noexcept;

// Writes a Result as it appears in log lines: code name, ": " and message.
std::ostream& operator<<(std::ostream& stream, const Result& result);

} // namespace QuorImageSdk
