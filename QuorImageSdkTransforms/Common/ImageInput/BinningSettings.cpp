/*
 * Reads the proxy-binning parameters. When binning is on, it builds the four weight tables by
 * mirroring one constant base table of 3 x 3 or 7 x 7 weights.
 */
#include "QuorImageSdkTransforms/Common/ImageInput/BinningSettings.h"

#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <array>
#include <span>

namespace QuorImageSdkTransforms::Common::ImageInput {

namespace {

// The base tables, constant (loading the library builds nothing); each sums to 1. The zero rows and columns fall on samples of the other colours
// of the mosaic.
constexpr std::array<float, 9> kBinningBy2 = {
    0.5f, 0.0f, 0.2f, //
    0.0f, 0.0f, 0.0f, //
    0.2f, 0.0f, 0.1f, //
};
constexpr std::array<float, 49> kBinningBy4 = {
    0.15f, 0.0f, 0.15f, 0.0f, 0.04f, 0.0f, 0.04f, //
    0.0f,  0.0f, 0.0f,  0.0f, 0.0f,  0.0f, 0.0f,  //
    0.15f, 0.0f, 0.15f, 0.0f, 0.04f, 0.0f, 0.04f, //
    0.0f,  0.0f, 0.0f,  0.0f, 0.0f,  0.0f, 0.0f,  //
    0.04f, 0.0f, 0.04f, 0.0f, 0.02f, 0.0f, 0.02f, //
    0.0f,  0.0f, 0.0f,  0.0f, 0.0f,  0.0f, 0.0f,  //
    0.04f, 0.0f, 0.04f, 0.0f, 0.02f, 0.0f, 0.02f, //
};

// Copies base with its columns and/or rows reversed. For example, with leftRight on a 3 x 3 table,
// entry (0, 0) takes base entry (0, 2), which is 0.2 in kBinningBy2.
BinningKernel mirrored(const BinningKernel& base, bool leftRight, bool topBottom)
{
    const size_t size = base.dimension;
    BinningKernel kernel{size, std::vector<float>(size * size)};
    for (size_t row = 0; row < size; ++row) {
        for (size_t column = 0; column < size; ++column) {
            const size_t fromRow = topBottom ? size - 1 - row : row;
            const size_t fromColumn = leftRight ? size - 1 - column : column;
            kernel.weights[row * size + column] = base.weights[fromRow * size + fromColumn];
        }
    }
    return kernel;
}

} // namespace

BinningSettings readBinningSettings(const QuorImageSdk::Metadata::IMetaElement& parameters)
{
    BinningSettings settings;
    parameters.getPropertyAs(imageInputKeyBinning(), settings.enabled);
    parameters.getPropertyAs(imageInputKeyBinningSize(), settings.binningSize);
    // When binning is off, the size is not checked and the kernels stay empty.
    if (!settings.enabled) {
        return settings;
    }
    if (settings.binningSize != 2 && settings.binningSize != 4) {
        throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidValue, "proxy mode binning size error.");
    }
    // 2 * size - 1 gives 3 for size 2 and 7 for size 4, matching the 9 and 49 entries of the two
    // tables.
    settings.kernelSize = static_cast<uint16_t>(2 * settings.binningSize - 1);
    settings.tapOffset = settings.binningSize;
    const std::span<const float> table =
        settings.binningSize == 2 ? std::span<const float>(kBinningBy2) : std::span<const float>(kBinningBy4);
    const BinningKernel base{settings.kernelSize, std::vector<float>(table.begin(), table.end())};
    // Index 0 is the base table, 1 is mirrored left-right, 2 top-bottom, and 3 both ways.
    settings.kernels = {base, mirrored(base, true, false), mirrored(base, false, true), mirrored(base, true, true)};
    return settings;
}

} // namespace QuorImageSdkTransforms::Common::ImageInput
