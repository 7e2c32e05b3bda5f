// Fuzz input: one "QLOK" look file, loaded into the stand-in core. The only failure allowed is a
// CicSignal. A look that loaded (a CRC mismatch still applies it) is saved, and the saved file must
// load again without complaint.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Quor2TestCore.h"

#include "error/cicExceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exactly sized copy, so that any read past the file is caught.
    const std::vector<uint8_t> file(data, data + size);
    TestSupport::Quor2TestCore core;
    try {
        core.getLookFile().load(file.data(), file.size());
    } catch (const camera_image_core::CicSignal& signal) {
        if (signal.getCode() != camera_image_core::ErrorCodeCrcMismatch)
            return 0;
    }
    const std::vector<uint8_t> saved = TestSupport::saveLook(core);
    TestSupport::Quor2TestCore again;
    try {
        again.getLookFile().load(saved.data(), saved.size());
    } catch (const camera_image_core::CicSignal&) {
        __builtin_trap();
    }
    return 0;
}
