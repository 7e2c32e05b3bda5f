#pragma once

#include <json/json.h>

#include <string>

namespace camera_image_core {

// Parses the JSON text [begin, end) into root as the JSON library does with its default settings
// (comments allowed), except that numbers with a fraction or an exponent are read as written
// ("1234.5") whatever the host's global C++ locale: the library reads them in that locale. False,
// with the library's errors, when the text is not JSON.
bool parseJsonText(const char* begin, const char* end, Json::Value& root, std::string& errors);

} // namespace camera_image_core
