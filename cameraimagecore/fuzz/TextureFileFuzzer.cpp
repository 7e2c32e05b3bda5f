// Fuzz input: one "TXQ2"/"KVQ1" texture file, read into the stand-in third-generation core without
// the filterbank check. The only failure allowed is a CicSignal. A texture that loaded is saved,
// and the saved file must read again without complaint.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Quor3TextureTestCore.h"

#include "error/cicExceptions.h"
#include "lookAndTexture/cicQuorTextureFileHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace camera_image_core;
    const std::vector<uint8_t> file(data, data + size);
    TestSupport::Quor3TextureTestCore core;
    txq::QuorTextureFile texture;
    std::vector<uint8_t> saved(kTextureFileBufferSize);
    size_t savedSize = 0;
    try {
        QuorTextureFileHandler::read(file.data(), file.size(), core, texture, true);
        QuorTextureFileHandler::write(core, texture, saved.data(), savedSize, false);
    } catch (const CicSignal&) {
        return 0;
    }
    saved.resize(savedSize);
    TestSupport::Quor3TextureTestCore again;
    txq::QuorTextureFile reread;
    try {
        QuorTextureFileHandler::read(saved.data(), saved.size(), again, reread, true);
    } catch (const CicSignal&) {
        __builtin_trap();
    }
    return 0;
}
