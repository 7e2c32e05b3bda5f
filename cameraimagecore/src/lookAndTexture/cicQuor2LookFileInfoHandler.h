#pragma once

#include "lookAndTexture/cicQuor2MetaDataHandler.h"

namespace camera_image_core {

// The big-endian look-information atom: {u32 H, u16 version, u16 revision, u16 LUT file name
// length, 64-byte name, u16 note length, note}, H = 76 + the note length rounded up to 4. Version
// 1 marks a look for colour space 0, version 2 any other target.
class Quor2LookFileInfoHandler : public Quor2MetaDataHandler {
public:
    static constexpr uint32_t kFixedHeaderSize = 76;

    using Quor2MetaDataHandler::Quor2MetaDataHandler;

    void write(uint8_t* out) override;
    int read(const uint8_t* atom, uint32_t size) override;
    void reset() override;
    uint32_t getHeaderSize() override;

    void setVersion(uint16_t version) { m_version = version; }
    uint16_t getVersion() const { return m_version; }

private:
    uint16_t m_version = 1;
    uint16_t m_revision = 0;
};

} // namespace camera_image_core
