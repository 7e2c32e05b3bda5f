// A bounds-checked view of bytes with a read position. Every read is checked in 64-bit
// arithmetic before it happens; an overrun throws ByteReaderOverrun. Multi-byte numbers are
// big-endian, the byte order of the DRU bitstream.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace dru {

class ByteReaderOverrun : public std::runtime_error {
 public:
  ByteReaderOverrun() : std::runtime_error("read past the end of a byte view") {}
};

class ByteReader {
 public:
  ByteReader(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

  uint64_t size() const { return size_; }
  const uint8_t* data() const { return data_; }

  // A sub-view of `length` bytes starting at `offset` of this view.
  ByteReader sub(uint64_t offset, uint64_t length) const {
    if (offset > size_ || length > size_ - offset) throw ByteReaderOverrun();
    return ByteReader(data_ + offset, length);
  }

  uint8_t u8() { return static_cast<uint8_t>(readBe(1)); }
  uint32_t u32() { return static_cast<uint32_t>(readBe(4)); }

  // The big-endian 64-bit word at `offset`, without moving the position.
  uint64_t peekU64At(uint64_t offset) const {
    if (offset > size_ || size_ - offset < 8) throw ByteReaderOverrun();
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | data_[offset + i];
    return value;
  }

 private:
  uint64_t readBe(unsigned count) {
    if (pos_ > size_ || count > size_ - pos_) throw ByteReaderOverrun();
    uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i) value = (value << 8) | data_[pos_ + i];
    pos_ += count;
    return value;
  }

  const uint8_t* data_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

}  // namespace dru
