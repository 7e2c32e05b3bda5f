/*
 * Serves the fixed renoise patch in two forms, as integers and as floats. The float table is built
 * at compile time from the integer table, so both spans hold the same values in the same order.
 */
#include "quor3/cicRenoisePatch.h"

#include "data/RenoisePatch.inc"

#include <array>

namespace camera_image_core {

namespace {

constexpr std::array<float, kRenoisePatchSize> toFloats(const std::array<int32_t, kRenoisePatchSize>& values)
{
    std::array<float, kRenoisePatchSize> floats{};
    for (size_t i = 0; i < kRenoisePatchSize; ++i) {
        floats[i] = static_cast<float>(values[i]);
    }
    return floats;
}

constexpr std::array<float, kRenoisePatchSize> kRenoisePatchFloats = toFloats(RenoisePatch::kValues);

} // namespace

std::span<const int32_t, kRenoisePatchSize> renoisePatchInt()
{
    return RenoisePatch::kValues;
}

std::span<const float, kRenoisePatchSize> renoisePatchFloat()
{
    return kRenoisePatchFloats;
}

} // namespace camera_image_core
