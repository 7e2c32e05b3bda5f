#include "QuorImageSdk/Types/ResultBoundary.h"

#include <cstring>
#include <exception>
#include <new>
#include <sstream>

namespace QuorImageSdk {

Result resultFromCurrentException() noexcept
{
    try {
        try {
            throw;
        } catch (const Result& result) {
            return result;
        } catch (const std::bad_alloc&) {
            return Result::outOfMemory();
        } catch (const std::exception& exception) {
            std::ostringstream text;
            text << "std::exception '" << exception.what() << "' occurred";
            return Result(ResultCodeUnknownError, text.str().c_str());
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
           std::strcmp(result.getMessage(), Result::outOfMemory().getMessage()) == 0;
}

void throwIfFailed(const Result& result)
{
    if (!result.isSuccess()) {
        throw result;
    }
}

} // namespace QuorImageSdk
