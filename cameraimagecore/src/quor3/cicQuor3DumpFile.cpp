/*
 * Writes the pipeline dump in one pass through a ByteWriter over the caller's buffer, in this
 * order: a fixed 256-byte header, the selected parameter records, the renoiser ideal-noise sets,
 * the two viewfinder calibration blocks, the AFA ideal-noise sets, one record per used node and
 * the end marker. writeHeader first writes the header from the member words as the previous dump
 * left them. Each section then stores its offset and count in those members. Some header words are
 * patched at once with u32At, and finishHeader patches the rest after the end marker. Node bodies
 * come from writeDumpNodeBody, so a failing getter aborts the whole dump.
 */
#include "quor3/cicQuor3DumpFile.h"

#include "colorSpace/cicDisplayCalibration.h"
#include "encoding/cicByteWriter.h"
#include "encoding/cicCrc32.h"
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "quor3/cicQuor3DumpNodeBody.h"
#include "tolm/cicTolmImageCore.h"

#include <cstring>
#include <memory>
#include <vector>

namespace camera_image_core {

namespace {

constexpr const char* kOverflowMessage = "The pipeline dump does not fit into its buffer";

// The display-calibration blob of a viewfinder, as the core's setDisplayCalibration reads it.
constexpr uint16_t kCalibrationBlockSize = 927;
constexpr uint16_t kCalibrationBlockVersion = 10;
constexpr uint16_t kCalibrationBlockEvfType = 7;
// The CRC covers the block from its size word up to the CRC word itself: 927 - 4 = 923 bytes.
constexpr uint64_t kCalibrationCrcCoverage = kCalibrationBlockSize - 4;

// The header bytes after the 13 words: the QUORCORE profile id and its two ratios.
constexpr uint64_t kHeaderWordsSize = 13 * 4;
// Profile id, full ratio and low ratio, one byte each. With the 52 bytes of header words this
// leaves 256 - 52 - 3 = 201 zero bytes of header padding.
constexpr uint64_t kQuorcoreBytesSize = 3;

// Room for the fixed part that a node's writeDumpBody writes before its body. Only the bytes up to
// the returned end pointer are copied out.
constexpr uint64_t kNodeHeaderScratchSize = 64;

// A parameter record is 68 bytes: the id, the name in a 60-byte field and the value. The names of
// the core's parameters are far shorter than the field.
constexpr uint64_t kParameterNameField = 60;

// Writes the luminance, then the matrix narrowed to floats, then each of the kPointCapacity
// points. Each point is the red, green and blue input (16 bits) and output (8 bits) pairs
// interleaved, 9 bytes per point.
void writeCalibrationLevel(ByteWriter& out, const DisplayCalibrationLevel& level)
{
    out.i32(level.luminance);
    for (const double value : level.matrix) {
        out.f32(static_cast<float>(value));
    }
    for (int i = 0; i < DisplayCalibrationLevel::kPointCapacity; ++i) {
        out.u16(level.redInput[i]);
        out.u8(level.redOutput[i]);
        out.u16(level.greenInput[i]);
        out.u8(level.greenOutput[i]);
        out.u16(level.blueInput[i]);
        out.u8(level.blueOutput[i]);
    }
}

// With allParameters, every group except the internal one is selected; otherwise only the
// camera-state group.
bool isSelected(const PipelineParameter& parameter, bool allParameters)
{
    return allParameters ? parameter.group != ParameterGroupInternal : parameter.group == ParameterGroupCameraState;
}

} // namespace

Quor3DumpFile::Quor3DumpFile(Quor3ImageCore* owner)
    : m_owner(owner)
{
}

uint32_t Quor3DumpFile::write(uint8_t* buffer, bool allParameters)
{
    // The dump needs getters that only TolmImageCore has, so the owner's type is checked before
    // the buffer.
    auto* core = dynamic_cast<TolmImageCore*>(m_owner);
    if (core == nullptr) {
        throw CicSignal(ErrorCodeNotSupportedByObject, CIC_LOCATION, "Only a camera-internal core can be dumped");
    }
    if (buffer == nullptr) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "No buffer for the pipeline dump");
    }
    // Zeroing all kBufferSize bytes leaves every byte past the image at zero.
    std::memset(buffer, 0, kBufferSize);
    ByteWriter out(buffer, kBufferSize, kOverflowMessage);
    // The order of these calls is the file layout. The offsets each writer records depend on it,
    // and both calibrations sit between the renoiser and the AFA tables.
    writeHeader(out, *core);
    writeParameters(out, *core, allParameters);
    writeIdealNoiseTables(out, *core, false);
    writeCalibration(out, *core, MonitorBranchEvfA, m_evfACalibrationOffset);
    writeCalibration(out, *core, MonitorBranchEvfB, m_evfBCalibrationOffset);
    writeIdealNoiseTables(out, *core, true);
    writeNodes(out, *core);
    out.i32(kEndMarker);
    // The size includes the end marker. It is patched into the header only now, because
    // writeHeader wrote the previous dump's value.
    m_totalSize = static_cast<uint32_t>(out.position());
    finishHeader(out);
    return m_totalSize;
}

void Quor3DumpFile::writeHeader(ByteWriter& out, TolmImageCore& core) const
{
    // This order fixes the byte offsets that are patched later: total size at 8, parameter count
    // at 16, node offset at 20, node count at 24, and the six table and calibration words from 28
    // to 48.
    for (const uint32_t word : {m_magic, m_version, m_totalSize, m_parameterOffset, m_parameterCount, m_nodeOffset,
                                m_nodeCount, m_renoiserTableOffset, m_renoiserTableCount, m_evfACalibrationOffset,
                                m_evfBCalibrationOffset, m_afaTableOffset, m_afaTableCount}) {
        out.u32(word);
    }
    const QuorcoreHandler& quorcore = core.getQuorcoreHandler();
    out.u8(quorcore.getProfileId());
    out.u8(quorcore.getRatioFull());
    out.u8(quorcore.getRatioLow());
    const uint8_t zeros[kHeaderSize - kHeaderWordsSize - kQuorcoreBytesSize] = {};
    out.bytes(zeros, sizeof(zeros));
}

void Quor3DumpFile::writeParameters(ByteWriter& out, TolmImageCore& core, bool allParameters)
{
    // The header is exactly kHeaderSize bytes, so this is always 256. Word 12 already holds that
    // value and is not patched.
    m_parameterOffset = static_cast<uint32_t>(out.position());
    m_parameterCount = 0;
    for (const auto& parameter : core.getParameters()) {
        if (!isSelected(*parameter, allParameters)) {
            continue;
        }
        // Each record is a 4-byte id, the name in a 60-byte field and the value narrowed to float,
        // 68 bytes in all.
        out.i32(parameter->id);
        out.text(parameter->name, kParameterNameField);
        out.f32(static_cast<float>(parameter->value));
        ++m_parameterCount;
    }
    // The count is patched at once into the header word at byte 16.
    out.u32At(16, m_parameterCount);
}

void Quor3DumpFile::writeIdealNoiseTables(ByteWriter& out, TolmImageCore& core, bool afa)
{
    int count = 0;
    const txq::IdealNoiseSets sets =
        afa ? core.getIdealNoiseLutAfaParams(count) : core.getIdealNoiseLutRenoiserParams(count);
    uint32_t& offset = afa ? m_afaTableOffset : m_renoiserTableOffset;
    uint32_t& entries = afa ? m_afaTableCount : m_renoiserTableCount;
    // Without sets both words say so: an earlier dump's values would point into other sections.
    offset = 0;
    entries = 0;
    if (count <= 0) {
        return;
    }
    offset = static_cast<uint32_t>(out.position());
    entries = static_cast<uint32_t>(count);
    // The loop stops at the smaller of the reported count and the sets returned, so a short set
    // list is never read past. The entries word still holds the reported count.
    for (int i = 0; i < count && i < static_cast<int>(sets.size()); ++i) {
        for (const double value : sets[static_cast<size_t>(i)]) {
            out.f32(static_cast<float>(value));
        }
    }
}

void Quor3DumpFile::writeCalibration(ByteWriter& out, TolmImageCore& core, int monitorId, uint32_t& offset) const
{
    // Only a version-3 calibration is written. Any other type, or none, leaves the header offset
    // at zero, meaning no block.
    const auto* calibration = dynamic_cast<const DisplayCalibrationV3*>(core.getDisplayCalibration(monitorId));
    if (calibration == nullptr) {
        offset = 0;
        return;
    }
    const uint64_t start = out.position();
    offset = static_cast<uint32_t>(start);
    out.u16(kCalibrationBlockSize);
    out.u16(kCalibrationBlockVersion);
    out.u16(kCalibrationBlockEvfType);
    out.u8(DisplayCalibrationV3::kLevelCount);
    for (const DisplayCalibrationLevel& level : calibration->levels) {
        writeCalibrationLevel(out, level);
    }
    // The CRC32 of the 923 bytes from the block's start is appended as the block's last word.
    out.u32(crc32(out.written().bytes(start, kCalibrationCrcCoverage), kCalibrationCrcCoverage));
}

void Quor3DumpFile::writeNodes(ByteWriter& out, TolmImageCore& core)
{
    m_nodeOffset = static_cast<uint32_t>(out.position());
    m_nodeCount = 0;
    // Written into the header word at 20 at once; finishHeader does not rewrite it.
    out.u32At(20, m_nodeOffset);
    // A copy, so that every node stays alive while its getters run.
    const std::vector<std::shared_ptr<PipelineNodeBase>> nodes = core.getNodes();
    for (const auto& node : nodes) {
        // Nodes no consumer has used get no record and are not counted.
        if (!node->used) {
            continue;
        }
        ++m_nodeCount;
        out.i32(node->id);
        out.text(node->name, kPipelineNameCapacity);
        out.i32(node->category);
        out.i32(node->parentId);
        out.text(node->typeName, kPipelineNameCapacity);
        out.text(node->alias, kPipelineNameCapacity);
        // The size word is a placeholder filled in once the body is known. For example, with the
        // size field at 1000 and 20 bytes of header and body after it, the position ends at 1024
        // and 1024 - 1000 - 4 = 20 is stored.
        const uint64_t sizeField = out.position();
        out.u32(0);
        uint8_t header[kNodeHeaderScratchSize] = {};
        const uint8_t* headerEnd = node->writeDumpBody(header);
        out.bytes(header, static_cast<uint64_t>(headerEnd - header));
        writeDumpNodeBody(core, *node, out);
        out.u32At(sizeField, static_cast<uint32_t>(out.position() - sizeField - 4));
    }
}

void Quor3DumpFile::finishHeader(ByteWriter& out) const
{
    // Only the words still unknown when writeHeader ran are rewritten here. Magic, version and
    // parameter offset keep the values written first.
    out.u32At(8, m_totalSize);
    out.u32At(24, m_nodeCount);
    uint64_t offset = 28;
    for (const uint32_t word : {m_renoiserTableOffset, m_renoiserTableCount, m_evfACalibrationOffset,
                                m_evfBCalibrationOffset, m_afaTableOffset, m_afaTableCount}) {
        out.u32At(offset, word);
        offset += 4;
    }
}

} // namespace camera_image_core
