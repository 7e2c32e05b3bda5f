/*
 * Gives the reconstruction and decomposition kernel sets of a ratio, either copied to float or
 * quantised to fixed point. convertKernelSets walks one DrwKernelSetRecord and fills each kernel
 * and first filtering position of a QuorcoreKernelSets with the given conversion. It substitutes
 * green for red and blue where the red kernel is absent. The float query accepts any ratio present
 * in the dataset. The fixed-point queries always use ratio 2/1 and pass fractionBits and bitWidth
 * on to quantiseKernel, so their errors and partial results follow that function.
 */
#include "quorcore/cicQuorcore.h"

#include "error/cicExceptions.h"
#include "quorcore/cicQuorcoreKernelConvert.h"
#include "quorcore/cicQuorcoreRatioText.h"

namespace camera_image_core {

namespace {

// The fixed-point queries take no ratio arguments and always read this pair, whatever profile is
// selected.
constexpr uint8_t kFixedPointRatioFull = 2;
constexpr uint8_t kFixedPointRatioLow = 1;

// Copies each row element by element into float, keeping row count and row lengths.
std::vector<std::vector<float>> toFloat(const KernelRows& kernel)
{
    std::vector<std::vector<float>> rows(kernel.size());
    for (size_t r = 0; r < kernel.size(); ++r) {
        rows[r].assign(kernel[r].begin(), kernel[r].end());
    }
    return rows;
}

// Fills out from the dataset's set, converting each kernel with convert. Red and blue kernels of
// a pass whose red kernel is absent are copies of the converted green kernel, with its position.
template <typename T, typename Convert>
void convertKernelSets(const DrwKernelSetRecord& set, QuorcoreKernelSets<T>& out, Convert convert)
{
    // Green is converted first because the red and blue branches below may copy the already
    // converted green rows and their position.
    convert(set.greenLowPass, out.greenLowPass);
    out.greenLowPassPosition = static_cast<float>(set.greenLowPassFirstFilteringPosition);
    convert(set.greenHighPass, out.greenHighPass);
    out.greenHighPassPosition = static_cast<float>(set.greenHighPassFirstFilteringPosition);
    // Only red's emptiness decides the branch. A blue kernel present in the dataset is ignored
    // when red is empty.
    if (set.redLowPass.empty()) {
        out.redLowPass = out.greenLowPass;
        out.blueLowPass = out.greenLowPass;
        out.redLowPassPosition = out.greenLowPassPosition;
        out.blueLowPassPosition = out.greenLowPassPosition;
    } else {
        convert(set.redLowPass, out.redLowPass);
        out.redLowPassPosition = static_cast<float>(set.redLowPassFirstFilteringPosition);
        convert(set.blueLowPass, out.blueLowPass);
        out.blueLowPassPosition = static_cast<float>(set.blueLowPassFirstFilteringPosition);
    }
    if (set.redHighPass.empty()) {
        out.redHighPass = out.greenHighPass;
        out.blueHighPass = out.greenHighPass;
        out.redHighPassPosition = out.greenHighPassPosition;
        out.blueHighPassPosition = out.greenHighPassPosition;
    } else {
        convert(set.redHighPass, out.redHighPass);
        out.redHighPassPosition = static_cast<float>(set.redHighPassFirstFilteringPosition);
        convert(set.blueHighPass, out.blueHighPass);
        out.blueHighPassPosition = static_cast<float>(set.blueHighPassFirstFilteringPosition);
    }
}

// kind only changes the error text; the lookup is the same map search as findRatio.
const QuorcoreRatioRecord& findKernelRatio(const QuorcoreDatasetRecord& dataset, uint8_t ratioFull, uint8_t ratioLow,
                                           const char* kind)
{
    const auto ratio = dataset.ratios.find({ratioFull, ratioLow});
    if (ratio == dataset.ratios.end()) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION,
                        std::string("No known QUORCORE ") + kind +
                            " kernel set exists for the ratio ratio_full_resolution / ratio_low_resolution: " +
                            quorcoreRatioText(ratioFull, ratioLow));
    }
    return ratio->second;
}

void quantiseKernelSets(const DrwKernelSetRecord& set, uint32_t fractionBits, uint32_t bitWidth,
                        QuorcoreKernelSets<int32_t>& out)
{
    // The widths are captured by value. The first kernel that fails quantiseKernel throws and
    // leaves out partly filled.
    convertKernelSets(set, out, [=](const KernelRows& kernel, std::vector<std::vector<int32_t>>& rows) {
        quantiseKernel(kernel, fractionBits, bitWidth, rows);
    });
}

} // namespace

// Unlike the fixed-point queries, this one takes its ratio from the caller and keeps the kernel
// values unscaled.
void QuorcoreHandler::getReconstructionKernels(uint8_t ratioFull, uint8_t ratioLow,
                                               QuorcoreKernelSets<float>& out) const
{
    const QuorcoreRatioRecord& ratio = findKernelRatio(requireDataset(), ratioFull, ratioLow, "reconstruction");
    convertKernelSets(ratio.reconstructionKernels, out,
                      [](const KernelRows& kernel, std::vector<std::vector<float>>& rows) { rows = toFloat(kernel); });
}

void QuorcoreHandler::getReconstructionKernelsInt(uint32_t fractionBits, uint32_t bitWidth,
                                                  QuorcoreKernelSets<int32_t>& out) const
{
    const QuorcoreRatioRecord& ratio =
        findKernelRatio(requireDataset(), kFixedPointRatioFull, kFixedPointRatioLow, "reconstruction");
    quantiseKernelSets(ratio.reconstructionKernels, fractionBits, bitWidth, out);
}

// Same path as the integer reconstruction query, but reads the ratio's decomposition kernels.
void QuorcoreHandler::getDecompositionKernelsInt(uint32_t fractionBits, uint32_t bitWidth,
                                                 QuorcoreKernelSets<int32_t>& out) const
{
    const QuorcoreRatioRecord& ratio =
        findKernelRatio(requireDataset(), kFixedPointRatioFull, kFixedPointRatioLow, "decomposition");
    quantiseKernelSets(ratio.decompositionKernels, fractionBits, bitWidth, out);
}

} // namespace camera_image_core
