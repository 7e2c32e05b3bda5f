// The stage templates of the transform fuzz target: each stage of the example road as the road
// hands it its input, made by running the road once on the smallest synthetic clips, and the
// transforms of the module as a host sees them (factories made by the registered creators, one
// CUDA device with a queue and allocators).
#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/IComputeDevice.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Transform/ITransformFactory.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TransformFuzz {

using MetaElementPtr = QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>;

// The templates in the order they are made: the road of a third-generation clip ("gen3"), of a
// first-generation camera's clip ("gen1"), of a monochrome third-generation clip ("mono") and
// of a QUORCORE clip ("core"), each "<clip>/<stage>". The monochrome road has no Denoise
// and no PrepDebayer.
inline constexpr std::array kTemplateNames = {
    "gen3/ImageInput",
    "gen3/UserDeadPixel",
    "gen3/Denoise",
    "gen3/PrepDebayer",
    "gen3/Debayer",
    "gen3/LuMaTaLu",
    "gen3/AfaScaler",
    "gen3/BufferScaler",
    "gen3/LuMa3d",
    "gen3/BufferConversion",
    "gen1/ImageInput",
    "gen1/UserDeadPixel",
    "gen1/Denoise",
    "gen1/PrepDebayer",
    "gen1/Debayer",
    "gen1/LuMaTaLu",
    "gen1/AfaScaler",
    "gen1/BufferScaler",
    "gen1/LuMa3d",
    "gen1/BufferConversion",
    "mono/ImageInput",
    "mono/UserDeadPixel",
    "mono/Debayer",
    "mono/LuMaTaLu",
    "mono/AfaScaler",
    "mono/BufferScaler",
    "mono/LuMa3d",
    "mono/BufferConversion",
    "core/QuorcoreReconstruction",
    "core/LuMaTaLu",
    "core/AfaScaler",
    "core/BufferScaler",
    "core/LuMa3d",
    "core/BufferConversion",
};

// The index of a template name; the count when there is none.
inline size_t templateIndex(std::string_view name)
{
    size_t index = 0;
    while (index < kTemplateNames.size() && name != kTemplateNames[index]) {
        ++index;
    }
    return index;
}

struct StageTemplate {
    std::string name;
    const char* transformId;
    MetaElementPtr descriptor;
    MetaElementPtr parameters; // null: the factory's defaults
    MetaElementPtr frame;
    std::vector<uint8_t> bytes;
    uint64_t streamLength = 0;
};

// The device, queue and allocators every input runs on.
struct Session {
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IComputeDevice> device;
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ICommandQueueProvider> queue;
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> deviceAllocator;
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> hostAllocator;
};

// Null when the machine has no CUDA device (the real runtime without a GPU).
Session* session();

// A new factory of a registered transform; throws a Result when there is none.
QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformFactory> createFactory(const char* transformId);

// A device block holding bytes (at least one byte), once the copy has completed; throws a Result.
QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> upload(const std::vector<uint8_t>& bytes);

// The templates, made on the first call (a stage the road cannot run ends the process: the
// templates must be what kTemplateNames lists).
const std::vector<StageTemplate>& stageTemplates();

} // namespace TransformFuzz
