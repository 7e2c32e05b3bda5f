#pragma once

#include "lookAndTexture/cicBoundedByteBuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace camera_image_core {

// A magic word: four characters packed with the first in the most significant byte.
constexpr uint32_t packMagic(const char (&text)[5]) noexcept
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

inline constexpr uint32_t kMagicVkxPlaceholder = packMagic("VKX_");
inline constexpr uint32_t kMagicVkx3 = packMagic("VKX3");
inline constexpr uint32_t kMagicVkx4 = packMagic("VKX4");

inline constexpr uint32_t kLookLutIdLog2Log = 20000;
inline constexpr uint32_t kLookLutIdSdrDrt = 20001;
inline constexpr uint32_t kLookLutIdHdrDrt = 20002;
inline constexpr int kLookLutSlotCount = 3;
inline constexpr uint32_t kLookMaxMesh = 65;
inline constexpr uint32_t kCcmIdentifierMaxLength = 1024;
inline constexpr uint32_t kLookFieldLength = 64;
inline constexpr uint32_t kLutDesignDataMaxLength = 5242880;
inline constexpr int kLookHeaderWords = 26;

// Header words of the look file model (the byte offset is four times the word).
inline constexpr int kLookWordMagic = 0;
inline constexpr int kLookWordVersion = 1;
inline constexpr int kLookWordSize = 2;
inline constexpr int kLookWordCrc = 3;
inline constexpr int kLookWordCcmLength = 4;
inline constexpr int kLookWordItemOffset = 5;
inline constexpr int kLookWordItemCount = 6;
inline constexpr int kLookWordLutMode = 7;
inline constexpr int kLookWordMulticam = 23;
inline constexpr int kLookWordMccOffset = 24;
inline constexpr int kLookWordMccCount = 25;
// The five descriptor words of a LUT slot start at word 8, 13 or 18.
inline constexpr int kLookDescriptorBlock = 0;
inline constexpr int kLookDescriptorData = 1;
inline constexpr int kLookDescriptorDataSize = 2;
inline constexpr int kLookDescriptorDesignOffset = 3;
inline constexpr int kLookDescriptorDesignLength = 4;

using LookHeaderImage = std::array<uint32_t, kLookHeaderWords>;

// The index of a LUT slot (0 Log2Log, 1 SDR DRT, 2 HDR DRT) and its LUT id.
constexpr int lookDescriptorWord(int slot, int field) noexcept
{
    return 8 + 5 * slot + field;
}
// The slot of LUT id 20000, 20001 or 20002; CicSignal 4 for any other id.
int lookLutSlotOfId(uint32_t lutId);

// One of the three 3D LUTs of a look.
struct LookLutSlot {
    explicit LookLutSlot(std::span<const int> allowedColorSpaces);
    LookLutSlot(const LookLutSlot&) = delete;
    LookLutSlot& operator=(const LookLutSlot&) = delete;
    LookLutSlot(LookLutSlot&&) = delete;

    std::vector<uint8_t> targetColorSpaceName;
    int32_t targetColorSpace = 100;
    uint32_t meshSize = 0;
    uint32_t scale = 0;
    uint32_t fileNameLength = 0;
    BoundedByteBuffer fileName{kLookFieldLength};
    BoundedByteBuffer designDataKey{kLookFieldLength};
    std::vector<uint16_t> lutData;
    BoundedByteBuffer designData{kLutDesignDataMaxLength};
    std::span<const int> allowedColorSpaces;

    bool allowsColorSpace(int colorSpace) const;
};

// The in-memory model of a third-generation look file ("VKX4", or legacy "VKX3"): the header
// image, CCM identifier (the look note of a "VKX3" file), parameter items and three LUT slots.
// Setters throw CicSignal 3 and leave the model unchanged on failure.
class QuorLookFile4 {
public:
    QuorLookFile4();
    QuorLookFile4(const QuorLookFile4&) = delete;
    QuorLookFile4& operator=(const QuorLookFile4&) = delete;

    // Empties identifier, slots and items; the other header words, fileKind and state stay.
    void reset();

    void getCcmIdentifier(const uint8_t*& data, uint32_t& length) const;
    void setCcmIdentifier(const uint8_t* data, uint32_t length);

    void getLutFileName(int slot, const uint8_t*& data, uint32_t& length) const;
    void setLutFileName(int slot, const uint8_t* name, uint32_t length);
    void getLutDesignDataKey(int slot, const uint8_t*& data, uint32_t& length) const;
    void setLutDesignDataKey(int slot, const uint8_t* key, uint32_t length);
    void getLutDesignData(int slot, const uint8_t*& data, uint32_t& length) const;
    void setLutDesignData(int slot, const void* data, uint32_t length);

    // The same operations named after their slot (0 Log2Log, 1 SdrDrt, 2 HdrDrt).
    void getLutFileNameLog2Log(const uint8_t*& data, uint32_t& length) const { getLutFileName(0, data, length); }
    void setLutFileNameLog2Log(const uint8_t* name, uint32_t length) { setLutFileName(0, name, length); }
    void getLutDesignDataKeyLog2Log(const uint8_t*& data, uint32_t& length) const
    {
        getLutDesignDataKey(0, data, length);
    }
    void setLutDesignDataKeyLog2Log(const uint8_t* key, uint32_t length) { setLutDesignDataKey(0, key, length); }
    void getLutDesignDataLog2Log(const uint8_t*& data, uint32_t& length) const { getLutDesignData(0, data, length); }
    void setLutDesignDataLog2Log(const void* data, uint32_t length) { setLutDesignData(0, data, length); }
    void getLutFileNameSdrDrt(const uint8_t*& data, uint32_t& length) const { getLutFileName(1, data, length); }
    void setLutFileNameSdrDrt(const uint8_t* name, uint32_t length) { setLutFileName(1, name, length); }
    void getLutDesignDataKeySdrDrt(const uint8_t*& data, uint32_t& length) const
    {
        getLutDesignDataKey(1, data, length);
    }
    void setLutDesignDataKeySdrDrt(const uint8_t* key, uint32_t length) { setLutDesignDataKey(1, key, length); }
    void getLutDesignDataSdrDrt(const uint8_t*& data, uint32_t& length) const { getLutDesignData(1, data, length); }
    void setLutDesignDataSdrDrt(const void* data, uint32_t length) { setLutDesignData(1, data, length); }
    void getLutFileNameHdrDrt(const uint8_t*& data, uint32_t& length) const { getLutFileName(2, data, length); }
    void setLutFileNameHdrDrt(const uint8_t* name, uint32_t length) { setLutFileName(2, name, length); }
    void getLutDesignDataKeyHdrDrt(const uint8_t*& data, uint32_t& length) const
    {
        getLutDesignDataKey(2, data, length);
    }
    void setLutDesignDataKeyHdrDrt(const uint8_t* key, uint32_t length) { setLutDesignDataKey(2, key, length); }
    void getLutDesignDataHdrDrt(const uint8_t*& data, uint32_t& length) const { getLutDesignData(2, data, length); }
    void setLutDesignDataHdrDrt(const void* data, uint32_t length) { setLutDesignData(2, data, length); }

    // The allowed target colour spaces of a slot (Log2Log {11}, SDR {0, 1}, HDR {5, 6}).
    static std::span<const int> allowedColorSpaces(int slot);

    uint32_t fileKind() const noexcept { return m_fileKind; }
    void setFileKind(uint32_t kind) noexcept { m_fileKind = kind; }
    uint32_t state() const noexcept { return m_state; }
    void setState(uint32_t state) noexcept { m_state = state; }
    LookHeaderImage& header() noexcept { return m_header; }
    const LookHeaderImage& header() const noexcept { return m_header; }
    BoundedByteBuffer& ccmIdentifier() noexcept { return m_ccmIdentifier; }
    LookLutSlot& slot(int index) { return *m_slots.at(static_cast<size_t>(index)); }
    const LookLutSlot& slot(int index) const { return *m_slots.at(static_cast<size_t>(index)); }
    std::vector<LookParameterItem>& items() noexcept { return m_items; }
    const std::vector<LookParameterItem>& items() const noexcept { return m_items; }

private:
    uint32_t m_fileKind = kMagicVkxPlaceholder;
    LookHeaderImage m_header{};
    BoundedByteBuffer m_ccmIdentifier{kCcmIdentifierMaxLength};
    std::array<LookLutSlot*, kLookLutSlotCount> m_slots{};
    LookLutSlot m_log2Log;
    LookLutSlot m_sdrDrt;
    LookLutSlot m_hdrDrt;
    uint32_t m_state = 0;
    std::vector<LookParameterItem> m_items;
};

} // namespace camera_image_core
