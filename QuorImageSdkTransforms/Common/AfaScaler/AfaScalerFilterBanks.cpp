/*
 * Turns an image core's per-phase double coefficients into the flat float layout the scale kernels
 * read, after checking its shape, and builds the bank that passes samples through unchanged.
 */
#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerFilterBanks.h"

#include "QuorImageSdk/Types/Result.h"

#include <string>

namespace QuorImageSdkTransforms::Common::AfaScaler {

std::vector<float> flattenFilterBank(const std::vector<std::vector<double>>& bank)
{
    // An empty bank counts as 0 taps, so the message reads 0x0 and front() is never called on it.
    const size_t firstTaps = bank.empty() ? 0 : bank.front().size();
    // Only the first phase's size is checked here; the loop checks each phase, so a ragged bank
    // fails at the first phase whose size differs.
    if (bank.size() != kFilterPhases || firstTaps != kFilterTaps) {
        const std::string message = "Invalid scaler filter coefficients size: " + std::to_string(bank.size()) + "x" +
                                    std::to_string(firstTaps) + ".";
        throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidValue, message.c_str());
    }
    std::vector<float> flat;
    // Exactly 288 floats are appended for a bank that gets past the checks, so the vector never
    // grows.
    flat.reserve(kFilterBankSize);
    for (size_t phase = 0; phase < bank.size(); ++phase) {
        const std::vector<double>& taps = bank[phase];
        if (taps.size() != kFilterTaps) {
            const std::string message = "Invalid scaler filter coefficients size " + std::to_string(taps.size()) +
                                        " for phase " + std::to_string(phase) + ".";
            throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidValue, message.c_str());
        }
        for (const double tap : taps) {
            // Appending phase after phase puts tap t of phase p at index 9p + t.
            flat.push_back(static_cast<float>(tap));
        }
    }
    return flat;
}

std::vector<float> unityFilterBank()
{
    std::vector<float> bank(kFilterBankSize, 0.0f);
    for (size_t phase = 0; phase < kFilterPhases; ++phase) {
        // Index 9p + 4 is the middle of the 9 taps, so each phase weights only the centred sample,
        // by 1.
        bank[phase * kFilterTaps + kFilterTaps / 2] = 1.0f;
    }
    return bank;
}

} // namespace QuorImageSdkTransforms::Common::AfaScaler
