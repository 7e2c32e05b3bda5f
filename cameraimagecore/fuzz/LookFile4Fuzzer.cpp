// Fuzz input: one "VKX3"/"VKX4" look file, read into the stand-in third-generation core. The only
// failure allowed is a CicSignal. A look that loaded is saved (which may refuse it, for example a
// CCM identifier too long to write), and a saved file must read again without complaint.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Quor3LookTestCore.h"

#include "error/cicExceptions.h"
#include "lookAndTexture/cicQuorLookFile4Handler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace camera_image_core;
    // An exactly sized copy, so that any read past the file is caught.
    const std::vector<uint8_t> file(data, data + size);
    TestSupport::Quor3LookTestCore core;
    QuorLookFile4 look;
    std::vector<uint8_t> saved;
    try {
        QuorLookFile4Handler::read(file.data(), file.size(), core, look);
        saved = TestSupport::saveLook4(core, look, false);
    } catch (const CicSignal&) {
        return 0;
    }
    TestSupport::Quor3LookTestCore again;
    QuorLookFile4 reread;
    try {
        QuorLookFile4Handler::read(saved.data(), saved.size(), again, reread);
    } catch (const CicSignal&) {
        __builtin_trap();
    }
    return 0;
}
