#pragma once

#include "lookAndTexture/cicQuor2MetaDataHandler.h"

namespace camera_image_core {

// The big-endian 44-byte atom of ten parameter values: {u16 version, u16 revision, 10 x f32}.
// Reading accepts versions 0 and 1 and sets the values with the core's setParam.
class Quor2FixedParamHandler : public Quor2MetaDataHandler {
public:
    static constexpr uint32_t kAtomSize = 44;

    Quor2FixedParamHandler(Quor2LookCore* core, std::span<const unsigned> ids);

    void write(uint8_t* out) override;
    int read(const uint8_t* atom, uint32_t size) override;
    void reset() override;
    uint32_t getHeaderSize() override { return kAtomSize; }

private:
    std::span<const unsigned> m_ids;
    uint16_t m_version = 1;
    uint16_t m_revision = 0;
};

// The version-1 video parameters: 4002, 4001, 5051, 5040 and 5061 to 5066.
class Quor2LookParamHandler : public Quor2FixedParamHandler {
public:
    explicit Quor2LookParamHandler(Quor2LookCore* core);
};

// The ASC CDL: saturation, then slope, offset and power of red, green and blue.
class Quor2CdlParamHandler : public Quor2FixedParamHandler {
public:
    explicit Quor2CdlParamHandler(Quor2LookCore* core);
};

// The big-endian video parameters with the target colour space: {u32 H, u16 version 2, u16
// revision, 19 x f32, u16 name length, name}, H = 88 + the name length rounded up to 4. A version
// 1 atom sets only the first ten values.
class Quor2LookParamV2Handler : public Quor2MetaDataHandler {
public:
    static constexpr uint32_t kFixedHeaderSize = 88;

    explicit Quor2LookParamV2Handler(Quor2LookCore* core);

    void write(uint8_t* out) override;
    int read(const uint8_t* atom, uint32_t size) override;
    void reset() override;
    uint32_t getHeaderSize() override { return m_headerSize; }

    void setTargetColorSpace(const ColorSpaceInfo* space);

private:
    uint32_t headerSizeFor(const ColorSpaceInfo* space) const;

    uint16_t m_version = 2;
    uint16_t m_revision = 0;
    const ColorSpaceInfo* m_target;
    uint32_t m_headerSize;
};

} // namespace camera_image_core
