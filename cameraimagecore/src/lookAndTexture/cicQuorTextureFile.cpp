/*
 * Implements the texture file model: four bounded ID buffers reached through an index table, a
 * note buffer, two tables of noise sets, and 18 header words that hold the note length and the set
 * counts. Setters check every argument before changing anything, so a thrown CicSignal leaves the
 * model as it was.
 */
#include "lookAndTexture/cicQuorTextureFile.h"

#include "error/cicExceptions.h"

#include <algorithm>

namespace camera_image_core::txq {

namespace {

[[noreturn]] void refuse(const char* location, const char* message)
{
    throw CicSignal(ErrorCodeIllegalValue, location, message);
}

} // namespace

QuorTextureFile::QuorTextureFile()
{
    // Entries follow TextureFilterbank order, so an enum value indexes m_ids directly.
    m_ids = {&m_filterbankIdTextureLuma, &m_filterbankIdTextureChroma, &m_filterbankIdSmoothLuma,
             &m_filterbankIdSmoothChroma};
    m_matrix.reserve(9);
    reset();
}

void QuorTextureFile::reset()
{
    m_header.fill(0);
    // A freshly reset model is a TXQ2 version 2 header with all lengths, offsets and counts zero;
    // m_state is left as it was.
    m_header[kTextureWordMagic] = kMagicTxq2;
    m_header[kTextureWordVersion] = 2;
    m_textureNote.clear();
    for (BoundedByteBuffer* id : m_ids)
        id->setField(nullptr, 0);
    m_renoiser = {};
    m_afa = {};
    m_items.clear();
    m_matrix.clear();
}

uint32_t QuorTextureFile::getTextureNote(const uint8_t*& data, uint32_t& length) const
{
    data = m_textureNote.data();
    // The length comes from the header word, not from the buffer, so it stays in step with what
    // setTextureNote or a read recorded.
    length = m_header[kTextureWordNoteLength];
    return length;
}

void QuorTextureFile::setTextureNote(const uint8_t* data, uint32_t length)
{
    if (length == 0) {
        m_textureNote.clear();
        m_header[kTextureWordNoteLength] = 0;
        return;
    }
    // The length check runs before the null check, so 2000 bytes with null data reports the
    // length.
    if (length > kTextureNoteMaxLength)
        refuse(CIC_LOCATION, "Illegal value for length of Texture Note!");
    if (data == nullptr)
        refuse(CIC_LOCATION, "Texture Note is nullptr!");
    m_textureNote.assign(data, length);
    m_header[kTextureWordNoteLength] = length;
}

const uint8_t* QuorTextureFile::getFilterbankId(TextureFilterbank which, const uint8_t*& id) const
{
    // std::array::at throws std::out_of_range for a value outside 0 to 3.
    id = m_ids.at(static_cast<size_t>(which))->data();
    return id;
}

std::string QuorTextureFile::getFilterbankIdString(TextureFilterbank which) const
{
    const BoundedByteBuffer& field = *m_ids.at(static_cast<size_t>(which));
    // Stops at the first zero byte or at the end of the field, so a field holding A, B, C and then
    // zeros gives "ABC".
    const uint8_t* end = std::find(field.data(), field.data() + field.size(), 0);
    return std::string(field.data(), end);
}

void QuorTextureFile::setFilterbankId(TextureFilterbank which, const uint8_t* id, uint32_t length)
{
    BoundedByteBuffer& field = *m_ids.at(static_cast<size_t>(which));
    if (length == 0) {
        field.setField(nullptr, 0);
        return;
    }
    if (length > kFilterbankIdLength)
        refuse(CIC_LOCATION, "Illegal value for length of Filterbank ID!");
    if (id == nullptr)
        refuse(CIC_LOCATION, "Filterbank ID is nullptr!");
    field.setField(id, length);
}

void QuorTextureFile::setFilterbankId(TextureFilterbank which, const std::string& id)
{
    // An empty string has size 0 and so clears the field.
    setFilterbankId(which, reinterpret_cast<const uint8_t*>(id.data()), static_cast<uint32_t>(id.size()));
}

const IdealNoiseSets& QuorTextureFile::getIdealNoiseLutRenoiserParams(uint32_t& count) const
{
    count = m_header[kTextureWordRenoiserCount];
    return m_renoiser;
}

void QuorTextureFile::setIdealNoiseLutRenoiserParams(const double* sets, uint32_t count)
{
    // count is the number of triples, so sets must hold 3 * count doubles.
    if (count > kMaxIdealNoiseSets)
        refuse(CIC_LOCATION, "Number of parameters set for Ideal Noise LUT Renoiser exceeds maximum!");
    setSets(m_renoiser, kTextureWordRenoiserCount, sets, count);
}

const IdealNoiseSets& QuorTextureFile::getIdealNoiseLutAfaParams(uint32_t& count) const
{
    count = m_header[kTextureWordAfaCount];
    return m_afa;
}

void QuorTextureFile::setIdealNoiseLutAfaParams(const double* sets, uint32_t count)
{
    if (count > kMaxIdealNoiseSets)
        refuse(CIC_LOCATION, "Number of paramters set for Ideal Noise LUT AFA exceeds maximum!");
    setSets(m_afa, kTextureWordAfaCount, sets, count);
}

// Zeroes all ten sets before copying, so sets at or past count read as zero; with count 2, sets[0]
// to sets[5] fill target[0] and target[1].
void QuorTextureFile::setSets(IdealNoiseSets& target, int countWord, const double* sets, uint32_t count)
{
    target = {};
    for (uint32_t set = 0; set < count; ++set)
        for (size_t value = 0; value < 3; ++value)
            target[set][value] = sets[3 * set + value];
    // The count goes to the header word, which is where the getters and the writer read it from.
    m_header[static_cast<size_t>(countWord)] = count;
}

} // namespace camera_image_core::txq
