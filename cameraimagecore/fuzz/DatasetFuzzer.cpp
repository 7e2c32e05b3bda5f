// Fuzz input: a selector byte, then bytes (see DatasetFuzzInput.h), handed to the dataset handler.
// A load either succeeds or is refused with a CicSignal; nothing else may escape, and nothing may
// be read outside the input.
#include "DatasetFuzzInput.h"
#include "datasets/cicDatasetHandler.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    setLoggingCallback(&discardLog);
    DatasetHandler handler;
    // The defaults first, so that a failing load meets loaded records it must leave intact.
    handler.loadDefaultFilterbanksDataset();
    const int code = executeGuarded([&] {
        // Built exactly as long as the container, so that nothing past its end can be read.
        const std::vector<uint8_t> container = fuzz::datasetOfFuzzInput(data, size);
        handler.loadDataset(container.data(), container.size());
    });
    if (code == ErrorCodeUnexpectedError || code == ErrorCodeUnsupportedSizeOrType) {
        __builtin_trap();
    }
    return 0;
}
