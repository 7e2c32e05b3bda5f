#include "QuorImageSdk/Types/ResultBoundary.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>

namespace QuorImageSdk {

namespace {

// ResultCodeUnknownError naming the exception. Built as a string, which throws a shortage (a stream
// would keep a text cut short).
Result namedException(const std::exception& exception)
{
    const std::string text = std::string("std::exception '") + exception.what() + "' occurred";
    return Result(ResultCodeUnknownError, text.c_str());
}

} // namespace

Result resultFromCurrentException() noexcept
{
    try {
        try {
            throw;
        } catch (const Result& result) {
            return result;
        } catch (const std::bad_array_new_length& exception) {
            // A size out of range, not a shortage.
            return namedException(exception);
        } catch (const std::bad_alloc&) {
            return Result::outOfMemory();
        } catch (const std::exception& exception) {
            return namedException(exception);
        } catch (...) {
            return Result(ResultCodeUnknownError, "unknown exception occurred");
        }
    } catch (...) {
        // The Result could not be built or copied: memory is short.
        return Result::outOfMemory();
    }
}

bool isOutOfMemory(const Result& result) noexcept
{
    return result.getCode() == ResultCodeUnknownError &&
           std::strcmp(result.getMessage(), Result::outOfMemoryMessage()) == 0;
}

Result failedResult(int32_t code, const char* message) noexcept
{
    try {
        return Result(code, message);
    } catch (...) {
        return Result::outOfMemory();
    }
}

namespace {

// A copy of a failure, or the out-of-memory Result when the copy cannot be made.
Result copyOrOutOfMemory(const Result& result) noexcept
{
    try {
        return Result(result);
    } catch (...) {
        return Result::outOfMemory();
    }
}

} // namespace

void throwIfFailed(const Result& result)
{
    if (!result.isSuccess()) {
        throw copyOrOutOfMemory(result);
    }
}

} // namespace QuorImageSdk
