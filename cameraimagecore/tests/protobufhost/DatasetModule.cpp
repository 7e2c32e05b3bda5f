// A module that carries the dataset code of the image-core library, as the plug-in does, with
// one entry point for the host test.
#include "datasets/cicDatasetHandler.h"
#include "error/cicExceptions.h"

using namespace camera_image_core;

// Loads the four default datasets; returns the noise-model version, or the negated error code.
extern "C" __attribute__((visibility("default"))) int cicDatasetModuleLoadDefaults()
{
    DatasetHandler handler;
    uint32_t version = 0;
    const int code = executeGuarded([&] {
        handler.loadDefaultFilterbanksDataset();
        handler.loadDefaultSarnDataset(0);
        handler.loadDefaultSarnDataset(1);
        version = handler.loadDefaultNoise4dLutDataset().noiseModelVersionNumber;
    });
    return code == ErrorCodeSuccess ? static_cast<int>(version) : -code;
}
