/*
 * Answers the SDK core's getter queries for LUT, matrix, gain and 3D-LUT nodes, choosing the
 * result by node id. The integer and float LUT getters run inside executeGuarded and report
 * through its int, while getLutFunc, getRgbLutFunc and the do_ methods throw CicSignal straight to
 * their caller. The two log QLut tables are built once and then shared by every call.
 * getRgbLutFunc instead reconfigures one member object on each call and hands out its address. The
 * matrix and gain getters call updateWhiteBalance before they read colour temperature and tint, so
 * their results follow the current parameters.
 */
#include "colorSpace/cicColorConstants.h"
#include "error/cicExceptions.h"
#include "lutFunc/cicQLut.h"
#include "lutFunc/cicQLutLogTable.h"
#include "math/cicMatrix3x3.h"
#include "quor3/cicQuor3ColorLuts.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"
#include "quor3Sdk/cicQuor3SDKNodeTable.h"
#include "quor3Sdk/cicQuor3SDKParameterTable.h"
#include "quorcore/cicQuorcoreRatioText.h"

#include <algorithm>
#include <span>
#include <vector>

namespace camera_image_core {

namespace {

// Integer LUT sizes that getLut and getFloatLut accept run from 256 to 262144 entries inclusive.
constexpr unsigned kMinLutSize = 256;
constexpr unsigned kMaxLutSize = 262144;
// This is the largest scale getLut accepts, and only this upper end is checked.
constexpr int kMaxLutScale = 262143;

// The 18-bit code range of the log encoding and its black and white codes.
constexpr int kBlackCode = 256;
constexpr int kWhiteCode = 261247;
constexpr int kCodeRange = 262143;
constexpr int kLinearCodeScale = 261887;
// This is the divisor in getLutFloat: with it, index kBlackCode maps to 0 and kWhiteCode maps to
// 1, because 261247 − 256 = 260991.
constexpr double kLogInputSpan = 260991;

// These are the exact table lengths getLut demands: 262144 for the 18-to-13 tables, 5120 for the
// plain 13-to-18 tables and 5121 for the smooth inverse.
constexpr unsigned kQLutLength18Bit = 262144;
constexpr unsigned kQLutLength13Bit = 5120;
constexpr unsigned kLogQLutInverseLength = 5121;
constexpr unsigned kLogQLutBits = 18;
constexpr double kLogQLutBlackLevel = 230;

// getLutFloat's Telu4 table must have exactly this many entries, and it reports 0 and 262143 as
// its range.
constexpr unsigned kLogFloatLutSize = 262144;
constexpr float kLogFloatLutMaximum = 262143;
// 15 % above the nominal 16-bit maximum.
constexpr unsigned kSceneLinearFloatLutSize = 75367;
constexpr float kSceneLinearFloatLutMaximum = 75365.25F;
// This is the number of table entries per unit code in the scene-linear float table.
constexpr float kSceneLinearFloatLutStep = 65535;

// do_getMatrix copies this matrix unchanged for the Ruga4-to-ACES node. Each row sums to about 1,
// so equal RGB input stays equal.
constexpr double kRuga4ToAces[9] = {0.750957362824734,  0.144422786709757,  0.104619850465509,
                                    0.00082183707938,   1.007397584885004,  -0.008219421964384,
                                    -0.000499952143533, -0.000854177231437, 1.00135412937497};
// Returned as the pre-TBCC matrix for camera types 8 to 11.
constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Throws ErrorCodeIllegalValue unless the caller's length equals the fixed table length exactly.
// It runs before a fixed table is written into the caller's span.
void requireTableSize(unsigned size, unsigned expected)
{
    if (size != expected) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal size of array");
    }
}

// The log QLut and its inverse depend on nothing that changes: built once, on first use.
const std::vector<int32_t>& logQLutTable()
{
    // A function-local static is initialised once, thread-safely, on the first call, and every
    // later call returns the same vector.
    static const std::vector<int32_t> table = [] {
        std::vector<int32_t> values(kQLutLength18Bit);
        QLutLogTable(kLogQLutBits, kLogQLutBlackLevel).fillTable(values);
        return values;
    }();
    return table;
}

// Built once in the same way as logQLutTable, holding the 5121-entry inverse.
const std::vector<int32_t>& logQLutInverseTable()
{
    static const std::vector<int32_t> table = [] {
        std::vector<int32_t> values(kLogQLutInverseLength);
        QLutLogTable(kLogQLutBits, kLogQLutBlackLevel).fillInverseTable(values);
        return values;
    }();
    return table;
}

double clampedGain(double gain, double minimum, double maximum)
{
    // The lower bound wins. Below minimum the result is minimum, otherwise it is the smaller of
    // gain and maximum. With limits 0.5 and 2.0, a gain of 0.3 becomes 0.5 and 3.0 becomes 2.0.
    return gain < minimum ? minimum : std::min(gain, maximum);
}

} // namespace

// Fills out[0..size) with an int32 table for the node. Size and scale are checked before any
// write, and the fixed QLut cases also require their exact length.
int Quor3SDKImageCore::getLut(unsigned nodeId, unsigned size, uint32_t* out, int scale) const
{
    return executeGuarded([&] {
        if (size < kMinLutSize || size > kMaxLutSize) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "illegal size for LUT");
        }
        if (scale > kMaxLutScale) {
            throw CicSignal(ErrorCodeValueOutOfRange, CIC_LOCATION, "illegal value for scaling factor");
        }
        // The tables are written as int32; every entry is non-negative for a non-negative scale.
        const std::span<int32_t> table(reinterpret_cast<int32_t*>(out), size);
        switch (nodeId) {
        case kQuor3SdkNodeTelu4:
            // Only this case uses the caller's scale. The inverse uses kLinearCodeScale, and the
            // QLut cases ignore scale.
            m_telu4->sampleCodeRangeToInt(kBlackCode, kWhiteCode, kCodeRange, static_cast<int>(size), table.data(),
                                          scale);
            return;
        case kQuor3SdkNodeTelu4Inverse:
            m_telu4->sampleInverseToInt(kBlackCode, size, table.data(), kLinearCodeScale);
            return;
        case kQuor3SdkNodeBalanceQlut18to13:
            // The 18-to-13 table needs exactly 262144 entries; any other size throws before
            // anything is written.
            requireTableSize(size, kQLutLength18Bit);
            QLut(0).fillTable(table);
            return;
        // Both 13-to-18 nodes receive the same QLut(1) table.
        case kQuor3SdkNodeBalanceQlut13to18:
        case kQuor3SdkNodeDebQlut13to18:
            requireTableSize(size, kQLutLength13Bit);
            QLut(1).fillTable(table);
            return;
        case kQuor3SdkNodeBalanceQlutSmooth18to13:
            requireTableSize(size, kQLutLength18Bit);
            // Copies the cached table. The preceding size check guarantees the destination holds
            // all 262144 values.
            std::ranges::copy(logQLutTable(), table.begin());
            return;
        case kQuor3SdkNodeDebQlutSmooth13to18:
            // The smooth inverse is one entry longer than the plain 13-to-18 table: 5121 against
            // 5120.
            requireTableSize(size, kLogQLutInverseLength);
            std::ranges::copy(logQLutInverseTable(), table.begin());
            return;
        // Ids without an integer table throw ErrorCodeUnknownId, and this includes the
        // scene-linear node 43.
        default:
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown Lut node ID requested");
        }
    });
}

// minimum and maximum are written before the size check, so they hold the node's range even when
// the call then fails on size.
int Quor3SDKImageCore::getLutFloat(unsigned nodeId, unsigned size, float* out, float& minimum, float& maximum) const
{
    return executeGuarded([&] {
        if (nodeId == kQuor3SdkNodeTelu4) {
            minimum = 0;
            maximum = kLogFloatLutMaximum;
            if (size != kLogFloatLutSize) {
                throw CicSignal(ErrorCodeUnsupportedSizeOrType, CIC_LOCATION, "Unexpected Lut size requested!");
            }
            for (unsigned i = 0; i < size; ++i) {
                // Index 256 gives 0 and index 261247 gives 1. Indices below 256 give negative
                // inputs, and the curve's output is floored at 0.
                const double linear = (static_cast<double>(i) - kBlackCode) / kLogInputSpan;
                out[i] = static_cast<float>(std::max(0.0, m_telu4->evaluate(linear)));
            }
        } else if (nodeId == kQuor3SdkNodeTelu4InverseSceneLinear) {
            minimum = 0;
            maximum = kSceneLinearFloatLutMaximum;
            if (size != kSceneLinearFloatLutSize) {
                throw CicSignal(ErrorCodeUnsupportedSizeOrType, CIC_LOCATION, "Unexpected Lut size requested!");
            }
            for (unsigned i = 0; i < size; ++i) {
                // Index i maps to i / 65535, so the last index, 75366, gives a code of about 1.15.
                const float code = static_cast<float>(i) / kSceneLinearFloatLutStep;
                out[i] = static_cast<float>(telu4Decode(code));
            }
        } else {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown node requested!");
        }
    });
}

// Only node 43 is served. The size range is checked first, so a bad size reports
// ErrorCodeIllegalValue even for an unknown node.
int Quor3SDKImageCore::getFloatLut(unsigned nodeId, unsigned size, float* out) const
{
    return executeGuarded([&] {
        if (size < kMinLutSize || size > kMaxLutSize) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "illegal size for LUT");
        }
        if (nodeId != kQuor3SdkNodeTelu4InverseSceneLinear) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown float Lut node ID requested");
        }
        sampleTelu4DecodeTable(size, out);
    });
}

// Runs outside executeGuarded, so an unknown id throws to the caller. The flag is ignored, and the
// returned object stays owned by m_telu4.
LutFunc* Quor3SDKImageCore::getLutFunc(unsigned nodeId, bool /*flag*/) const
{
    if (nodeId != kQuor3SdkNodeTelu4) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown lut node");
    }
    return m_telu4.get();
}

// This guard is shared by the QUORCORE getters. It throws ErrorCodeDataMissing when no dataset is
// loaded; otherwise it returns a reference into the dataset handler.
const QuorcoreDatasetRecord& Quor3SDKImageCore::requireQuorcoreDataset() const
{
    if (!m_datasetHandler.isQuorcoreLoaded()) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, kQuorcoreNoDatasetMessage);
    }
    return m_datasetHandler.getQuorcoreDataset();
}

// The QUORCORE log decoding with the white balance that the effective colour temperature and
// tint add to what the clip's own (clamped) parameter gains already applied.
LutFuncRgb* Quor3SDKImageCore::getRgbLutFunc(unsigned nodeId, int size)
{
    if (nodeId != kQuor3SdkNodeQuorcoreLogDecoding) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown rgb lut node");
    }
    const QuorcoreDatasetRecord& dataset = requireQuorcoreDataset();
    // size must equal the green curve's length. A negative size is rejected before the cast to
    // size_t can wrap it.
    if (size < 0 || static_cast<size_t>(size) != dataset.greenDecodingCurve.size()) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unsupported LUT size for the QUORCORE Log Inverse!");
    }
    // A non-success code from computeWhiteBalanceGains is rethrown as a CicSignal carrying that
    // same code.
    const auto gains = [this](double colorTemperature, double tint, double& red, double& blue) {
        if (const int code = computeWhiteBalanceGains(&red, &blue, colorTemperature, tint); code != ErrorCodeSuccess) {
            throw CicSignal(code, CIC_LOCATION, "white-balance gains not available");
        }
    };
    double parameterRed = 1;
    double parameterBlue = 1;
    gains(findParameter(kQuor3SdkColorTemperature).value, findParameter(kQuor3SdkTint).value, parameterRed,
          parameterBlue);
    // The clip's own gains come from the stored temperature and tint parameters and are clamped to
    // the dataset's per-channel limits. The effective gains below are not clamped.
    parameterRed = clampedGain(parameterRed, dataset.whitebalanceClipMinRed, dataset.whitebalanceClipMaxRed);
    parameterBlue = clampedGain(parameterBlue, dataset.whitebalanceClipMinBlue, dataset.whitebalanceClipMaxBlue);
    double effectiveRed = 1;
    double effectiveBlue = 1;
    gains(getColorTemperature(), getTint(), effectiveRed, effectiveBlue);

    const std::vector<double>& green = dataset.greenDecodingCurve;
    // Red and blue fall back to the green curve when the dataset has no curve for them. The
    // pointers refer into the dataset record.
    m_logInverseWithWhiteBalance.setCurves(dataset.redDecodingCurve.empty() ? &green : &dataset.redDecodingCurve,
                                           &green,
                                           dataset.blueDecodingCurve.empty() ? &green : &dataset.blueDecodingCurve);
    m_logInverseWithWhiteBalance.setOffset(dataset.linearDataOffset);
    // Only the extra balance is applied: an effective red of 2.0 over a clamped parameter red of
    // 1.6 gives a red gain of 1.25, and green stays 1.
    m_logInverseWithWhiteBalance.setGains(effectiveRed / parameterRed, 1.0, effectiveBlue / parameterBlue);
    // Every call returns the same member object, so a later call reconfigures what earlier callers
    // hold.
    return &m_logInverseWithWhiteBalance;
}

// This override handles only the QUORCORE log decoding type; every other type goes to the base
// class unchanged.
int Quor3SDKImageCore::getMaximumSignalValue(int type, unsigned value, unsigned& result) const
{
    if (type != static_cast<int>(kQuor3SdkNodeQuorcoreLogDecoding)) {
        return Quor3CameraImageCore::getMaximumSignalValue(type, value, result);
    }
    return executeGuarded([&] {
        const std::vector<double>& green = requireQuorcoreDataset().greenDecodingCurve;
        // value is clamped to the last index, so with a 4096-entry curve a value of 5000 reads
        // entry 4095. The double is then truncated to unsigned.
        result = static_cast<unsigned>(green[std::min<size_t>(value, green.size() - 1)]);
    });
}

// Writes nine doubles for the node or throws. The failing paths throw before anything is written.
void Quor3SDKImageCore::do_getMatrix(unsigned nodeId, double* matrix)
{
    switch (nodeId) {
    case kQuor3SdkNodeLogCdlMatrix:
        // The log CDL matrix is available only once the colour LUTs exist; without them the call
        // throws ErrorCodeIllegalCall.
        if (!m_colorLuts) {
            throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION,
                            "Use of this parameter is only allowed after initializing the mColorLuts via the "
                            "initializeQuorColorLuts method!");
        }
        std::copy_n(m_colorLuts->getSaturationMatrix(), 9, matrix);
        return;
    case kQuor3SdkNodeRgb2YcbcrMatrix:
        std::copy_n(kBt709RgbToYcbcrMatrix, 9, matrix);
        return;
    case kQuor3SdkNodeYcbcr2RgbMatrix: {
        bool ok = false;
        // The YCbCr-to-RGB matrix is recomputed on every call by inverting the BT.709 RGB-to-YCbCr
        // matrix.
        invertMatrix3x3(kBt709RgbToYcbcrMatrix, matrix, &ok);
        return;
    }
    case kQuor3SdkNodeRuga4ToAcesMatrix:
        std::copy_n(kRuga4ToAces, 9, matrix);
        return;
    case kQuor3SdkNodePreTbccMatrix:
        // Camera types 8 to 11 get the identity, and types 2 to 5 get the calibration matrix at
        // the current colour temperature. updateWhiteBalance runs first so that this temperature
        // is up to date.
        if (m_cameraType >= 8 && m_cameraType <= 11) {
            std::copy_n(kIdentity, 9, matrix);
        } else if (m_cameraType >= 2 && m_cameraType <= 5) {
            updateWhiteBalance();
            getCalibrationMatrix(matrix, getColorTemperature());
        } else {
            throw CicSignal(ErrorCodeNotSupportedForCamera, CIC_LOCATION,
                            "Pre-TBCC matrix not supported for this camera type!");
        }
        return;
    default:
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown matrix node");
    }
}

// A monochrome core reports unity gains without touching the white balance. Otherwise red and blue
// follow the current temperature and tint, with green fixed at 1.
void Quor3SDKImageCore::do_getRgbGain(unsigned nodeId, RgbGain& gain)
{
    if (nodeId != kQuor3SdkNodeRgbBalance) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown RgbGain node");
    }
    if (m_monochrome) {
        gain = RgbGain{1.0, 1.0, 1.0};
        return;
    }
    updateWhiteBalance();
    double red = 1;
    double blue = 1;
    if (const int code = computeWhiteBalanceGains(&red, &blue, getColorTemperature(), getTint());
        code != ErrorCodeSuccess) {
        throw CicSignal(code, CIC_LOCATION, "white-balance gains not available");
    }
    gain = RgbGain{red, 1.0, blue};
}

// Picks a 3D LUT chain from m_colorLuts according to the node id and whether multicam mode is on.
LutFunc3D* Quor3SDKImageCore::do_get3dLut(unsigned nodeId, ColorSpace target)
{
    if (!m_colorLuts) {
        throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION,
                        "The use of this function is only allowed after initializing the mColorLuts via the "
                        "initializeQuorColorLuts method!");
    }
    const DisplayColorSpaceBase* colorSpace = getColorSpace(target);
    const bool transformation = nodeId == kQuor3SdkNodeColorSpaceTransformationLut;
    const bool masterWithCdl = nodeId == kQuor3SdkNodeMasterLutCdl;
    // In multicam mode the master chain also takes the MCC controller's LUT and the cinema knee.
    // The knee's colour space is set first, even for ids that then throw.
    if (m_multicamMode != 0) {
        m_cinemaKneeLut.setColorSpace(static_cast<unsigned>(target));
        if (nodeId == kQuor3SdkNodeMasterLut) {
            return m_colorLuts->getLut3dChain(colorSpace, false, &m_mccController.getLut(), &m_cinemaKneeLut, 0, false);
        }
        if (transformation || masterWithCdl) {
            throw CicSignal(ErrorCodeNotImplemented, CIC_LOCATION, "Not implemented for Multicam Mode!");
        }
    } else if (transformation) {
        return m_colorLuts->getDrtChain(colorSpace);
    } else if (nodeId == kQuor3SdkNodeMasterLut || masterWithCdl) {
        return m_colorLuts->getLut3dChain(colorSpace, masterWithCdl, nullptr, nullptr, 0, false);
    }
    // Any other id, in either mode, reaches this throw.
    throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown 3dlut node");
}

} // namespace camera_image_core
