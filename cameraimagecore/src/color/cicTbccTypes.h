#pragma once

#include <cstddef>
#include <cstdint>

namespace camera_image_core {

// Capacity of each blob slot of TbccBlobSetAndNdFilterMap.
inline constexpr size_t kTbccBlobSlotCapacity = 204800;
// Number of ND-filter map entries and of blob slots.
inline constexpr size_t kTbccMaximumEntries = 10;

// The clip's colour-correction blobs and the ND filter each one serves, as the image-core bridge
// fills it (zero-filled first; about 2 MB, so allocate it on the heap).
struct TbccBlobSetAndNdFilterMap {
    struct BlobSlot {
        uint32_t size;
        uint8_t data[kTbccBlobSlotCapacity];
    };

    uint16_t ndFilterCount;
    uint16_t filterToBlobMap[kTbccMaximumEntries];
    uint16_t blobCount;
    BlobSlot blobs[kTbccMaximumEntries];
};

// The four luma-correction coefficients c0..c3 of the current colour temperature.
struct LumaCorrectionCoefficientsSw {
    double c[4];
};

// The same quantised for hardware.
struct LumaCorrectionCoefficientsHw {
    int32_t c[4];
};

} // namespace camera_image_core
