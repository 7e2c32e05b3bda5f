#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace QuorImageSdkTransforms::Common::Denoise {

// Entries of the SARN-1 noise table: one per 16-bit sample value.
inline constexpr size_t kSarn1NoiseLutSize = 65536;

// The SARN-1 noise limit of every sample value: factorK times the noise standard deviation of the
// sensor named by the colorimetric data set identifier, whose variance grows with the signal above
// blackOffset (samples at or below it take the variance at 0). Entries are truncated toward zero
// and saturate to [0, 32767]. Throws ResultCodeInvalidFormat for an identifier without a noise model.
std::vector<int16_t> makeSarn1NoiseLut(std::string_view colorimetricDataSetIdentifier, double factorK,
                                       uint16_t blackOffset);

} // namespace QuorImageSdkTransforms::Common::Denoise
