// The input of the transform fuzz target, shared with its seed writer. An input picks one stage
// template of the example road (a transform with the descriptor, parameters, frame metadata and
// frame bytes the road hands it) and lists edits to apply to it before the host sequence runs:
//
//   byte 0   template index (modulo the number of templates)
//   byte 1   run flags: bit 0 a second push; bits 1-2 the stream length (0 the template's, then
//            1, 2 and 0 "no last position"); bit 3 the stream starts at its last position
//   then     edits, each:
//     byte   target (bits 0-1: descriptor, parameters, frame metadata, frame block) and action
//            (bits 2-4, see EditAction)
//     byte   element path: the low nibble picks a sub-element of the target's root (0: the root,
//            n: sub-element n - 1 modulo their count), the high nibble one of that sub-element's;
//            0xff, a length byte and that many bytes: the root's first sub-element of that tag
//            (added when there is none)
//     key    a byte below 0xff: the property of that index (modulo the element's count); 0xff,
//            a length byte and that many bytes: a key by name
//     value  (set actions only) a type byte (ValueType) and its bytes, little-endian
//   A block edit has no path or key: a set gives the block size as the template's plus a signed
//   32-bit delta, a fill a byte to fill the frame with.
//
// An input that ends inside an edit ends the list there.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace TransformFuzz {

enum Target : uint8_t { TargetDescriptor = 0, TargetParameters = 1, TargetFrame = 2, TargetBlock = 3 };

enum EditAction : uint8_t {
    ActionSet = 0,           // set a property (or, on the block, its size)
    ActionRemove = 1,        // remove the property (or, on the block, fill it with a byte)
    ActionRemoveElement = 2, // remove the element the path names (not the root)
    ActionAddElement = 3,    // add an empty sub-element named by the key to the path's element
    ActionDropElement = 4,   // pass a null element instead of the target (descriptor or parameters)
};

enum ValueType : uint8_t {
    ValueUInt32 = 0,
    ValueInt32 = 1,
    ValueUInt64 = 2,
    ValueInt64 = 3,
    ValueFloat = 4,    // the 32 bits of the float: NaN and infinities included
    ValueRational = 5, // a signed 64-bit numerator and denominator
    ValueText = 6,     // a length byte and the text
    ValueBool = 7,
    ValueUInt16Array = 8, // a 32-bit length (capped) and a 16-bit value that every entry holds
    ValueFloatArray = 9,  // a 32-bit length (capped) and the 32 bits of the value every entry holds
    ValueOffset = 10,     // a signed 32-bit delta added to the current number, kept in its type
    ValueTypeCount = 11,
};

// The largest array an edit makes, in entries.
constexpr uint32_t kMaxArrayLength = 1u << 20;

constexpr uint8_t kKeyByName = 0xff;
constexpr uint8_t kPathByName = 0xff;

// Builds inputs for the seed writer.
class InputWriter {
public:
    InputWriter(uint8_t templateIndex, uint8_t flags) { m_bytes = {templateIndex, flags}; }

    InputWriter& setUInt32(Target target, uint8_t path, std::string_view key, uint32_t value)
    {
        return set(target, path, key, ValueUInt32, &value, 4);
    }
    InputWriter& setInt32(Target target, uint8_t path, std::string_view key, int32_t value)
    {
        return set(target, path, key, ValueInt32, &value, 4);
    }
    InputWriter& setUInt64(Target target, uint8_t path, std::string_view key, uint64_t value)
    {
        return set(target, path, key, ValueUInt64, &value, 8);
    }
    InputWriter& offset(Target target, uint8_t path, std::string_view key, int32_t delta)
    {
        return set(target, path, key, ValueOffset, &delta, 4);
    }
    InputWriter& setText(Target target, uint8_t path, std::string_view key, std::string_view text)
    {
        std::vector<uint8_t> value{static_cast<uint8_t>(text.size())};
        value.insert(value.end(), text.begin(), text.end());
        return set(target, path, key, ValueText, value.data(), value.size());
    }
    InputWriter& setFloat(Target target, uint8_t path, std::string_view key, float value)
    {
        return set(target, path, key, ValueFloat, &value, 4);
    }
    // An empty array of 16-bit values.
    InputWriter& setEmptyUInt16Array(Target target, uint8_t path, std::string_view key)
    {
        const uint8_t value[6] = {};
        return set(target, path, key, ValueUInt16Array, value, sizeof value);
    }
    // The path of the root's first sub-element of a tag; use as the path of the next edit.
    InputWriter& inElement(std::string_view tag)
    {
        m_pathTag = tag;
        return *this;
    }
    InputWriter& remove(Target target, uint8_t path, std::string_view key)
    {
        m_bytes.push_back(static_cast<uint8_t>(target | ActionRemove << 2));
        appendPath(path);
        appendKey(key);
        return *this;
    }
    InputWriter& blockSize(int32_t delta)
    {
        m_bytes.push_back(static_cast<uint8_t>(TargetBlock | ActionSet << 2));
        appendRaw(&delta, 4);
        return *this;
    }

    std::string text() const { return std::string(m_bytes.begin(), m_bytes.end()); }

private:
    InputWriter& set(Target target, uint8_t path, std::string_view key, ValueType type, const void* value, size_t size)
    {
        m_bytes.push_back(static_cast<uint8_t>(target | ActionSet << 2));
        appendPath(path);
        appendKey(key);
        m_bytes.push_back(type);
        appendRaw(value, size);
        return *this;
    }
    void appendPath(uint8_t path)
    {
        if (m_pathTag.empty()) {
            m_bytes.push_back(path);
            return;
        }
        m_bytes.push_back(kPathByName);
        m_bytes.push_back(static_cast<uint8_t>(m_pathTag.size()));
        m_bytes.insert(m_bytes.end(), m_pathTag.begin(), m_pathTag.end());
        m_pathTag = {};
    }
    void appendKey(std::string_view key)
    {
        m_bytes.push_back(kKeyByName);
        m_bytes.push_back(static_cast<uint8_t>(key.size()));
        m_bytes.insert(m_bytes.end(), key.begin(), key.end());
    }
    void appendRaw(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }

    std::vector<uint8_t> m_bytes;
    std::string_view m_pathTag;
};

} // namespace TransformFuzz
