#pragma once

#include "colorSpace/cicColorSpaceInfo.h"

namespace camera_image_core {

// The log view: its signal is passed on unchanged, so decode, encode and conversions are
// identities; luminance uses the BT.709 luma weights.
class TeluView : public ColorSpaceInfo {
public:
    TeluView();

    const LutFunc* getDecodingFunction(bool exact) const override;
    const LutFunc* getEncodingFunction(int channel, bool exact) const override;
    void getConversionMatrix(const SrcColorSpaceInfo& target, double* out) const override;
    void getLuminanceMatrix(double* out) const override;
};

// Whether info is the log view (by identifier).
bool isTeluView(const SrcColorSpaceInfo& info);

} // namespace camera_image_core
