#include "QuorImageSdk/Types/NumericCast.h"

#include "QuorImageSdk/Types/Result.h"

#include <limits>
#include <new>
#include <string>
#include <typeinfo>

namespace QuorImageSdk::Types {

int32_t checkedCastToInt(int64_t value)
{
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        // Made whole or not at all: a shortage of memory throws the out-of-memory Result.
        try {
            const std::string text =
                "Failed to cast value '" + std::to_string(value) + "' to " + typeid(int).name() + ".";
            throw Result(ResultCodeUnknownError, text.c_str());
        } catch (const std::bad_alloc&) {
            throw Result::outOfMemory();
        }
    }
    return static_cast<int32_t>(value);
}

} // namespace QuorImageSdk::Types
