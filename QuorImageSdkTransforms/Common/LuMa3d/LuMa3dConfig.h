#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Common/TransformConfigBase.h"

#include <array>

namespace QuorImageSdkTransforms::Common::LuMa3d {

// The colour pipeline of a LuMa3d transform: an input clamp, three per-channel 1D LUTs, a 3x3
// matrix, a 3D LUT and an output clamp, each optional, applied to a float picture in a Telu3 or
// Telu4 encoding. The constructor validates the descriptor and reads the clamps; the renderer
// reads the tables on its first frame (readMatrix, storeLut1d) and records whether it stored a
// 3D LUT, so the three stage flags are set only from then on. Failures are thrown as Result:
// ResultCodeInvalidArgument without parameters, ResultCodeInvalidFormat for a descriptor without
// colour space or with a curve other than Telu3 and Telu4, the property reader's Result for a
// missing pixel format or curve.
class LuMa3dConfig final : public TransformConfigBase {
public:
    LuMa3dConfig(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& metadata,
                 QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& parameters);

    // Copies the "matrix" data when the parameters have one; hasMatrix tells whether they had.
    void readMatrix();

    // Stages "dataR" (and, for RGB pictures, "dataG" and "dataB") of "lut1d" in the stores, each
    // with the dims {its length}, through hostAllocator; hasLut1d tells whether there was a
    // "lut1d". Each table's read range is then the input range bounded by its last index.
    void storeLut1d(LutStore<float>& red, LutStore<float>& green, LutStore<float>& blue,
                    QuorImageSdk::Platform::IMemoryAllocator* hostAllocator);

    void setHasLut3d(bool stored) noexcept { m_hasLut3d = stored; }

    bool isMonochrome() const noexcept { return m_isMonochrome; }
    bool hasLut1d() const noexcept { return m_hasLut1d; }
    bool hasMatrix() const noexcept { return m_hasMatrix; }
    bool hasLut3d() const noexcept { return m_hasLut3d; }
    // Row-major: out red = m0 R + m1 G + m2 B and so on.
    const std::array<float, 9>& matrix() const noexcept { return m_matrix; }
    // The highest position (value x 65535) at which the curve reads a 1D LUT: 65535 for Telu3,
    // 75365.25 for Telu4.
    float lut1dInputRange() const noexcept { return m_lut1dInputRange; }
    // The highest position read in each stored 1D LUT (red, green, blue): the input range, or
    // the table's last index when that is lower.
    const std::array<float, 3>& lut1dRanges() const noexcept { return m_lut1dRanges; }
    float clampMin() const noexcept { return m_clampMin; }
    float clampMax() const noexcept { return m_clampMax; }

private:
    std::array<float, 9> m_matrix{};
    bool m_hasLut1d = false;
    bool m_hasMatrix = false;
    bool m_hasLut3d = false;
    float m_lut1dInputRange = -1.0f;
    std::array<float, 3> m_lut1dRanges{};
    float m_clampMin = -3.4028235e38f;
    float m_clampMax = 3.4028235e38f;
    bool m_isMonochrome = false;
};

} // namespace QuorImageSdkTransforms::Common::LuMa3d
