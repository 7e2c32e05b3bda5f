#include "ExtendedAttributes.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace Road {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

bool isCarried(std::string_view name)
{
    return name == kAccessAcl || name.starts_with("user.") || name.starts_with("trusted.");
}

// Reads a list or a value whose size may change between asking and reading; false with errno set.
bool readGrowing(std::vector<char>& bytes, const std::function<ssize_t(char*, size_t)>& read)
{
    for (;;) {
        const ssize_t size = read(nullptr, 0);
        if (size <= 0) {
            // Read with no room, a list or value would give its size again rather than its bytes.
            bytes.clear();
            return size == 0;
        }
        bytes.resize(static_cast<size_t>(size));
        const ssize_t got = read(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
}

std::string failure(const std::string& name, int error)
{
    return "its extended attribute " + name + " cannot be kept: " + std::strerror(error);
}

} // namespace

std::string carryExtendedAttributes(const std::string& from, int to)
{
    std::vector<char> names;
    if (!readGrowing(names, [&](char* list, size_t size) { return ::listxattr(from.c_str(), list, size); })) {
        // A file system without extended attributes has none to carry.
        return errno == ENOTSUP ? std::string()
                                : "its extended attributes cannot be read: " + std::string(std::strerror(errno));
    }
    bool hasAccessAcl = false;
    for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const std::string name(names.data() + at);
        if (!isCarried(name)) {
            continue;
        }
        std::vector<char> value;
        if (!readGrowing(
                value, [&](char* bytes, size_t size) { return ::getxattr(from.c_str(), name.c_str(), bytes, size); })) {
            if (errno == ENODATA) {
                continue; // removed since it was listed
            }
            return failure(name, errno);
        }
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
            return failure(name, errno);
        }
        hasAccessAcl = hasAccessAcl || name == kAccessAcl;
    }
    if (!hasAccessAcl && ::fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return failure(kAccessAcl, errno);
    }
    return {};
}

} // namespace Road
