#pragma once

#include <json/json.h>

#include <string>

namespace camera_image_core {

// Parses the JSON text [begin, end) into root as the JSON library does with its default settings
// (comments allowed, a leading UTF-8 byte-order mark skipped) in the classic locale, whatever the
// host's global C++ locale: the library itself reads the numbers that are not plain integers (a
// '+', a fraction or an exponent) in that locale. False, with the library's errors, when the text
// is not JSON.
bool parseJsonText(const char* begin, const char* end, Json::Value& root, std::string& errors);

} // namespace camera_image_core
