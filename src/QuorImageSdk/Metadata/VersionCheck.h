#pragma once

#include "QuorImageSdk/Types/Result.h"

#include <string_view>

namespace QuorImageSdk::Metadata {

struct MajorMinorVersion {
    int major;
    int minor;
};

// Reads the first two numbers of a version text "major.minor..." into out: an integer, a
// character, an integer and a character, each after optional white space; both characters must
// be "." and both numbers zero or more and within 32 bits. Whatever follows the second dot is
// ignored. ResultCodeInvalidFormat naming the text otherwise, with out untouched.
Result parseVersion(std::string_view text, MajorMinorVersion& out);

// Success when current is at least required by major and minor number (later components never
// count); a parse failure is returned as it is, a smaller version gives ResultCodeOperationNotSupported.
Result checkMinimumVersion(std::string_view current, std::string_view required);

} // namespace QuorImageSdk::Metadata
