#include "QuorImageSdkTransforms/Common/CicCoreResult.h"

#include "QuorImageSdk/Types/Result.h"
#include "error/cicErrorCode.h"

#include <new>
#include <string>

namespace QuorImageSdkTransforms::Common {

void checkCoreResult(int code, std::string_view label)
{
    if (code == camera_image_core::ErrorCodeOutOfMemory) {
        // The shortage it is, which the interfaces report as one: the input may be sound.
        throw std::bad_alloc();
    }
    if (code != 0) {
        const std::string message = std::string(label) + " Camera image core error code: " + std::to_string(code);
        throw QuorImageSdk::Result(QuorImageSdk::ResultCodeUnknownError, message.c_str());
    }
}

} // namespace QuorImageSdkTransforms::Common
