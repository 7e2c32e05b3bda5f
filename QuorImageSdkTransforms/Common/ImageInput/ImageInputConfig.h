#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/ImageInput/BinningSettings.h"
#include "QuorImageSdkTransforms/Common/ImageInput/CropPadWindow.h"
#include "QuorImageSdkTransforms/Common/TransformConfigBase.h"

#include <cstdint>

namespace QuorImageSdkTransforms::Common::ImageInput {

// What an ImageInput render does with a stored RAW frame: the windows of the unbinned and the
// binned render, the bytes of a stored row, whether the samples are stored unpacked and the
// binning. Built the same way for validation and for rendering; failures are thrown as Result.
class ImageInputConfig final : public TransformConfigBase {
public:
    // Null parameters read as an empty parameter element, whose required keys are then missing.
    ImageInputConfig(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& metadata,
                     QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& parameters);

    // The window of the unbinned render: its overscan comes from stored samples where they exist.
    const CropPadWindow& getDirectWindow() const { return m_directWindow; }
    // The window of the binned render: the crop covers the display rectangle, the bands are the
    // overscan, mirrored after binning.
    const CropPadWindow& getBinningWindow() const { return m_binningWindow; }
    uint32_t getRawRowPitch() const { return m_rawRowPitch; }
    // Whether the frame holds 16-bit samples ("Unpacked LSB 16bit"), whatever its coding says.
    bool isUnpacked16() const { return m_unpacked16; }
    const BinningSettings& getBinningSettings() const { return m_binning; }

private:
    CropPadWindow m_directWindow;
    CropPadWindow m_binningWindow;
    uint32_t m_rawRowPitch = 0;
    bool m_unpacked16 = false;
    BinningSettings m_binning;
};

} // namespace QuorImageSdkTransforms::Common::ImageInput
