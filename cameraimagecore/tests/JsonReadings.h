// What the JSON library and the image core's JSON text pass make of a text, for the tests and the
// fuzz target that hold the pass to the library.
#pragma once

#include <json/json.h>

#include <string>

namespace TestSupport {

// A parse's outcome: the tree, or the errors (a thrown exception's message among them).
struct JsonReading {
    bool parsed = false;
    std::string errors;
    Json::Value root;
};

// The library's reading of text with its default settings, in the current global C++ locale.
JsonReading libraryReading(const std::string& text);

// camera_image_core::parseJsonText's reading of text.
JsonReading passReading(const std::string& text);

// Whether both have the same outcome and errors and, when parsed, the same trees: the same types,
// values (doubles bit for bit), member names in the same order, offsets and comments.
bool sameReadings(const JsonReading& a, const JsonReading& b);

// The reading as text, for a failure message.
std::string describe(const JsonReading& reading);

} // namespace TestSupport
