/*
 * Supplies the values of the RGB gain and gain-offset nodes. Each getter marks its node used,
 * splits the node id into code and branch, and picks a source by code: the branch's own
 * parameters, the fixed Mezzanine constants, or the QUORCORE white balance computed from colour
 * temperature and tint. An unknown code throws CicSignal with ErrorCodeUnknownId after the node
 * has already been marked used.
 */
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "tolm/cicTolmImageCore.h"

#include <algorithm>

namespace camera_image_core {

namespace {

constexpr unsigned kWhiteBalanceCode = 2;
constexpr unsigned kNormalizationCode = 11;
constexpr unsigned kMezzanineNormalizationCode = 43;
constexpr unsigned kPreLogWhiteBalanceCode = 47;
constexpr unsigned kPostLogWhiteBalanceCode = 51;
constexpr unsigned kRedGainParameter = 2004;
constexpr unsigned kBlueGainParameter = 2005;
constexpr unsigned kNormalGainParameter = 6001;
constexpr unsigned kNormalOffsetParameter = 6002;

// The Mezzanine signal: red in 7008 and green and blue in 7168 of 8191 codes, above a pedestal
// of 256 of 4095.
constexpr double kMezzanineGains[3] = {7008.0 / 8191.0, 7168.0 / 8191.0, 7168.0 / 8191.0};
constexpr double kMezzanineOffset = 256.0 / 4095.0;

} // namespace

void TolmImageCore::do_getRgbGainOffset(unsigned nodeId, double* gainOffset)
{
    getNode(nodeId, NodeCategoryRgbGainOffset)->used = 1;
    const unsigned code = nodeId & kTolmCodeMask;
    const unsigned branch = nodeId & kTolmBranchMask;
    if (code == kNormalizationCode) {
        // gainOffset holds three gains and then three offsets. One branch parameter fills all
        // three channels, and OR-ing the branch bits into the parameter code selects that branch's
        // copy.
        gainOffset[0] = gainOffset[1] = gainOffset[2] = findParameter(branch | kNormalGainParameter).value;
        gainOffset[3] = gainOffset[4] = gainOffset[5] = findParameter(branch | kNormalOffsetParameter).value;
    } else if (code == kMezzanineNormalizationCode) {
        // Example: the red gain is 7008/8191 ≈ 0.856, green and blue are 7168/8191 ≈ 0.875, and
        // the offset is 256/4095 ≈ 0.0625.
        std::copy_n(kMezzanineGains, 3, gainOffset);
        gainOffset[3] = gainOffset[4] = gainOffset[5] = kMezzanineOffset;
    } else {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown RgbGainOffset node");
    }
}

void TolmImageCore::do_getRgbGain(unsigned nodeId, RgbGain& gain)
{
    getNode(nodeId, NodeCategoryRgbGain)->used = 1;
    const unsigned code = nodeId & kTolmCodeMask;
    const unsigned branch = nodeId & kTolmBranchMask;
    if (code == kWhiteBalanceCode) {
        updateWhiteBalance();
        gain.red = findParameter(branch | kRedGainParameter).value;
        gain.green = 1.0;
        gain.blue = findParameter(branch | kBlueGainParameter).value;
    } else if (code == kPreLogWhiteBalanceCode || code == kPostLogWhiteBalanceCode) {
        // The pre-log node gets the clamped gains that the encoder applies and the post-log node
        // gets the residual, so the two nodes together carry the full gain.
        computeQuorcoreWhiteBalance(code == kPostLogWhiteBalanceCode, gain);
    } else {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown RgbGain node");
    }
}

void TolmImageCore::computeQuorcoreWhiteBalance(bool residual, RgbGain& gain)
{
    const QuorcoreDatasetRecord& dataset = m_quorcoreHandler.getDataset();
    // The gain is reset first, so in monochrome mode the method returns the default-constructed
    // gains.
    gain = RgbGain{};
    if (isMonochromeMode()) {
        return;
    }
    updateWhiteBalance();
    double red = 1.0;
    double blue = 1.0;
    if (const int result = computeWhiteBalanceGains(&red, &blue, getColorTemperature(), getTint());
        result != ErrorCodeSuccess) {
        throw CicSignal(result, CIC_LOCATION, "The white-balance gains could not be computed");
    }
    // The encoder applies gains within the dataset's limits (max before min, so that crossed
    // limits still give a defined value).
    const double clampedRed = std::min(std::max(red, dataset.whitebalanceClipMinRed), dataset.whitebalanceClipMaxRed);
    const double clampedBlue =
        std::min(std::max(blue, dataset.whitebalanceClipMinBlue), dataset.whitebalanceClipMaxBlue);
    if (residual) {
        // What is left for after the log encoding.
        gain.red = red / clampedRed;
        gain.blue = blue / clampedBlue;
    } else {
        gain.red = clampedRed;
        gain.blue = clampedBlue;
    }
}

} // namespace camera_image_core
