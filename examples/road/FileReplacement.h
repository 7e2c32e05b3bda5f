// Replaces a file as a whole: the bytes go to a new temporary file beside it, which is renamed over
// it only once every byte is written and the file closed, so that a write that fails part-way (a
// full disk, a file size limit) leaves an earlier file of that name as it was and nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Road {

// Throws std::runtime_error("cannot write PATH: <the system's reason>"). A path that names a device
// or a pipe (such as /dev/stdout) is written in place, having no earlier file to keep; one that is
// a symbolic link has its target replaced and stays a link.
void replaceFile(const std::string& path, const uint8_t* data, size_t size);

} // namespace Road
