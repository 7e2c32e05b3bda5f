// The synthetic RAW clip of the example road: the picture track descriptor, the frame's capture
// set, the user-marked pixels and the frame's packed 12-bit "rggb" mosaic. The mosaic shows the
// chart of SyntheticChart.h, divided by the image core's white-balance gains for the frame's
// colour temperature, offset by the black level of 256 and coded with the 12-bit QLut, plus two
// hot pixels that the mask names. A third-generation descriptor carries the noise-reduction dataset
// of its sensor with the noise in code values, so that Denoise works on frames that differ. Errors
// are thrown (a Result or std::runtime_error).
#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"

#include <array>
#include <cstdint>
#include <vector>

namespace SyntheticClip {

// The stored frame adds kMarginX columns and kMarginY rows on each side of the display.
constexpr int kMarginX = 24;
constexpr int kMarginY = 20;

struct ClipGeometry {
    int displayWidth = 160;
    int displayHeight = 96;
    int storedWidth() const { return displayWidth + 2 * kMarginX; }
    int storedHeight() const { return displayHeight + 2 * kMarginY; }
    int rowBytes() const { return storedWidth() * 3 / 2; }
};

// A third-generation (Telu4, second-generation texture) or first-generation camera's (Telu3,
// first-generation texture) picture track descriptor.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> makeDescriptor(const ClipGeometry& clip, bool gen3);
// The frame's capture set, with the pitch of a packed row.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> makeFrame(const ClipGeometry& clip);
// The "userPixelMask" naming the two hot pixels.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> makePixelMask();
// The white-balance gains (red, green, blue) the image core applies to the frame.
std::array<double, 3> whiteBalanceGains(const QuorImageSdk::Metadata::IMetaElement& descriptor,
                                        const QuorImageSdk::Metadata::IMetaElement& frame);
// storedHeight rows of storedWidth x 3 / 2 bytes.
std::vector<uint8_t> makeMosaic(const ClipGeometry& clip, const std::array<double, 3>& gains);

} // namespace SyntheticClip
