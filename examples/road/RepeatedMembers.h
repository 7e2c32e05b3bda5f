// A clip's metadata file checked for members given more than once where the schema allows them
// once. The metadata tree keeps one value per property name, the last one given, so that a file
// giving colorTemperature twice would develop with its second value: the check reads the document
// itself, element by element, as the metadata reader does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Road {

// Throws a Result (ResultCodeInvalidFormat) naming `path` when the document `text`, which the SDK's
// reader read already, gives a member that the built-in schema of its element declares for one
// occurrence more than once: "PATH: colorTemperature is given more than once in
// quorRawFrameCaptureSet, whose schema allows it once.". Members that the schema allows several
// times, and those it admits only through its wildcard, may repeat, except `hostMember` (when given):
// a member of the root that the host reads itself, one value of it, "PATH: pitch is given more than
// once in quorRawFrameCaptureSet; the host reads it once.". A shortage of memory throws
// std::bad_alloc.
void refuseRepeatedMembers(const std::vector<uint8_t>& text, const std::filesystem::path& path,
                           const char* hostMember = nullptr);

} // namespace Road
