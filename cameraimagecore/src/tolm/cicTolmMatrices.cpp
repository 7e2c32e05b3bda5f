/*
 * Supplies the 3x3 colour matrices of the RGB-matrix nodes, in double and fixed-point form,
 * together with their offsets. do_getMatrix answers by node id. The main-path nodes 26, 34 and 35
 * get BT.709 YCbCr conversions, and each branch gets its CDL (saturation) and monitor matrices by
 * code. The public getMatrix overloads first check the node, record the requested scales on it
 * unless noMark is set, and then defer to CameraImageCore::getMatrix. getMatrixWithOffsets and the
 * video-encoder path build the integer coefficients and offsets themselves, and turn failures into
 * returned error codes.
 */
#include "colorSpace/cicColorConstants.h"
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "lutFunc3D/cicVideoEncoder.h"
#include "math/cicMatrix3x3.h"
#include "quor/cicCoreArgumentChecks.h"
#include "quor3/cicQuor3ColorLuts.h"
#include "tolm/cicTolmImageCore.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace camera_image_core {

namespace {

// Main-path ids without a branch bit. They are compared with the whole node id, not the code.
constexpr unsigned kRgbToYcbcrNode = 26;
constexpr unsigned kYcbcrToRgbNode = 34;
constexpr unsigned kMezzaninePlaybackNode = 35;
constexpr unsigned kCdlMatrixCode = 9;
constexpr unsigned kMonitorMatrixCode = 36;

// The Mezzanine playback matrix stretches luma by 4095/3504 and chroma by 4095/3584.
constexpr double kPlaybackLumaFactor = 4095.0 / 3504.0;
constexpr double kPlaybackChromaFactor = 4095.0 / 3584.0;
// Multiplied by the input offset scale and rounded to give the playback luma input offset.
constexpr float kPlaybackLumaOffsetFactor = 0.06254581f;
// The chroma offset is half the offset scale. For example, a scale of 1024 gives 512 for Cb and
// Cr.
constexpr float kChromaOffsetFactor = 0.5f;

// The look recording encodes at 12 bits; every other branch encodes at 10.
constexpr int kLookRecordingEncoderBits = 12;
constexpr int kMonitorEncoderBits = 10;
constexpr int kMaximumOffsetBits = 31;

// The five display branches. The look recording has a CDL matrix but no monitor matrix.
bool isBranchWithMonitorMatrix(unsigned branch)
{
    return branch == MonitorBranchEvfA || branch == MonitorBranchEvfB || branch == MonitorBranchMonA ||
           branch == MonitorBranchMonB || branch == MonitorBranchTft;
}

bool isBranchWithCdlMatrix(unsigned branch)
{
    return isBranchWithMonitorMatrix(branch) || branch == MonitorBranchLookRecording;
}

// The CDL and monitor matrices of the branches, which need no offsets.
bool hasMatrixWithoutOffsets(unsigned code, unsigned branch)
{
    if (branch == MonitorBranchLookRecording) {
        return code == kCdlMatrixCode;
    }
    return (code == kCdlMatrixCode || code == kMonitorMatrixCode) && isBranchWithMonitorMatrix(branch);
}

// Multiplies in float and rounds half away from zero. For example, scale 1023 times 0.5 is 511.5,
// which becomes 512.
int32_t roundedOffset(int scale, float factor)
{
    return static_cast<int32_t>(std::roundf(static_cast<float>(scale) * factor));
}

PipelineNodeRgbMatrix& matrixNode(const CameraImageCore& core, unsigned nodeId)
{
    // dynamic_cast on a reference throws std::bad_cast if the node is not a PipelineNodeRgbMatrix.
    // getMatrixWithOffsets reports that as ErrorCodeUnexpectedError.
    return dynamic_cast<PipelineNodeRgbMatrix&>(*core.getNode(nodeId, NodeCategoryRgbMatrix));
}

} // namespace

void TolmImageCore::do_getMatrix(unsigned nodeId, double* matrix)
{
    const unsigned code = nodeId & kTolmCodeMask;
    const unsigned branch = nodeId & kTolmBranchMask;
    // Exact main-path ids are tried first. Only after them are the branch code and branch bit used
    // to reach the CDL and monitor matrices.
    if (nodeId == kRgbToYcbcrNode) {
        copyMatrix3x3(kBt709RgbToYcbcrMatrix, matrix);
    } else if (nodeId == kYcbcrToRgbNode || nodeId == kMezzaninePlaybackNode) {
        bool ok = false;
        // YCbCr to RGB is the inverse of the BT.709 RGB-to-YCbCr matrix.
        invertMatrix3x3(kBt709RgbToYcbcrMatrix, matrix, &ok);
        if (nodeId == kMezzaninePlaybackNode) {
            // The matrix is row-major, so element 3*row is each row's weight on Y, and the next
            // two are its weights on Cb and Cr. This scales the luma input by about 1.1687 and
            // both chroma inputs by about 1.1426.
            for (int row = 0; row < 3; ++row) {
                matrix[3 * row] *= kPlaybackLumaFactor;
                matrix[3 * row + 1] *= kPlaybackChromaFactor;
                matrix[3 * row + 2] *= kPlaybackChromaFactor;
            }
        }
    } else if (code == kCdlMatrixCode && isBranchWithCdlMatrix(branch)) {
        getCdlMatrix(branch, matrix);
    } else if (code == kMonitorMatrixCode && isBranchWithMonitorMatrix(branch)) {
        getMonitorMatrix(branch, matrix);
    } else {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown matrix node");
    }
}

void TolmImageCore::getCdlMatrix(unsigned branch, double* matrix)
{
    // A bypassed CDL matrix gives identity. Otherwise the saturation matrix of the colour LUTs is
    // used.
    if (getMonitorPath(branch)->isBypassed(kCdlMatrixCode)) {
        copyMatrix3x3(kIdentityMatrix3x3, matrix);
        return;
    }
    copyMatrix3x3(requireColorLuts(kNoColorLutsForMethod).getSaturationMatrix(), matrix);
}

void TolmImageCore::getMonitorMatrix(unsigned branch, double* matrix)
{
    // With false colour on, Quor3FalseColor's matrix replaces identity.
    if (getMonitorPath(branch)->falseColor != 0) {
        Quor3FalseColor::fillRepeatedRgbRows(matrix);
    } else {
        copyMatrix3x3(kIdentityMatrix3x3, matrix);
    }
}

int TolmImageCore::getMatrix(unsigned nodeId, double (&matrix)[9])
{
    int result = ErrorCodeSuccess;
    const int guarded = executeGuarded([&] {
        // Fails through the guard when the id is not an RGB-matrix node, before the base is asked.
        // A guard error takes precedence over the base's result.
        getNode(nodeId, NodeCategoryRgbMatrix);
        result = CameraImageCore::getMatrix(nodeId, matrix);
    });
    return guarded != ErrorCodeSuccess ? guarded : result;
}

int TolmImageCore::getMatrix(unsigned nodeId, Int32Mat3x3& matrix, int scale, bool noMark)
{
    int result = ErrorCodeSuccess;
    const int guarded = executeGuarded([&] {
        if (!noMark) {
            PipelineNodeRgbMatrix& node = matrixNode(*this, nodeId);
            node.used = 1;
            // A scale below 1 has no bit count; it is recorded as 0 bits.
            node.scaleBits = scale > 0 ? static_cast<int32_t>(std::log2(scale)) : 0;
            node.matrixScale = scale;
            // This overload has no offsets, so any offset scales left from an earlier call are
            // cleared.
            node.offsetScale = 0;
            node.offset2Scale = 0;
        }
        result = CameraImageCore::getMatrix(nodeId, matrix, scale, noMark);
    });
    return guarded != ErrorCodeSuccess ? guarded : result;
}

int TolmImageCore::computeMatrixOffsets(unsigned nodeId, Int32Vec3& inputOffset, int inputOffsetScale,
                                        Int32Vec3& outputOffset, int outputOffsetScale) const
{
    // Both offsets are cleared first, so every accepted node without offsets returns zeros. Ids
    // outside these cases return ErrorCodeUnknownId instead of throwing.
    inputOffset = {0, 0, 0};
    outputOffset = {0, 0, 0};
    const unsigned code = nodeId & kTolmCodeMask;
    const unsigned branch = nodeId & kTolmBranchMask;
    if (nodeId == kRgbToYcbcrNode) {
        // RGB to YCbCr gets the chroma offset on its output. The two inverse nodes take it on
        // their input.
        const int32_t chroma = roundedOffset(outputOffsetScale, kChromaOffsetFactor);
        outputOffset = {0, chroma, chroma};
    } else if (nodeId == kYcbcrToRgbNode) {
        const int32_t chroma = roundedOffset(inputOffsetScale, kChromaOffsetFactor);
        inputOffset = {0, chroma, chroma};
    } else if (nodeId == kMezzaninePlaybackNode) {
        const int32_t chroma = roundedOffset(inputOffsetScale, kChromaOffsetFactor);
        inputOffset = {roundedOffset(inputOffsetScale, kPlaybackLumaOffsetFactor), chroma, chroma};
    } else if (!hasMatrixWithoutOffsets(code, branch)) {
        return ErrorCodeUnknownId;
    }
    return ErrorCodeSuccess;
}

int TolmImageCore::getMatrixWithOffsets(unsigned nodeId, Int32Mat3x3& matrix, int scale, Int32Vec3& inputOffset,
                                        int inputOffsetScale, Int32Vec3& outputOffset, int outputOffsetScale,
                                        bool noMark)
{
    // Not run through executeGuarded. Every exception is caught here, and its code is returned.
    try {
        PipelineNodeRgbMatrix& node = matrixNode(*this, nodeId);
        if (!noMark) {
            node.used = 1;
            node.matrixScale = scale;
            node.offsetScale = inputOffsetScale;
            node.offset2Scale = outputOffsetScale;
        }
        // Offsets are computed first, so an id without offsets returns before any matrix is read.
        const int offsets =
            computeMatrixOffsets(nodeId, inputOffset, inputOffsetScale, outputOffset, outputOffsetScale);
        if (offsets != ErrorCodeSuccess) {
            return offsets;
        }
        double values[9] = {};
        // The double overload runs its own guard, so its failures arrive here as a return value.
        // Each coefficient is multiplied by scale and rounded half away from zero. For example,
        // 0.2126 times 4096 is 870.8, which becomes 871.
        const int result = getMatrix(nodeId, values);
        if (result == ErrorCodeSuccess) {
            for (size_t n = 0; n < matrix.size(); ++n) {
                matrix[n] = roundHalfAwayToInt32(values[n] * scale);
            }
        }
        return result;
    } catch (const CicSignal& signal) {
        logSignal(signal);
        return signal.getCode();
    } catch (const std::exception& exception) {
        logError(CIC_LOCATION, "unexpected error from standard library: %s", exception.what());
        return ErrorCodeUnexpectedError;
    } catch (...) {
        logError(CIC_LOCATION, "unknown error");
        return ErrorCodeUnexpectedError;
    }
}

// Accepts only code 26 on any branch, with the branch bit taken from the id. The input offset is
// always zero, and inputOffsetBits and noMark are ignored here.
void TolmImageCore::do_getMatrix4VideoEncoder(unsigned nodeId, Int32Mat3x3& matrix, int scale, Int32Vec3& inputOffset,
                                              int /*inputOffsetBits*/, Int32Vec3& outputOffset, int outputOffsetBits,
                                              EncoderRange range, EncoderSignal signal, bool /*noMark*/)
{
    const unsigned code = nodeId & kTolmCodeMask;
    const unsigned branch = nodeId & kTolmBranchMask;
    const std::shared_ptr<MonitorPath> path = getMonitorPath(branch);
    // A look-less or false-colour branch is encoded as Rec.1886, whatever the path's own colour
    // space.
    const bool lookless =
        path->lookMode == LookModeWirelessVideo || path->lookMode == LookModeBypassed || path->falseColor != 0;
    const ColorSpace colorSpace = lookless ? ColorSpaceRec1886 : pathColorSpaceIndex(*path);
    // The encoder is built before the id is checked, with the bit depth chosen by branch.
    VideoEncoder encoder(branch == MonitorBranchLookRecording ? kLookRecordingEncoderBits : kMonitorEncoderBits, range);

    inputOffset = {0, 0, 0};
    if (code != kRgbToYcbcrNode) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown matrix node");
    }
    int result = ErrorCodeSuccess;
    if (signal == EncoderSignalColorSpace) {
        result = encoder.setColorSpace(colorSpace);
    } else if (signal == EncoderSignalIdentity) {
        result = encoder.setMatrix(kIdentityMatrix3x3);
    } else {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown matrix node");
    }
    if (result != ErrorCodeSuccess) {
        // Reported by the public wrapper as an unexpected error.
        throw static_cast<ErrorCode>(result);
    }
    // 2^bits must be an unsigned value.
    if (outputOffsetBits < 0 || outputOffsetBits > kMaximumOffsetBits) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Output offset bits out of range");
    }
    // The encoder writes the number of coefficient bits behind the nine coefficients.
    int32_t coefficients[10] = {};
    // The output offset scale is 2^bits; for example, 10 bits gives 1024. Only the first nine
    // values are copied to the matrix, so the tenth, the bit count, is dropped.
    encoder.getFixedPointMatrix(coefficients, outputOffset.data(), static_cast<unsigned>(scale),
                                1u << static_cast<unsigned>(outputOffsetBits));
    std::copy_n(coefficients, matrix.size(), matrix.begin());
}

int TolmImageCore::getMatrix4VideoEncoder(unsigned nodeId, Int32Mat3x3& matrix, int scale, Int32Vec3& inputOffset,
                                          int inputOffsetBits, Int32Vec3& outputOffset, int outputOffsetBits,
                                          EncoderRange range, EncoderSignal signal, bool noMark)
{
    return executeGuarded([&] {
        do_getMatrix4VideoEncoder(nodeId, matrix, scale, inputOffset, inputOffsetBits, outputOffset, outputOffsetBits,
                                  range, signal, noMark);
        // The node records the encoder settings only after the matrix was built. A throw above
        // leaves the node unmarked.
        if (noMark) {
            return;
        }
        PipelineNodeRgbMatrix& node = matrixNode(*this, nodeId);
        node.used = 1;
        node.matrixScale = scale;
        node.encoderMatrix = 1;
        node.encoderRange = range;
        node.encoderSignal = signal;
        node.encoderOffsetScale = inputOffsetBits;
        node.encoderOffset2Scale = outputOffsetBits;
    });
}

ColorSpace TolmImageCore::pathColorSpaceIndex(const MonitorPath& path) const
{
    // A path with no colour space maps to ColorSpaceNone. Otherwise the colour space is looked up
    // by name in the core's colour-space list.
    if (path.colorSpace == nullptr) {
        return ColorSpaceNone;
    }
    return m_colorSpaces->findIndexByName(path.colorSpace->getName());
}

} // namespace camera_image_core
