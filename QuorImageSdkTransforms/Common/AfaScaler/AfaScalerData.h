#pragma once

// The records that the AfaScaler host code hands by value to its scale kernels. The header is
// shared by the host and the device code, so it holds plain types only; the layout is the
// contract between the two and is checked field by field below.

#include <cstddef>
#include <cstdint>

namespace QuorImageSdkTransforms::Common::AfaScaler {

// One processing stage: where it reads and writes, the geometry of its input and output, the
// resampling ratios and phase origins, and the per-frame values of the renoise pattern.
struct AfaScaler_data {
    // First sample of the stage's input image and the bytes between its rows.
    const float* input;
    uint32_t inputPitch;
    // First sample of the stage's output image and the bytes between its rows.
    float* output;
    uint32_t outputPitch;
    // Input size used when rows and columns beyond the border are reflected.
    int32_t inputWidth;
    int32_t inputHeight;
    // Origin of the renoise pattern (display offset minus crop offset).
    int32_t windowX;
    int32_t windowY;
    // Size of the scaled window; not read by the kernels.
    int32_t windowWidth;
    int32_t windowHeight;
    // Input samples per output sample, and the input position of output column and row 0.
    float ratioX;
    float ratioY;
    float phaseX;
    float phaseY;
    // Output size (the launch grid).
    int32_t outputWidth;
    int32_t outputHeight;
    uint64_t reserved[11];
    // Strength of the renoise; 0 disables it.
    float renoiseLevel;
    uint64_t reservedAfterRenoise[2];
    // Frame index that seeds the renoise pattern.
    uint64_t frameNumber;
    // Non-zero: texture and smooth banks are blended by local contrast.
    uint8_t adaptive;
    // The transfer curve's maximum code value; not read by the kernels.
    float maxCodeValue;
    // Non-zero: output rows are written bottom-up, output columns right-to-left.
    uint8_t flipVertical;
    uint8_t flopHorizontal;
    // Non-zero: three-channel input is converted to YCbCr on load, the result back to RGB.
    uint8_t toYcbcr;
    uint8_t toRgb;
};

static_assert(offsetof(AfaScaler_data, input) == 0);
static_assert(offsetof(AfaScaler_data, inputPitch) == 8);
static_assert(offsetof(AfaScaler_data, output) == 16);
static_assert(offsetof(AfaScaler_data, outputPitch) == 24);
static_assert(offsetof(AfaScaler_data, inputWidth) == 28);
static_assert(offsetof(AfaScaler_data, inputHeight) == 32);
static_assert(offsetof(AfaScaler_data, windowX) == 36);
static_assert(offsetof(AfaScaler_data, windowY) == 40);
static_assert(offsetof(AfaScaler_data, windowWidth) == 44);
static_assert(offsetof(AfaScaler_data, windowHeight) == 48);
static_assert(offsetof(AfaScaler_data, ratioX) == 52);
static_assert(offsetof(AfaScaler_data, ratioY) == 56);
static_assert(offsetof(AfaScaler_data, phaseX) == 60);
static_assert(offsetof(AfaScaler_data, phaseY) == 64);
static_assert(offsetof(AfaScaler_data, outputWidth) == 68);
static_assert(offsetof(AfaScaler_data, outputHeight) == 72);
static_assert(offsetof(AfaScaler_data, reserved) == 80);
static_assert(offsetof(AfaScaler_data, renoiseLevel) == 168);
static_assert(offsetof(AfaScaler_data, reservedAfterRenoise) == 176);
static_assert(offsetof(AfaScaler_data, frameNumber) == 192);
static_assert(offsetof(AfaScaler_data, adaptive) == 200);
static_assert(offsetof(AfaScaler_data, maxCodeValue) == 204);
static_assert(offsetof(AfaScaler_data, flipVertical) == 208);
static_assert(offsetof(AfaScaler_data, flopHorizontal) == 209);
static_assert(offsetof(AfaScaler_data, toYcbcr) == 210);
static_assert(offsetof(AfaScaler_data, toRgb) == 211);
static_assert(sizeof(AfaScaler_data) == 216);
static_assert(alignof(AfaScaler_data) == 8);

// A 3x3 colour conversion matrix, row-major: element r * 3 + c is row r, column c.
struct CudaConversionMatrix {
    float elements[9];
};

static_assert(sizeof(CudaConversionMatrix) == 36);

} // namespace QuorImageSdkTransforms::Common::AfaScaler
