#include "QuorImageSdk/Types/ResultBoundary.h"

#include <exception>
#include <sstream>

namespace QuorImageSdk {

Result resultFromCurrentException()
{
    try {
        throw;
    } catch (const Result& result) {
        return result;
    } catch (const std::exception& exception) {
        std::ostringstream text;
        text << "std::exception '" << exception.what() << "' occurred";
        return Result(ResultCodeUnknownError, text.str().c_str());
    } catch (...) {
        return Result(ResultCodeUnknownError, "unknown exception occurred");
    }
}

void throwIfFailed(const Result& result)
{
    if (!result.isSuccess()) {
        throw result;
    }
}

} // namespace QuorImageSdk
