#pragma once

#include "colorSpace/cicColorSpaceInfo.h"
#include "encoding/cicByteView.h"
#include "lookAndTexture/cicLookFile.h"
#include "lookAndTexture/cicQuor2LookCore.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace camera_image_core {

// Features of a look file that getLookFileFeatures reports.
enum LookFileFeature : int32_t {
    LookFileFeatureHas3dLut = 1,
    LookFileFeatureFlags = 2,
};

// The look of a first-generation image core and its "QLOK" look file (version 3, little-endian,
// CRC-32 over bytes 12 to the end): the user 3D LUT, the look or processing parameters, the target
// colour space, the LUT file name, the look note and the LUT design data with its key.
//
// Layout: a 256-byte header, the LUT file name (64 bytes at 256), the note (1024 bytes at 320),
// the target colour-space name (64 bytes at 1344), N parameter records {u32 id, f32 value} at
// 1408, an optional 33^3 RGB table of u16 at 1408 + 8N, then D bytes of design data. A file is
// exactly 1408 + 8N + 6M^3 + D bytes.
//
// The design data is the look's own copy: callers may free their buffers once they have handed
// them over.
class Quor2LookFile : public LookFile {
public:
    static constexpr uint32_t kMagic = 0x514C4F4Bu; // 'QLOK', 'Q' in the most significant byte
    static constexpr uint32_t kVersion = 3;
    static constexpr uint32_t kHeaderSize = 256;
    static constexpr uint32_t kParameterOffset = 1408;
    static constexpr uint32_t kParameterRecordSize = 8;
    static constexpr uint32_t kLutMesh = 33;
    static constexpr uint32_t kLutBytes = kLutMesh * kLutMesh * kLutMesh * 3 * 2;
    static constexpr uint32_t kLutScale = 0xFFFF;
    static constexpr uint32_t kFileNameCapacity = 64;
    static constexpr uint32_t kNoteCapacity = 1024;
    static constexpr uint32_t kKeyCapacity = 64;
    static constexpr uint32_t kColorSpaceNameCapacity = 64;
    // The most a save writes and zero-fills; the caller's buffer holds at least this.
    static constexpr uint64_t kMaximumFileSize = 1714870;

    explicit Quor2LookFile(Quor2LookCore* core);

    void load(const unsigned char* data, unsigned long size) override;
    void save(unsigned char* out, unsigned long& size, bool processing) override;

    void reset();
    void resetUserLut();

    void setLutFileName(const char* name, uint16_t length);
    void setLookNote(const char* note, uint16_t length);
    const char* getLutFileName();
    const char* getLookNote();
    uint16_t getLutFileNameLength() const { return m_header.fileNameLength; }
    uint16_t getLookNoteLength() const { return m_header.noteLength; }

    // Copies length bytes of data; CicSignal 3 for a null pointer with a non-zero length.
    void setLutDesignData(const uint8_t* data, uint32_t length);
    void setLutDesignDataKey(const uint8_t* key, uint16_t length);
    // The 64-byte key field and its length. Without a user 3D LUT the field becomes the default
    // key; with one, a default key is cleared.
    const uint8_t* getLutDesignDataKey(uint16_t& length);
    uint32_t getLutDesignDataSize() const { return static_cast<uint32_t>(m_designData.size()); }
    // Null when there is no design data.
    const uint8_t* getLutDesignData() const { return m_designData.empty() ? nullptr : m_designData.data(); }
    static bool isDefaultDesignDataKey(const uint8_t* key, uint16_t length);

    void setFeatureFlags(uint16_t flags) { m_header.featureFlags = flags; }
    uint16_t getFeatureFlags() const { return m_header.featureFlags; }

    // 3 for index 100 or an empty slot; otherwise 0. A new target is re-applied by the core.
    int setTargetColorSpace(int index);
    const ColorSpaceInfo* getTargetColorSpaceInfo() const { return m_target; }
    const char* getTargetColorSpaceName();
    uint16_t getTargetColorSpaceNameLength() const { return m_header.colorSpaceNameLength; }

    // Replaces the look's copy of the user LUT with mesh^3 RGB entries and installs it.
    void loadLut(const uint16_t* data, int mesh);
    void getLutInfo(int& scale, int& mesh, LutOrder& order) const;
    // The core's user-LUT rendition (node 15) at mesh 33.
    void getLut(uint16_t* out) const;

    // The file's header size (256).
    static int getLookFileHeaderSize(unsigned& size);
    // The bytes of a file's beginning that hold its target colour space (1408).
    static int getTargetColorSpaceBufferSize(unsigned& size);
    // The target colour-space name field and stored length of a file's first 1408 bytes.
    static int getTargetColorSpace(const unsigned char* data, const char*& name, uint16_t& length);
    // 1: whether the file holds a 3D LUT; 2: its feature flags. CicSignal 16 for other features.
    static int getLookFileFeatures(const unsigned char* data, LookFileFeature feature, uint32_t& value);

private:
    struct Header {
        uint32_t magic = kMagic;
        uint32_t version = kVersion;
        uint32_t crc = 0;
        uint32_t parameterOffset = 0;
        uint32_t parameterCount = 0;
        uint32_t lutOffset = 0;
        uint32_t mesh = 0;
        uint16_t featureFlags = 0;
        uint16_t fileNameLength = 0;
        uint16_t noteLength = 0;
        uint16_t colorSpaceNameLength = 0;
        std::array<uint8_t, kKeyCapacity> key{};
        uint32_t designDataOffset = 0;
        uint32_t designDataLength = 0;
    };

    void resetHeader();
    void writeHeader(uint8_t* out) const;
    void writeParameters(uint8_t* out, bool processing);
    void applyParameters(const ByteView& records, uint32_t count);
    uint16_t targetNameLength() const;

    Quor2LookCore* m_core;
    Header m_header;
    std::array<char, kFileNameCapacity> m_fileName{};
    std::array<char, kNoteCapacity> m_note{};
    std::string m_fileNameCopy;
    std::string m_noteCopy;
    std::string m_targetNameCopy;
    const ColorSpaceInfo* m_target;
    std::vector<uint16_t> m_userLut;
    std::vector<uint8_t> m_designData;
    uint16_t m_keyLength = 0;
};

} // namespace camera_image_core
