#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/CicManager.h"
#include "QuorImageSdkTransforms/Common/Debayer/DebayerLaunchConfig.h"
#include "QuorImageSdkTransforms/Common/Debayer/DebayerProxyWeights.h"
#include "QuorImageSdkTransforms/Common/TransformConfigBase.h"

#include <string>
#include <string_view>

namespace QuorImageSdkTransforms::Common::Debayer {

// The demosaicing methods a "debayerMethod" parameter names; Unsupported for any other text, which
// the configuration keeps (the renderer refuses it).
enum class DebayerMethod {
    Vemo5Hw,
    Vemo5Sw,
    Vemo7Hw,
    Vemo7Sw,
    Proxy4x4,
    Unsupported,
};

// The method a parameter text names.
DebayerMethod toDebayerMethod(std::string_view name);

// A size or offset of the input descriptor (signed 32-bit, required) that the configuration or
// its output descriptor computes with: ResultCodeInvalidState naming it when it is negative.
int32_t readNonNegativeGeometry(const QuorImageSdk::Metadata::IMetaElement& descriptor, const char* key);

// What the debayer derives from a 16-bit Bayer or monochrome picture descriptor and its
// parameters: the method in effect, the geometry and overscan, the maximum signal value of the
// clip's image core and the proxy weight tables. Built by the factory to validate and by the
// renderer to render; immutable afterwards. Every failure is thrown as Result: ResultCodeInvalidValue for an odd
// size, a pixel format other than a 16-bit Bayer or monochrome one and missing parameters; ResultCodeInvalidState
// for a method the material does not allow, for input no output path can render, for a negative stored or
// display size or offset and for a maximum signal value of 0 on a demosaicing path (the proxy and the monochrome
// conversion do not clamp to it); ResultCodeInvalidFormat for a missing or unusable maxSampleValue; ResultCodeUnknownError for a missing property and a failed image-core call.
class DebayerConfig final : public TransformConfigBase {
public:
    DebayerConfig(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& metadata,
                  QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& parameters);

    // The method's parameter text, as given or defaulted.
    const std::string& getDebayerMethod() const noexcept { return m_debayerMethod; }
    DebayerMethod getMethod() const noexcept { return m_method; }
    bool isProxy() const;
    bool isMonochrome() const noexcept { return m_isMonochrome; }
    // The geometry, maximum signal value, pattern and detail gains the launch functions read.
    const DebayerLaunchConfig& getLaunchConfig() const noexcept { return m_launch; }
    const DebayerProxyWeights& getProxyWeights() const noexcept { return m_proxyWeights; }
    const CicManager& getCicManager() const noexcept { return m_cicManager; }

private:
    std::string m_debayerMethod;
    DebayerMethod m_method = DebayerMethod::Unsupported;
    DebayerLaunchConfig m_launch;
    DebayerProxyWeights m_proxyWeights;
    bool m_isMonochrome = false;
    CicManager m_cicManager;
};

} // namespace QuorImageSdkTransforms::Common::Debayer
