// Fuzz input: a selector byte, then bytes. Selectors 0-3 wrap the bytes as the payload of a
// container of the Sarn, Noise 4D LUT, filter-bank or QUORCORE kind, so that every converter sees
// arbitrary messages; any other selector hands the bytes to the handler as a whole container.
// A load either succeeds or is refused with a CicSignal; nothing else may escape, and nothing may
// be read outside the input.
#include "datasets/cicDatasetHandler.h"
#include "encoding/cicCrc32.h"
#include "error/cicExceptions.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace camera_image_core;

int discardLog(const char*, const char*, va_list)
{
    return 0;
}

std::vector<uint8_t> wrapped(uint16_t type, uint16_t subtype, const uint8_t* payload, size_t size)
{
    DatasetHeader header;
    header.setMagic(DatasetHeader::kMagic);
    header.setVersion(DatasetHeader::kCurrentVersion);
    header.setPayloadSize(static_cast<uint32_t>(size));
    header.setCrc(crc32(payload, size));
    header.setType(type);
    header.setSubtype(subtype);
    header.setFlags(DatasetHeader::kFlagCrcSet);
    std::vector<uint8_t> container = header.serialise();
    container.insert(container.end(), payload, payload + size);
    return container;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    setLoggingCallback(&discardLog);
    static constexpr uint16_t kKinds[4][2] = {{16, 16}, {16, 32}, {32, 16}, {64, 16}};
    const uint8_t selector = data[0];
    DatasetHandler handler;
    // The defaults first, so that a failing load meets loaded records it must leave intact.
    handler.loadDefaultFilterbanksDataset();
    const int code = executeGuarded([&] {
        if (selector < 4) {
            const std::vector<uint8_t> container =
                wrapped(kKinds[selector][0], kKinds[selector][1], data + 1, size - 1);
            handler.loadDataset(container.data(), container.size());
        } else {
            // Copied so that the container ends exactly where the input ends.
            const std::vector<uint8_t> container(data + 1, data + size);
            handler.loadDataset(container.data(), container.size());
        }
    });
    if (code == ErrorCodeUnexpectedError || code == ErrorCodeUnsupportedSizeOrType) {
        __builtin_trap();
    }
    return 0;
}
