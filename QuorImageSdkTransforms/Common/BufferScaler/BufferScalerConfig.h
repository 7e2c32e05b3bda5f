#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/TransformConfigBase.h"

#include <cstdint>
#include <string_view>

namespace QuorImageSdkTransforms::Common::BufferScaler {

// What the in-place scaling of a float picture needs: every float of a row is multiplied by
// 1/65535 and clamped to [0, maxValue], where maxValue is 1.0 for pictures in the "Telu3" curve
// and 1.15 for every other curve. Takes no parameters. Failures are thrown as Result:
// ResultCodeInvalidFormat for a pixel format other than monochrome, RGB or RGBA float, or a
// descriptor without a colour space; the property reader's Result for a missing size, format or
// transfer curve.
class BufferScalerConfig final : public TransformConfigBase {
public:
    BufferScalerConfig(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& metadata,
                       QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& parameters);

    // Floats per row: storedWidth x channels.
    uint64_t rowElements() const noexcept { return m_rowElements; }
    // storedHeight.
    uint64_t rowCount() const noexcept { return m_rowCount; }
    // 1/65535 in single precision.
    float scale() const noexcept { return m_scale; }
    // The upper bound of a scaled value.
    float maxValue() const noexcept { return m_maxValue; }

private:
    uint64_t m_rowElements = 0;
    uint64_t m_rowCount = 0;
    float m_scale = 1.0f / 65535.0f;
    float m_maxValue = 1.0f;
};

// The floats per pixel of a format the scaler takes: 1 for monochrome, 3 for RGB, 4 for RGBA
// float; 0 for any other format.
uint32_t bufferScalerChannels(std::string_view pixelFormat);

} // namespace QuorImageSdkTransforms::Common::BufferScaler
