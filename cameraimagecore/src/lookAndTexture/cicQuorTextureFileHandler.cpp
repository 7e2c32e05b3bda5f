/*
 * Reads, checks and writes texture files in the TXQ2 layout and the legacy KVQ1 layout, moving
 * data between a byte buffer, a QuorTextureFile model and a Quor3TextureCore.
 * parseTextureFileHeader validates the magic, version, size, CRC and header length and fills the
 * model's header words. readBody then takes the filterbank IDs, checks them against the core,
 * applies the parameter items to the core and loads the note, matrix and noise sets. write always
 * produces TXQ2 version 2: header, items, a fixed 1024-byte note area, matrix, four IDs, then the
 * renoiser and AFA sets, with the CRC computed last. extractTextureNote and validateTextureFile
 * parse into a local model and leave the caller's model alone.
 */
#include "lookAndTexture/cicQuorTextureFileHandler.h"

#include "encoding/cicByteCodecs.h"
#include "encoding/cicByteView.h"
#include "encoding/cicCrc32.h"
#include "error/cicExceptions.h"

#include <cstring>
#include <string>

namespace camera_image_core {

namespace {

using namespace txq;

// Message handed to every ByteView here for offsets or lengths outside the buffer.
constexpr char kOverrun[] = "Illegal offset or length of a texture file section!";
constexpr uint32_t kSarn2PresetStrengthId = 1201;
constexpr unsigned kScalerNode = 32;
constexpr unsigned kRgbToYcbcrMatrixNode = 26;
constexpr int kEffectTexture = 1;
constexpr int kEffectSmooth = 2;
constexpr int kChannelLuma = 1;
constexpr int kChannelChroma = 2;
// One item is a 32-bit id followed by a 32-bit float value.
constexpr uint64_t kItemSize = 8;
// One noise set is three 32-bit floats.
constexpr uint64_t kSetSize = 12;
constexpr uint64_t kMatrixSize = 36;
// The writer reserves this much for the note whatever its length, so the sections after it sit at
// fixed offsets from the note.
constexpr uint64_t kNoteArea = 1024;

[[noreturn]] void refuse(const char* location, const char* message)
{
    throw CicSignal(ErrorCodeIllegalValue, location, message);
}

// Copies the four 64-byte ID fields from consecutive slots starting at the first ID offset, which
// parseTextureFileHeader has already checked to be 64 apart.
void readIds(const ByteView& file, QuorTextureFile& textureFile)
{
    const uint32_t offset = textureFile.header()[kTextureWordIdOffset];
    for (int which = 0; which < 4; ++which)
        textureFile.filterbankId(static_cast<TextureFilterbank>(which))
            .setField(file.bytes(offset + kFilterbankIdLength * static_cast<uint64_t>(which), kFilterbankIdLength),
                      kFilterbankIdLength);
}

// KVQ1 files carry only the luma IDs, so the chroma IDs for texture and smooth are taken from the
// core's active filterbanks on kScalerNode; substr keeps each within 64 bytes so setFilterbankId
// does not throw on length.
void takeChromaIdsFromCore(Quor3TextureCore& core, QuorTextureFile& textureFile)
{
    for (const auto& [which, effect] : {std::pair{TextureFilterbankTextureChroma, kEffectTexture},
                                        std::pair{TextureFilterbankSmoothChroma, kEffectSmooth}}) {
        std::string id;
        core.getActiveFilterbankId(kScalerNode, kChannelChroma, effect, id);
        textureFile.setFilterbankId(which, id.substr(0, kFilterbankIdLength));
    }
}

void readSets(const ByteView& file, uint32_t offset, uint32_t count, IdealNoiseSets& sets)
{
    // A zero count returns before the range check, so an unused section may have any offset,
    // including 0.
    if (count == 0)
        return;
    // The whole section is range-checked at once; count 3 at offset 1700 needs bytes 1700 to 1735
    // inside the file.
    const ByteView section = file.sub(offset, kSetSize * count);
    for (uint32_t set = 0; set < count; ++set)
        for (uint64_t value = 0; value < 3; ++value)
            sets[set][value] = section.f32(kSetSize * set + 4 * value);
}

// Order matters: the IDs are set and checked, then installed on the core, and only then are the
// parameter items applied. A throw at any step leaves the earlier core changes in place.
void readBody(const uint8_t* data, size_t size, Quor3TextureCore& core, QuorTextureFile& textureFile,
              bool skipFilterbankIdCheck)
{
    const bool isTxq2 = parseTextureFileHeader(data, size, textureFile);
    const ByteView file(data, size, ByteOrder::Little, kOverrun);
    auto& header = textureFile.header();
    // For KVQ1 the luma IDs were already filled by parseTextureFileHeader.
    if (isTxq2)
        readIds(file, textureFile);
    else
        takeChromaIdsFromCore(core, textureFile);
    if (!skipFilterbankIdCheck)
        checkTextureFilterbankIds(core, textureFile);
    core.setActiveFilterbankIds(textureFile);

    // All items are checked to lie in the file before any is applied.
    const ByteView items = file.sub(header[kTextureWordHeaderLength], kItemSize * header[kTextureWordItemCount]);
    auto& list = textureFile.items();
    list.reserve(header[kTextureWordItemCount]);
    for (uint64_t k = 0; k < header[kTextureWordItemCount]; ++k) {
        const LookParameterItem item{items.u32(kItemSize * k), items.f32(kItemSize * k + 4)};
        // The preset strength is applied in the first pass and every other item only in the
        // second, so the preset strength is in place before any other parameter is set, wherever
        // it stands in the list.
        if (item.id == kSarn2PresetStrengthId)
            core.setParamClamped(item.id, item.value);
        list.push_back(item);
    }
    for (const LookParameterItem& item : list)
        if (item.id != kSarn2PresetStrengthId)
            core.setParamClamped(item.id, item.value);

    const uint32_t noteLength = header[kTextureWordNoteLength];
    // An offset of 0 means no note; the length was already capped at 1024 by the header parser.
    if (header[kTextureWordNoteOffset] != 0)
        textureFile.textureNote().assign(file.bytes(header[kTextureWordNoteOffset], noteLength), noteLength);
    // The matrix is required: its 36 bytes must lie in the file even when no other section is
    // present.
    const ByteView matrix = file.sub(header[kTextureWordMatrixOffset], kMatrixSize);
    for (uint64_t k = 0; k < 9; ++k)
        textureFile.matrix().push_back(matrix.f32(4 * k));
    // KVQ1 files below version 2 or 3 leave these counts at zero from reset, so readSets does
    // nothing for them.
    readSets(file, header[kTextureWordRenoiserOffset], header[kTextureWordRenoiserCount], textureFile.renoiserSets());
    readSets(file, header[kTextureWordAfaOffset], header[kTextureWordAfaCount], textureFile.afaSets());
}

} // namespace

// Only a null pointer and a buffer shorter than one header are refused here; every other size
// check happens during parsing.
void checkTextureFileBuffer(const void* data, size_t size)
{
    if (data == nullptr)
        refuse(CIC_LOCATION, "Texture file buffer is nullptr!");
    if (size < kTextureHeaderSize)
        refuse(CIC_LOCATION, "Illegal size of texture file buffer!");
}

// Fills the model's header words from the buffer and returns true for TXQ2, false for KVQ1. The
// checks run in file order, so the section fields are read only after the size and CRC have
// passed.
bool parseTextureFileHeader(const uint8_t* data, size_t size, QuorTextureFile& textureFile)
{
    const ByteView file(data, size, ByteOrder::Little, kOverrun);
    auto& header = textureFile.header();
    const uint32_t magic = file.u32(0);
    if (magic != kMagicKvq1 && magic != kMagicTxq2)
        throw CicSignal(ErrorCodeWrongMagic, CIC_LOCATION,
                        "Magic word indicates unsupported Texture FIle format! Magic word value in file: " +
                            std::to_string(magic));
    const bool isTxq2 = magic == kMagicTxq2;
    const uint32_t version = file.u32(4);
    // KVQ1 accepts versions up to 3 and TXQ2 up to 2; which fields are read later depends on this
    // version.
    if (!isTxq2 && version > 3)
        throw CicSignal(ErrorCodeUnknownVersion, CIC_LOCATION,
                        "Unknown TXQ-1 version! Latest supported version: 3, Version in file: " +
                            std::to_string(version));
    if (isTxq2 && version > 2)
        throw CicSignal(ErrorCodeUnknownVersion, CIC_LOCATION,
                        "Unknown TXQ-2 version! Latest supported version: 2, Version in file: " +
                            std::to_string(version));
    header[kTextureWordMagic] = magic;
    header[kTextureWordVersion] = version;
    header[kTextureWordSize] = file.u32(8);
    // The size word must match the buffer size exactly; trailing bytes are refused, not ignored.
    if (header[kTextureWordSize] != size)
        refuse(CIC_LOCATION, "Illegal size of texture file!");
    header[kTextureWordCrc] = file.u32(12);
    // The CRC is verified over the whole buffer before any section offset is trusted.
    if (!verifyCrc32(data, size, 4, 3))
        throw CicSignal(ErrorCodeCrcMismatch, CIC_LOCATION, "CRC error!");
    header[kTextureWordHeaderLength] = file.u32(16);
    if (header[kTextureWordHeaderLength] != 256 && header[kTextureWordHeaderLength] != 260)
        refuse(CIC_LOCATION, "Illegal size of texture file (possibly erroneous header length)!");
    header[kTextureWordItemCount] = file.u32(20);
    header[kTextureWordNoteOffset] = file.u32(24);
    const char* const setsMessage = "Illegal number of Ideal Noise LUT Renoiser parameters.";
    const char* const afaMessage = "Illegal number of Ideal Noise LUT AFAparameters.";
    if (isTxq2) {
        header[kTextureWordNoteLength] = file.u32(28);
        if (header[kTextureWordNoteLength] > kTextureNoteMaxLength)
            refuse(CIC_LOCATION, "Illegal value for length of texture note!");
        header[kTextureWordMatrixOffset] = file.u32(32);
        for (uint64_t k = 0; k < 4; ++k)
            header[kTextureWordIdOffset + k] = file.u32(36 + 4 * k);
        // The four ID fields must be consecutive 64-byte slots; the sums are done in 64 bits so an
        // offset near 2^32 cannot wrap. Offsets 2000, 2064, 2128, 2192 pass; 2000, 2064, 2100,
        // 2164 are refused.
        if (header[kTextureWordIdOffset] == 0 ||
            header[kTextureWordIdOffset + 1] != static_cast<uint64_t>(header[kTextureWordIdOffset]) + 64 ||
            header[kTextureWordIdOffset + 2] != static_cast<uint64_t>(header[kTextureWordIdOffset + 1]) + 64 ||
            header[kTextureWordIdOffset + 3] != static_cast<uint64_t>(header[kTextureWordIdOffset + 2]) + 64)
            refuse(CIC_LOCATION, "Illegal value(s) for filter bank ID offsets!");
        header[kTextureWordNoiseModelVersion] = file.u32(52);
        header[kTextureWordRenoiserOffset] = file.u32(56);
        header[kTextureWordRenoiserCount] = file.u32(60);
        if (header[kTextureWordRenoiserCount] > kMaxIdealNoiseSets)
            refuse(CIC_LOCATION, setsMessage);
        header[kTextureWordAfaOffset] = file.u32(64);
        header[kTextureWordAfaCount] = file.u32(68);
        if (header[kTextureWordAfaCount] > kMaxIdealNoiseSets)
            refuse(CIC_LOCATION, afaMessage);
        return true;
    }
    // In KVQ1 the note length is a 16-bit field, and the matrix offset follows it unaligned at
    // byte 30.
    header[kTextureWordNoteLength] = file.u16(28);
    if (header[kTextureWordNoteLength] > kTextureNoteMaxLength)
        refuse(CIC_LOCATION, "Illegal value for length of texture note!");
    header[kTextureWordMatrixOffset] = file.u32(30);
    // The two luma IDs sit inline in the KVQ1 header, 64 bytes each, at bytes 34 and 98.
    textureFile.filterbankId(TextureFilterbankTextureLuma)
        .setField(file.bytes(34, kFilterbankIdLength), kFilterbankIdLength);
    textureFile.filterbankId(TextureFilterbankSmoothLuma)
        .setField(file.bytes(98, kFilterbankIdLength), kFilterbankIdLength);
    header[kTextureWordNoiseModelVersion] = file.u32(162);
    // Renoiser fields exist from version 2 and AFA fields from version 3; for older files the
    // counts keep the value the model had, which is zero after reset.
    if (version >= 2) {
        header[kTextureWordRenoiserOffset] = file.u32(166);
        header[kTextureWordRenoiserCount] = file.u16(170);
        if (header[kTextureWordRenoiserCount] > kMaxIdealNoiseSets)
            refuse(CIC_LOCATION, setsMessage);
    }
    if (version >= 3) {
        header[kTextureWordAfaOffset] = file.u32(172);
        header[kTextureWordAfaCount] = file.u16(176);
        if (header[kTextureWordAfaCount] > kMaxIdealNoiseSets)
            refuse(CIC_LOCATION, afaMessage);
    }
    return false;
}

// Each ID is compared as text up to its first zero byte; one unsupported ID fails the whole check
// with ErrorCodeUnsupportedFilterbank.
void checkTextureFilterbankIds(Quor3TextureCore& core, const QuorTextureFile& textureFile)
{
    // All four ids are looked up, whatever the ones before gave.
    const bool textureLuma = core.isValidFilterbankIdForMainScalers(
        kEffectTexture, kChannelLuma, textureFile.getFilterbankIdString(TextureFilterbankTextureLuma));
    const bool textureChroma = core.isValidFilterbankIdForMainScalers(
        kEffectTexture, kChannelChroma, textureFile.getFilterbankIdString(TextureFilterbankTextureChroma));
    const bool smoothLuma = core.isValidFilterbankIdForMainScalers(
        kEffectSmooth, kChannelLuma, textureFile.getFilterbankIdString(TextureFilterbankSmoothLuma));
    const bool smoothChroma = core.isValidFilterbankIdForMainScalers(
        kEffectSmooth, kChannelChroma, textureFile.getFilterbankIdString(TextureFilterbankSmoothChroma));
    if (!(textureLuma && textureChroma && smoothLuma && smoothChroma))
        throw CicSignal(ErrorCodeUnsupportedFilterbank, CIC_LOCATION,
                        "One or more filterbank IDs of the Texture FIle are not supported by CIC at this moment!");
}

// Parses only the header, including the size and CRC checks, into a local model and copies the
// note out; neither the core nor the caller's model is touched, and note stays empty when the note
// offset is 0.
void extractTextureNote(const uint8_t* data, size_t size, std::vector<uint8_t>& note, bool& isTxq2, uint32_t& version)
{
    checkTextureFileBuffer(data, size);
    QuorTextureFile local;
    isTxq2 = parseTextureFileHeader(data, size, local);
    version = local.header()[kTextureWordVersion];
    note.clear();
    const uint32_t offset = local.header()[kTextureWordNoteOffset];
    if (offset != 0) {
        const ByteView file(data, size, ByteOrder::Little, kOverrun);
        const uint8_t* bytes = file.bytes(offset, local.header()[kTextureWordNoteLength]);
        note.assign(bytes, bytes + local.header()[kTextureWordNoteLength]);
    }
}

// Runs the same ID steps as a read, on a local model, without installing IDs or applying
// parameters; a failure throws, and success returns nothing.
void validateTextureFile(Quor3TextureCore& core, const uint8_t* data, size_t size)
{
    checkTextureFileBuffer(data, size);
    QuorTextureFile local;
    const bool isTxq2 = parseTextureFileHeader(data, size, local);
    if (isTxq2)
        readIds(ByteView(data, size, ByteOrder::Little, kOverrun), local);
    else
        takeChromaIdsFromCore(core, local);
    checkTextureFilterbankIds(core, local);
}

namespace QuorTextureFileHandler {

// The state is set to 1 first and stays so even on failure. A bad buffer is refused before reset,
// so the model survives that case; any later CicSignal resets the model and is rethrown, while
// core changes made before it remain.
void read(const uint8_t* data, size_t size, Quor3TextureCore& core, QuorTextureFile& textureFile,
          bool skipFilterbankIdCheck)
{
    textureFile.setState(1);
    checkTextureFileBuffer(data, size);
    textureFile.reset();
    try {
        readBody(data, size, core, textureFile, skipFilterbankIdCheck);
    } catch (const CicSignal&) {
        textureFile.reset();
        throw;
    }
}

// buffer must hold kTextureFileBufferSize bytes. All of them are zeroed, so gaps such as unused
// note bytes and the header area past the 18 written words stay zero.
void write(Quor3TextureCore& core, QuorTextureFile& textureFile, uint8_t* buffer, size_t& size, bool allGroups)
{
    textureFile.setState(2);
    std::memset(buffer, 0, kTextureFileBufferSize);
    auto& header = textureFile.header();
    // The set counts come from the model's header, as left by a read or the setters.
    const uint32_t renoiserCount = header[kTextureWordRenoiserCount];
    const uint32_t afaCount = header[kTextureWordAfaCount];
    const auto itemCount = static_cast<uint32_t>(core.countParametersInGroup(allGroups, ParameterGroupTexture));
    // 1572 is the fixed part, of which 1316 spans the note area, matrix and IDs (1024 + 36 + 256).
    // For example, 3 items, 2 renoiser sets and 1 AFA set give 1572 + 24 + 36 = 1632 bytes.
    const uint64_t fileSize = 1572 + kItemSize * itemCount + kSetSize * (renoiserCount + afaCount);
    // This check runs before any header word changes, so a file too large leaves the model's
    // header as it was.
    if (fileSize > kTextureFileBufferSize)
        refuse(CIC_LOCATION, "Texture file exceeds the size of the output buffer!");
    const uint32_t noiseModelVersion = core.getNoiseModelVersion();
    // The note follows the items, so every later offset moves with the item count.
    const auto notePos = static_cast<uint32_t>(kTextureHeaderSize + kItemSize * itemCount);
    header[kTextureWordMagic] = kMagicTxq2;
    header[kTextureWordVersion] = 2;
    // Size and CRC start at 0; the size is set below before the words are written, so only the CRC
    // goes out as 0 and is computed at the end.
    header[kTextureWordSize] = 0;
    header[kTextureWordCrc] = 0;
    header[kTextureWordHeaderLength] = kTextureHeaderSize;
    header[kTextureWordItemCount] = itemCount;
    header[kTextureWordNoteOffset] = notePos;
    header[kTextureWordMatrixOffset] = notePos + kNoteArea;
    for (uint32_t k = 0; k < 4; ++k)
        header[kTextureWordIdOffset + k] = notePos + 1060 + 64 * k;
    header[kTextureWordNoiseModelVersion] = noiseModelVersion;
    header[kTextureWordRenoiserOffset] = notePos + 1316;
    header[kTextureWordAfaOffset] = notePos + 1316 + static_cast<uint32_t>(kSetSize) * renoiserCount;
    header[kTextureWordSize] = static_cast<uint32_t>(fileSize);
    uint8_t* p = buffer;
    for (uint32_t word : header)
        p = writeU32(p, word);

    textureFile.items().clear();
    p = buffer + kTextureHeaderSize;
    for (const auto& parameter : core.getParameters()) {
        // Items stop at itemCount, so the list never outgrows the space reserved for it in the
        // layout.
        if (!parameter->matchesGroup(allGroups, ParameterGroupTexture) || textureFile.items().size() == itemCount)
            continue;
        const LookParameterItem item{static_cast<uint32_t>(parameter->id), static_cast<float>(parameter->value)};
        p = writeF32(writeU32(p, item.id), item.value);
        textureFile.items().push_back(item);
    }
    const uint32_t noteLength = header[kTextureWordNoteLength];
    // The note length is taken from the header word, so the note set on the model is what gets
    // written.
    if (noteLength != 0)
        std::memcpy(buffer + notePos, textureFile.textureNote().data(), noteLength);
    double matrix[9] = {};
    // The matrix is read from core node kRgbToYcbcrMatrixNode as doubles and narrowed to floats.
    core.getMatrix(kRgbToYcbcrMatrixNode, matrix);
    p = buffer + header[kTextureWordMatrixOffset];
    for (double value : matrix)
        p = writeF32(p, static_cast<float>(value));
    for (int which = 0; which < 4; ++which)
        std::memcpy(buffer + header[kTextureWordIdOffset] + kFilterbankIdLength * static_cast<uint64_t>(which),
                    textureFile.filterbankId(static_cast<TextureFilterbank>(which)).data(), kFilterbankIdLength);
    p = buffer + header[kTextureWordRenoiserOffset];
    for (uint32_t set = 0; set < renoiserCount; ++set)
        for (double value : textureFile.renoiserSets()[set])
            p = writeF32(p, static_cast<float>(value));
    // The AFA sets follow the renoiser sets directly, matching the AFA offset computed above.
    for (uint32_t set = 0; set < afaCount; ++set)
        for (double value : textureFile.afaSets()[set])
            p = writeF32(p, static_cast<float>(value));
    size = fileSize;
    // The CRC is computed last, over the finished buffer, and is also kept in the model's header.
    header[kTextureWordCrc] = storeCrc32(buffer, size, 4, 3);
}

} // namespace QuorTextureFileHandler

} // namespace camera_image_core
