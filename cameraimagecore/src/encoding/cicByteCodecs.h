#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace camera_image_core {

// Field codecs of the library's binary formats. Pointer readers take the field's first byte and
// the destination and return the position after the field; writers take the position and the
// value and return the position after it. No alignment is required and no bounds are checked:
// the caller has checked the record's size. The native order of the formats is little-endian;
// the Be variants complete the family with big-endian fields.

const uint8_t* readU8(const uint8_t* p, uint8_t* out) noexcept;
const uint8_t* readU16(const uint8_t* p, uint16_t* out) noexcept;
const uint8_t* readU32(const uint8_t* p, uint32_t* out) noexcept;
const uint8_t* readU64(const uint8_t* p, uint64_t* out) noexcept;
const uint8_t* readF32(const uint8_t* p, float* out) noexcept;

uint8_t* writeU8(uint8_t* p, uint8_t value) noexcept;
uint8_t* writeU16(uint8_t* p, uint16_t value) noexcept;
uint8_t* writeU32(uint8_t* p, uint32_t value) noexcept;
uint8_t* writeU64(uint8_t* p, uint64_t value) noexcept;
uint8_t* writeF32(uint8_t* p, float value) noexcept;

const uint8_t* readBeU8(const uint8_t* p, uint8_t* out) noexcept;
const uint8_t* readBeU16(const uint8_t* p, uint16_t* out) noexcept;
const uint8_t* readBeU32(const uint8_t* p, uint32_t* out) noexcept;
const uint8_t* readBeU64(const uint8_t* p, uint64_t* out) noexcept;
const uint8_t* readBeF32(const uint8_t* p, float* out) noexcept;

uint8_t* writeBeU8(uint8_t* p, uint8_t value) noexcept;
uint8_t* writeBeU16(uint8_t* p, uint16_t value) noexcept;
uint8_t* writeBeU32(uint8_t* p, uint32_t value) noexcept;
uint8_t* writeBeU64(uint8_t* p, uint64_t value) noexcept;
uint8_t* writeBeF32(uint8_t* p, float value) noexcept;

// Little-endian stream codecs, one put or get per byte, lowest byte first. A failed get leaves
// the stream failed; the value is then unspecified.
std::ostream& putU16Le(std::ostream& stream, uint16_t value);
std::ostream& putU32Le(std::ostream& stream, uint32_t value);
std::ostream& putU64Le(std::ostream& stream, uint64_t value);
std::istream& getU32Le(std::istream& stream, uint32_t& value);
std::istream& getU64Le(std::istream& stream, uint64_t& value);

} // namespace camera_image_core
