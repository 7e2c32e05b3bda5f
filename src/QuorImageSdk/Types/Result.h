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
// record with a code and a message, which its destructor deletes. Copies are deep. The record is
// plain heap memory in every case, so that the other side of the plug-in interface may copy and
// delete any Result it receives. Making or copying a failure throws std::bad_alloc when memory is
// short, except for the out-of-memory Result (see outOfMemory).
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
    // shortage of memory. Its record, like the record of a copy of it, is taken from a reserve of
    // 128 records built ahead on the heap, without allocating, and goes back to it when a Result
    // lets it go (destroyed, or assigned another value); the reserve is topped up when memory allows.
    // Neither this nor a copy of a shortage throws; the process ends with a line on standard error
    // when the reserve in use is spent and the heap refuses a record too. A module that shares the
    // host's reserve (ShortageReserveSharing.h) takes from it, and the shortages it hands over come
    // back to it: the end comes only when 128 of its records are held at once with memory refused.
    // A module that keeps a reserve of its own (one without the sharing export, or under a host that
    // does not share) loses each shortage it hands over that the host lets go of, since a reserve
    // keeps back only the records it gave out: with memory refused throughout since, the module's
    // 129th such shortage ends the process. Result has no move operations, so a move is a copy: a
    // shortage moved (or copied) holds a second record until its source goes. With 127 shortages
    // held, a 128th that is moved is the end; for a module of its own reserve, so is the 128th
    // shortage that it moves before handing it over.
    static Result outOfMemory() noexcept;
    // The message of outOfMemory(), for comparisons; it needs no Result.
    static const char* outOfMemoryMessage() noexcept;

    int32_t getCode() const noexcept;
    const char* getCodeName() const noexcept;
    const char* getMessage() const noexcept;
    bool isSuccess() const noexcept;

    friend bool operator==(const Result& a, const Result& b) noexcept;
    friend bool operator!=(const Result& a, const Result& b) noexcept { return !(a == b); }

private:
    // The layout that crosses the plug-in interface: the code, then the message.
    struct Record {
        int32_t code;
        std::string message;
    };
    // Result.cpp keeps shortage records ready under this name.
    friend class ShortageReserve;

    Record* m_record = nullptr;
};

// The name of a code as a failed Result reports it ("UNKNOWN_ERROR_CODE" outside 0..12).
const char* resultCodeName(int32_t code) noexcept;

// Writes a Result as it appears in log lines: code name, ": " and message.
std::ostream& operator<<(std::ostream& stream, const Result& result);

} // namespace QuorImageSdk
