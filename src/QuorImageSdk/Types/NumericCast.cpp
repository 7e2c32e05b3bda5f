#include "QuorImageSdk/Types/NumericCast.h"

#include "QuorImageSdk/Types/Result.h"

#include <limits>
#include <sstream>
#include <string>
#include <typeinfo>

namespace QuorImageSdk::Types {

int32_t checkedCastToInt(int64_t value)
{
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        std::ostringstream text;
        text << "Failed to cast value '" << std::to_string(value) << "' to " << typeid(int).name() << ".";
        throw Result(ResultCodeUnknownError, text.str().c_str());
    }
    return static_cast<int32_t>(value);
}

} // namespace QuorImageSdk::Types
