/*
 * Encodes linear light on a 14-stop log2 scale and decodes it again. Telu4 multiplies linear light
 * by the full-scale code 262128, the exposure gain and a camera-type mode factor, adds the code
 * offset, and maps the log2 of the result into codes from the toe constant up to 1. inverse undoes
 * the same steps. The constructor or setExposureIndex sets the exposure gain, and setCameraType
 * sets the mode factor; evaluate, inverse and getEffectiveGain all read both. telu4Decode and
 * telu4Encode are a fixed unit-gain curve with a linear segment below code 0, and
 * sampleTelu4DecodeTable tabulates telu4Decode.
 */
#include "lutFunc/cicTelu4.h"

#include "lutFunc/cicLutSampling.h"

#include <algorithm>
#include <cmath>

namespace camera_image_core {

// The fields are in declaration order: nominal speed, toe constant and code offset.
const Telu4Params telu4Params{800.0, 0.09286412596702576, 64.0};

namespace {

// Linear 1.0 is code 2^18 - 16.
constexpr double kLinearFullScale = 262128.0;
// A scaled value of 2^6 (the code offset 64) sits at the toe constant, and 2^(6+14) sits at code
// 1. At unit gain and mode factor 1, that top is linear 4.0, because 4 * 262128 + 64 = 2^20.
constexpr double kStops = 14.0;
constexpr double kFloorStops = 6.0;
constexpr double kCameraTypeModeFactor = 1.226053639846744;

// The exposure-independent curve: full scale a = (2^18 - 16)/117.45, code span b = 928/1023,
// toe c = 95/1023 (exact, unlike the single-precision toe of telu4Params), and the linear segment
// of slope s that meets the log segment at code 0 and linear t.
constexpr double kStandAloneFullScale = 2231.8263090676883;
constexpr double kStandAloneInverseFullScale = 0.00044806354147592015;
constexpr double kStandAloneCodeSpan = 0.9071358748778103;
constexpr double kStandAloneToe = 0.09286412512218964;
constexpr double kStandAloneToeSlope = 0.1135972086105891;
constexpr double kStandAloneInverseToeSlope = 8.803033210331753;
constexpr double kStandAloneToeLinear = -0.01805699611991131;
constexpr double kStandAloneCodeOffset = 64.0;

// Any other camera type, negative ones included, keeps a mode factor of 1.
bool usesModeFactor(int cameraType)
{
    switch (cameraType) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 9:
        return true;
    default:
        return false;
    }
}

} // namespace

// The gain is index / nominal speed, so 1600 at the nominal 800 gives gain 2.
Telu4::Telu4(const Telu4Params& params, double exposureIndex)
    : m_params(params)
    // An index below 1 would leave the gain at 0, and inverse would divide by it.
    , m_exposureIndex(exposureIndex >= 1.0 ? exposureIndex : params.nominalSpeed)
{
    // This is checked again because the nominal speed itself may be below 1, and the gain then
    // stays 0.
    if (m_exposureIndex >= 1.0) {
        m_exposureGain = m_exposureIndex / m_params.nominalSpeed;
    }
}

double Telu4::evaluate(double x) const
{
    // Linear 0.18 at unit gain gives 0.18 * 262128 + 64 ≈ 47247. Its log2 is about 15.528, and
    // (15.528 - 6) / 14 * (1 - c) + c gives a code of about 0.710.
    return encodeScaled(x * kLinearFullScale * m_exposureGain * m_modeFactor + m_params.codeOffset);
}

// There is nothing to precompute, because evaluate and inverse read the gain and the mode factor
// directly.
void Telu4::prepare() {}

double Telu4::inverse(double code) const
{
    const double c = m_params.toeConstant;
    // This reverses evaluate step by step. A code below the toe constant gives a value under the
    // code offset and so a negative linear result. It does not reproduce the floor that
    // encodeScaled applies to values below 1.
    return (std::exp2((code - c) / (1.0 - c) * kStops + kFloorStops) - m_params.codeOffset) /
           (kLinearFullScale * m_exposureGain * m_modeFactor);
}

bool Telu4::setExposureIndex(double exposureIndex)
{
    // The index is stored even when it is below 1, so getExposureIndex can then report an index
    // that the gain does not follow.
    m_exposureIndex = exposureIndex;
    if (exposureIndex >= 1.0) {
        const double gain = exposureIndex / m_params.nominalSpeed;
        // An exact comparison is used, so re-applying an index that gives the same gain returns
        // false.
        if (gain != m_exposureGain) {
            m_exposureGain = gain;
            return true;
        }
    }
    return false;
}

void Telu4::setCameraType(int cameraType)
{
    // No change is reported here, so a caller must itself note that a different mode factor
    // changes evaluate, inverse and getEffectiveGain.
    m_modeFactor = usesModeFactor(cameraType) ? kCameraTypeModeFactor : 1.0;
}

double Telu4::getEffectiveGain() const
{
    // Telu4HwLut::getGain turns this product into the encoder's fixed-point gain.
    return m_exposureGain * m_modeFactor;
}

double Telu4::encodeScaled(double v) const
{
    const double c = m_params.toeConstant;
    // The max(v, 1) keeps log2 finite for zero and negative values. All such values get the floor
    // code c - 6/14 * (1 - c), which is about -0.296 with telu4Params.
    return (std::log2(std::max(v, 1.0)) - kFloorStops) / kStops * (1.0 - c) + c;
}

// The two segments meet at code 0. The log segment gives (2^(6 - 14c/b) - 64) / a ≈ -0.01806,
// which equals the linear segment's value there. Code c decodes to linear 0.
double telu4Decode(double code)
{
    if (code < 0.0) {
        return code * kStandAloneToeSlope + kStandAloneToeLinear;
    }
    return (std::exp2((code - kStandAloneToe) * kStops / kStandAloneCodeSpan + kFloorStops) - kStandAloneCodeOffset) *
           kStandAloneInverseFullScale;
}

double telu4Encode(double linear)
{
    // The switch point is the linear value of code 0, so encode changes segment exactly where
    // decode does. The inverse toe slope is 1 / 0.1136 ≈ 8.803.
    if (linear < kStandAloneToeLinear) {
        return (linear - kStandAloneToeLinear) * kStandAloneInverseToeSlope;
    }
    // Linear 0 gives log2(64) = 6, which encodes to the toe, about 0.0929.
    return (std::log2(linear * kStandAloneFullScale + kStandAloneCodeOffset) - kFloorStops) / kStops *
               kStandAloneCodeSpan +
           kStandAloneToe;
}

// out must hold count floats, and a count of 0 writes nothing. Positions are accumulated by
// repeated addition rather than i * step, so rounding error grows along the table.
void sampleTelu4DecodeTable(const unsigned& count, float* out)
{
    const double step = unitSampleStep(count);
    double x = 0.0;
    for (unsigned i = 0; i < count; ++i, x += step) {
        out[i] = static_cast<float>(telu4Decode(x));
    }
}

} // namespace camera_image_core
