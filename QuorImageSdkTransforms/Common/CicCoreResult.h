#pragma once

#include <string_view>

namespace QuorImageSdkTransforms::Common {

// Turns a failed image-core call (a non-zero code) into a thrown ResultCodeUnknownError with the message
// label + " Camera image core error code: " + code, and a call that ran short of memory
// (ErrorCodeOutOfMemory) into std::bad_alloc, the shortage that the interfaces report as one.
// Success passes.
void checkCoreResult(int code, std::string_view label);

} // namespace QuorImageSdkTransforms::Common
