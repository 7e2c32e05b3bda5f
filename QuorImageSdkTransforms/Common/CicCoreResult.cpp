#include "QuorImageSdkTransforms/Common/CicCoreResult.h"

#include "QuorImageSdk/Types/Result.h"

#include <string>

namespace QuorImageSdkTransforms::Common {

void checkCoreResult(int code, std::string_view label)
{
    if (code != 0) {
        const std::string message = std::string(label) + " Camera image core error code: " + std::to_string(code);
        throw QuorImageSdk::Result(QuorImageSdk::ResultCodeUnknownError, message.c_str());
    }
}

} // namespace QuorImageSdkTransforms::Common
