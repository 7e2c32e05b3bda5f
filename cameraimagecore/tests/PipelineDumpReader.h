#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

struct DumpParameterRecord {
    int32_t id = 0;
    std::array<uint8_t, 60> name{}; // the field as written
    float value = 0.0f;
};

struct DumpNodeRecord {
    uint64_t offset = 0; // of the record
    int32_t id = 0;
    std::string name;
    int32_t category = 0;
    int32_t parentId = 0;
    std::string typeName;
    std::string shortName;
    uint32_t bodySize = 0;
    uint64_t bodyOffset = 0; // of the bytes after the size field
};

// A pipeline dump image read back field by field.
struct DumpImage {
    std::array<uint32_t, 13> words{}; // magic, version, size, parameter offset and count, ...
    uint8_t quorcoreProfile = 0;
    uint8_t quorcoreRatioFull = 0;
    uint8_t quorcoreRatioLow = 0;
    std::vector<DumpParameterRecord> parameters;
    std::vector<DumpNodeRecord> nodes;
    uint64_t endMarkerOffset = 0;

    uint32_t totalSize() const { return words[2]; }
    uint32_t nodeOffset() const { return words[5]; }
};

// Reads the header and the parameter records, then walks the node records by their size fields;
// fails the running test when the walk does not land on the end marker at the header's total size
// or a field lies outside the image.
DumpImage readDump(const std::vector<uint8_t>& buffer, uint64_t size);

} // namespace TestSupport
