#pragma once

#include "lookAndTexture/cicQuor3TextureCore.h"
#include "lookAndTexture/cicQuorTextureFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace camera_image_core {

// The writer's output buffer size; a file that would not fit is refused.
inline constexpr size_t kTextureFileBufferSize = 4096;
inline constexpr uint64_t kTextureHeaderSize = 256;

// Null data or fewer than 256 bytes: CicSignal 3.
void checkTextureFileBuffer(const void* data, size_t size);
// Parses and checks a "TXQ2"/"KVQ1" header into the model (the "KVQ1" luma IDs too); true for "TXQ2".
bool parseTextureFileHeader(const uint8_t* data, size_t size, txq::QuorTextureFile& textureFile);
// CicSignal 31 unless the core supports all four filterbank IDs of the model.
void checkTextureFilterbankIds(Quor3TextureCore& core, const txq::QuorTextureFile& textureFile);
// The note, kind and version of a texture file, without applying it anywhere.
void extractTextureNote(const uint8_t* data, size_t size, std::vector<uint8_t>& note, bool& isTxq2, uint32_t& version);
// Checks a texture file and its filterbank IDs without applying it.
void validateTextureFile(Quor3TextureCore& core, const uint8_t* data, size_t size);

// Reads and writes texture files. Every failure is a CicSignal.
namespace QuorTextureFileHandler {

// Reads a texture file into textureFile and applies it to the core. A failure resets the model.
void read(const uint8_t* data, size_t size, Quor3TextureCore& core, txq::QuorTextureFile& textureFile,
          bool skipFilterbankIdCheck);
// Writes the core's texture as "TXQ2" version 2 into buffer (at least kTextureFileBufferSize bytes).
void write(Quor3TextureCore& core, txq::QuorTextureFile& textureFile, uint8_t* buffer, size_t& size, bool allGroups);

} // namespace QuorTextureFileHandler

} // namespace camera_image_core
