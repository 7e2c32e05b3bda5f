#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace QuorImageSdkTransforms::Common::AfaScaler {

// The scale kernels use polyphase banks of 32 phases of 9 taps, flattened phase-major: tap t of
// phase p at index 9p + t.
inline constexpr size_t kFilterPhases = 32;
inline constexpr size_t kFilterTaps = 9;
inline constexpr size_t kFilterBankSize = kFilterPhases * kFilterTaps;

// The four banks of one axis and stage: texture luma, smooth luma, texture chroma, smooth chroma.
// A stage with one linear bank holds four copies of it.
using FilterBankSet = std::array<std::vector<float>, 4>;

// An image core's bank (one vector of double taps per phase) as the kernels read it. Throws
// ResultCodeInvalidValue when the bank does not have 32 phases of 9 taps each.
std::vector<float> flattenFilterBank(const std::vector<std::vector<double>>& bank);

// The bank that leaves a signal unchanged: every phase has its centre tap 1.
std::vector<float> unityFilterBank();

} // namespace QuorImageSdkTransforms::Common::AfaScaler
