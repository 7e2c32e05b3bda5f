// Fuzz input: byte 0 picks one of the seven metadata-atom handlers of the stand-in core, the rest
// is the atom, read with its exact size. The only failure allowed is a CicSignal. The handler then
// writes its atom of the resulting look.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Quor2TestCore.h"

#include "error/cicExceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TestSupport::Quor2TestCore core;
    camera_image_core::Quor2MetaDataHandler* const handlers[] = {
        &core.lookParamHandler,    &core.videoLutHandler,    &core.videoCdlLutHandler, &core.cdlParamHandler,
        &core.lookFileInfoHandler, &core.lookParamV2Handler, &core.rawVideoLutHandler,
    };
    camera_image_core::Quor2MetaDataHandler& handler = *handlers[data[0] % std::size(handlers)];
    // An exactly sized copy, so that any read past the atom is caught. Size 0 would mean "trust the
    // atom's own size", which only a caller that knows its record may ask for.
    const std::vector<uint8_t> atom(data + 1, data + size);
    if (atom.empty())
        return 0;
    try {
        handler.read(atom.data(), static_cast<uint32_t>(atom.size()));
    } catch (const camera_image_core::CicSignal&) {
    }
    try {
        TestSupport::writeAtom(handler);
    } catch (const camera_image_core::CicSignal&) {
    }
    return 0;
}
