#pragma once

#include <cstdint>

namespace camera_image_core {

class ByteWriter;
class Quor3ImageCore;
class TolmImageCore;

// The pipeline dump writer of a third-generation image core: one little-endian binary image of
// the core's selected parameters, the two viewfinder calibrations, the texture file's ideal-noise
// sets and, for every node a consumer has used, the node's description and the integer tables it
// delivers now. It reads the core it belongs to and never owns it: the core holds the writer and
// outlives it. Only the camera-internal core can be dumped.
class Quor3DumpFile {
public:
    // The buffer the caller passes to write; the image never exceeds it.
    static constexpr uint32_t kBufferSize = 0x140000;
    static constexpr uint32_t kMagic = 0x51444631;
    static constexpr uint32_t kVersion = 0x9000;
    static constexpr uint32_t kHeaderSize = 256;
    static constexpr int32_t kEndMarker = 666;

    explicit Quor3DumpFile(Quor3ImageCore* owner);
    virtual ~Quor3DumpFile() = default;
    Quor3DumpFile(const Quor3DumpFile&) = delete;
    Quor3DumpFile& operator=(const Quor3DumpFile&) = delete;

    Quor3ImageCore* getOwner() const { return m_owner; }

    // Writes the image into buffer, which must hold kBufferSize bytes, and returns its size. With
    // allParameters every parameter of a non-zero group is written, else the camera-state group.
    // Throws CicSignal: 5 when the image would not fit the buffer (nothing is written past it), a
    // failing getter's code, 18 when the owner is not a camera-internal core.
    uint32_t write(uint8_t* buffer, bool allParameters);

private:
    void writeHeader(ByteWriter& out, TolmImageCore& core) const;
    void writeParameters(ByteWriter& out, TolmImageCore& core, bool allParameters);
    void writeIdealNoiseTables(ByteWriter& out, TolmImageCore& core, bool afa);
    void writeCalibration(ByteWriter& out, TolmImageCore& core, int monitorId, uint32_t& offset) const;
    void writeNodes(ByteWriter& out, TolmImageCore& core);
    void finishHeader(ByteWriter& out) const;

    Quor3ImageCore* m_owner;
    // The header words; the section words keep their values between dumps until rewritten.
    uint32_t m_magic = kMagic;
    uint32_t m_version = kVersion;
    uint32_t m_totalSize = 0;
    uint32_t m_parameterOffset = kHeaderSize;
    uint32_t m_parameterCount = 0;
    uint32_t m_nodeOffset = 0;
    uint32_t m_nodeCount = 0;
    uint32_t m_renoiserTableOffset = 0;
    uint32_t m_renoiserTableCount = 0;
    uint32_t m_evfACalibrationOffset = 0;
    uint32_t m_evfBCalibrationOffset = 0;
    uint32_t m_afaTableOffset = 0;
    uint32_t m_afaTableCount = 0;
};

} // namespace camera_image_core
