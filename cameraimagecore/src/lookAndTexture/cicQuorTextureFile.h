/*
 * Declares the in-memory texture file model and the header word indices it shares with the file
 * handler. The header words mirror the file's header fields in order: the handler fills them on
 * read and computes them on write. Beside them the model keeps the note, the four 64-byte
 * filterbank IDs, the noise sets, the parameter items and the matrix.
 */
#pragma once

#include "lookAndTexture/cicBoundedByteBuffer.h"
#include "lookAndTexture/cicQuorLookFile4.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace camera_image_core::txq {

// Magic words of the current and legacy formats; a reset model carries kMagicTxq2.
inline constexpr uint32_t kMagicTxq2 = packMagic("TXQ2");
inline constexpr uint32_t kMagicKvq1 = packMagic("KVQ1");
// Number of header words, one for each index below, 0 to 17.
inline constexpr int kTextureHeaderWords = 18;
// Capacity of the note buffer and the upper bound that setTextureNote and the header parser
// enforce.
inline constexpr uint32_t kTextureNoteMaxLength = 1024;
// Size of each ID field and the longest ID a setter accepts.
inline constexpr uint32_t kFilterbankIdLength = 64;
// Rows of IdealNoiseSets; a larger count is refused by the setters and by the header parser.
inline constexpr uint32_t kMaxIdealNoiseSets = 10;

// Header words of the texture file model (the byte offset is four times the word).
inline constexpr int kTextureWordMagic = 0;
inline constexpr int kTextureWordVersion = 1;
// On read this must equal the buffer size exactly.
inline constexpr int kTextureWordSize = 2;
inline constexpr int kTextureWordCrc = 3;
// On read only 256 and 260 are accepted.
inline constexpr int kTextureWordHeaderLength = 4;
// Number of 8-byte id/value items that follow the header.
inline constexpr int kTextureWordItemCount = 5;
inline constexpr int kTextureWordNoteOffset = 6;
// Bytes of the note in use, at most kTextureNoteMaxLength.
inline constexpr int kTextureWordNoteLength = 7;
inline constexpr int kTextureWordMatrixOffset = 8;
inline constexpr int kTextureWordIdOffset = 9; // four words: texture luma, texture chroma, smooth luma, smooth chroma
inline constexpr int kTextureWordNoiseModelVersion = 13;
inline constexpr int kTextureWordRenoiserOffset = 14;
// Count of renoiser triples, at most kMaxIdealNoiseSets; kTextureWordAfaCount holds the same for
// AFA.
inline constexpr int kTextureWordRenoiserCount = 15;
inline constexpr int kTextureWordAfaOffset = 16;
inline constexpr int kTextureWordAfaCount = 17;

// The four filterbank IDs of a texture, in file order.
enum TextureFilterbank : int {
    // The values index m_ids and give each ID's 64-byte slot after the first ID offset in a TXQ2
    // file.
    TextureFilterbankTextureLuma = 0,
    TextureFilterbankTextureChroma = 1,
    TextureFilterbankSmoothLuma = 2,
    TextureFilterbankSmoothChroma = 3,
};

using IdealNoiseSets = std::array<std::array<double, 3>, kMaxIdealNoiseSets>;

// The in-memory model of a texture file ("TXQ2", legacy "KVQ1"). Setters throw CicSignal 3 and
// leave the model unchanged on failure.
class QuorTextureFile {
public:
    QuorTextureFile();
    // Copying is deleted because m_ids points at this object's own ID buffers; a copy would point
    // back into the source.
    QuorTextureFile(const QuorTextureFile&) = delete;
    QuorTextureFile& operator=(const QuorTextureFile&) = delete;

    // Restores the freshly constructed contents except for the state word.
    void reset();

    // Returns the note length from the kTextureWordNoteLength word and points data at the note
    // buffer.
    uint32_t getTextureNote(const uint8_t*& data, uint32_t& length) const;
    void setTextureNote(const uint8_t* data, uint32_t length);

    // The 64-byte field of an ID (also returned) and its text up to the first zero byte.
    const uint8_t* getFilterbankId(TextureFilterbank which, const uint8_t*& id) const;
    std::string getFilterbankIdString(TextureFilterbank which) const;
    void setFilterbankId(TextureFilterbank which, const uint8_t* id, uint32_t length);
    void setFilterbankId(TextureFilterbank which, const std::string& id);

    // The same operations named after their filter bank.
    const uint8_t* getFilterbankIDTextureLuma(const uint8_t*& id) const
    {
        return getFilterbankId(TextureFilterbankTextureLuma, id);
    }
    std::string getFilterbankIDTextureLumaString() const { return getFilterbankIdString(TextureFilterbankTextureLuma); }
    void setFilterbankIDTextureLuma(const uint8_t* id, uint32_t length)
    {
        setFilterbankId(TextureFilterbankTextureLuma, id, length);
    }
    void setFilterbankIDTextureLuma(const std::string& id) { setFilterbankId(TextureFilterbankTextureLuma, id); }
    const uint8_t* getFilterbankIDTextureChroma(const uint8_t*& id) const
    {
        return getFilterbankId(TextureFilterbankTextureChroma, id);
    }
    std::string getFilterbankIDTextureChromaString() const
    {
        return getFilterbankIdString(TextureFilterbankTextureChroma);
    }
    void setFilterbankIDTextureChroma(const uint8_t* id, uint32_t length)
    {
        setFilterbankId(TextureFilterbankTextureChroma, id, length);
    }
    void setFilterbankIDTextureChroma(const std::string& id) { setFilterbankId(TextureFilterbankTextureChroma, id); }
    const uint8_t* getFilterbankIDSmoothLuma(const uint8_t*& id) const
    {
        return getFilterbankId(TextureFilterbankSmoothLuma, id);
    }
    std::string getFilterbankIDSmoothLumaString() const { return getFilterbankIdString(TextureFilterbankSmoothLuma); }
    void setFilterbankIDSmoothLuma(const uint8_t* id, uint32_t length)
    {
        setFilterbankId(TextureFilterbankSmoothLuma, id, length);
    }
    void setFilterbankIDSmoothLuma(const std::string& id) { setFilterbankId(TextureFilterbankSmoothLuma, id); }
    const uint8_t* getFilterbankIDSmoothChroma(const uint8_t*& id) const
    {
        return getFilterbankId(TextureFilterbankSmoothChroma, id);
    }
    std::string getFilterbankIDSmoothChromaString() const
    {
        return getFilterbankIdString(TextureFilterbankSmoothChroma);
    }
    void setFilterbankIDSmoothChroma(const uint8_t* id, uint32_t length)
    {
        setFilterbankId(TextureFilterbankSmoothChroma, id, length);
    }
    void setFilterbankIDSmoothChroma(const std::string& id) { setFilterbankId(TextureFilterbankSmoothChroma, id); }

    // count comes from the header word; the array always has all ten rows, and unused rows are
    // zero after a setter call or reset.
    const IdealNoiseSets& getIdealNoiseLutRenoiserParams(uint32_t& count) const;
    void setIdealNoiseLutRenoiserParams(const double* sets, uint32_t count);
    const IdealNoiseSets& getIdealNoiseLutAfaParams(uint32_t& count) const;
    void setIdealNoiseLutAfaParams(const double* sets, uint32_t count);

    // Raw access for the file handler; writes through these accessors skip the setters' checks and
    // do not update the header words.
    std::array<uint32_t, kTextureHeaderWords>& header() noexcept { return m_header; }
    const std::array<uint32_t, kTextureHeaderWords>& header() const noexcept { return m_header; }
    BoundedByteBuffer& textureNote() noexcept { return m_textureNote; }
    BoundedByteBuffer& filterbankId(TextureFilterbank which) { return *m_ids.at(static_cast<size_t>(which)); }
    IdealNoiseSets& renoiserSets() noexcept { return m_renoiser; }
    IdealNoiseSets& afaSets() noexcept { return m_afa; }
    // The handler sets 1 when a read starts and 2 when a write starts; reset leaves it unchanged.
    uint32_t state() const noexcept { return m_state; }
    void setState(uint32_t state) noexcept { m_state = state; }
    // Filled in file order by the handler on both read and write.
    std::vector<LookParameterItem>& items() noexcept { return m_items; }
    const std::vector<LookParameterItem>& items() const noexcept { return m_items; }
    // Holds the nine matrix floats after a read.
    std::vector<float>& matrix() noexcept { return m_matrix; }
    const std::vector<float>& matrix() const noexcept { return m_matrix; }

private:
    void setSets(IdealNoiseSets& target, int countWord, const double* sets, uint32_t count);

    std::array<uint32_t, kTextureHeaderWords> m_header{};
    BoundedByteBuffer m_textureNote{kTextureNoteMaxLength};
    BoundedByteBuffer m_filterbankIdTextureLuma{kFilterbankIdLength};
    BoundedByteBuffer m_filterbankIdTextureChroma{kFilterbankIdLength};
    BoundedByteBuffer m_filterbankIdSmoothLuma{kFilterbankIdLength};
    BoundedByteBuffer m_filterbankIdSmoothChroma{kFilterbankIdLength};
    // Pointers into the four buffers above, filled by the constructor in TextureFilterbank order.
    std::array<BoundedByteBuffer*, 4> m_ids{};
    IdealNoiseSets m_renoiser{};
    IdealNoiseSets m_afa{};
    uint32_t m_state = 0;
    std::vector<LookParameterItem> m_items;
    std::vector<float> m_matrix;
};

} // namespace camera_image_core::txq
