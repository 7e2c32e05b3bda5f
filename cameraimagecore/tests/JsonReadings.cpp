/*
 * Runs one text through the JSON library's CharReader or through parseJsonText. Both are wrapped
 * alike, so a thrown exception becomes a failed reading. Two readings are then compared down to
 * the bits of each double.
 */
#include "JsonReadings.h"

#include "text/cicJsonText.h"

#include <bit>
#include <cstdint>
#include <exception>
#include <memory>

namespace TestSupport {

namespace {

template <typename Parse>
JsonReading readingOf(const Parse& parse)
{
    JsonReading reading;
    try {
        reading.parsed = parse(reading.root, reading.errors);
    } catch (const std::exception& error) {
        reading.parsed = false;
        reading.errors = std::string("thrown: ") + error.what();
    }
    return reading;
}

// Compares type, offsets and comments before values, then recurses into arrays and objects member
// by member, in order.
bool sameTrees(const Json::Value& a, const Json::Value& b)
{
    if (a.type() != b.type() || a.getOffsetStart() != b.getOffsetStart() || a.getOffsetLimit() != b.getOffsetLimit()) {
        return false;
    }
    for (const Json::CommentPlacement placement :
         {Json::commentBefore, Json::commentAfterOnSameLine, Json::commentAfter}) {
        if (a.getComment(placement) != b.getComment(placement)) {
            return false;
        }
    }
    if (a.type() == Json::realValue) {
        // Bits, not ==, so that 0.0 and -0.0 count as different.
        return std::bit_cast<uint64_t>(a.asDouble()) == std::bit_cast<uint64_t>(b.asDouble());
    }
    if (!a.isArray() && !a.isObject()) {
        return a == b;
    }
    if (a.size() != b.size()) {
        return false;
    }
    // The sizes are equal, so j stays in range while i walks through a.
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i.name() != j.name() || !sameTrees(*i, *j)) {
            return false;
        }
    }
    return true;
}

} // namespace

JsonReading libraryReading(const std::string& text)
{
    return readingOf([&](Json::Value& root, std::string& errors) {
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    });
}

JsonReading passReading(const std::string& text)
{
    return readingOf([&](Json::Value& root, std::string& errors) {
        return camera_image_core::parseJsonText(text.data(), text.data() + text.size(), root, errors);
    });
}

bool sameReadings(const JsonReading& a, const JsonReading& b)
{
    return a.parsed == b.parsed && a.errors == b.errors && (!a.parsed || sameTrees(a.root, b.root));
}

std::string describe(const JsonReading& reading)
{
    return reading.parsed ? reading.root.toStyledString() : "not parsed: " + reading.errors;
}

} // namespace TestSupport
