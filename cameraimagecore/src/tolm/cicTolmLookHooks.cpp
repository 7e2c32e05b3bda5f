#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "quor3/cicQuor3ColorLuts.h"
#include "tolm/cicTolmImageCore.h"

#include <span>

// The reactions to white-balance, look, Log2Log-cube, intensity and multicam changes, and the
// per-branch normalization that follows the output chain of each monitor branch.

namespace camera_image_core {

namespace {

constexpr const char* kColorLutsMethodMessage =
    "The use of this method is only allowed after initializing the mColorLuts via the initializeQuorColorLuts method!";

// The 3D LUT nodes of the five display branches (TFT first), then the look recording's CDL LUT.
constexpr unsigned kLookNodes[] = {0x1000000A, 0x100000A, 0x200000A, 0x400000A, 0x800000A, 0x20000025};
constexpr unsigned kWhiteBalanceNodes[] = {2, 47, 51, 27, 30};
constexpr unsigned kTbccNode = 22;
// The CDL LUT and 3D LUT node of each display branch, EVF A to TFT.
constexpr unsigned kMulticamNodes[] = {0x1000025, 0x100000A, 0x2000025, 0x200000A,  0x4000025,
                                       0x400000A, 0x8000025, 0x800000A, 0x10000025, 0x1000000A};
constexpr unsigned kNormalizationCode = 11;
constexpr unsigned kNormalGainCode = 6001;
constexpr unsigned kNormalOffsetCode = 6002;
// The branches in the order the normalization update visits them.
constexpr MonitorBranch kNormalizationOrder[] = {MonitorBranchTft,  MonitorBranchEvfA, MonitorBranchEvfB,
                                                 MonitorBranchMonA, MonitorBranchMonB, MonitorBranchLookRecording};

void markNodes(CameraImageCore& core, std::span<const unsigned> nodes)
{
    for (const unsigned node : nodes) {
        core.markNodeChanged(node);
    }
}

} // namespace

void TolmImageCore::onWhiteBalanceChanged(bool colorTemperatureChanged, bool tintChanged)
{
    if (!colorTemperatureChanged && !tintChanged) {
        return;
    }
    markNodes(*this, kWhiteBalanceNodes);
    if (colorTemperatureChanged) {
        markNodeChanged(kTbccNode);
    }
}

void TolmImageCore::onLookReset()
{
    markNodes(*this, kLookNodes);
}

void TolmImageCore::do_setLog2LogLut(int meshSize, const uint16_t* data, LutOrder order, int scale)
{
    requireColorLuts(kColorLutsMethodMessage).setLog2LogLut(meshSize, data, order, scale);
    updateNormalization();
    markNodes(*this, kLookNodes);
}

double TolmImageCore::setLutIntensity(double intensity)
{
    return requireColorLuts(kColorLutsMethodMessage).setLutIntensity(intensity);
}

void TolmImageCore::do_setMulticamMode(uint8_t mode)
{
    m_multicamMode = mode;
    markNodes(*this, kMulticamNodes);
}

void TolmImageCore::onMccChanged()
{
    markNodeChanged(MonitorBranchMonA | 10);
    updateBranchNormalization(MonitorBranchMonA);
    markNodeChanged(MonitorBranchMonB | 10);
    updateBranchNormalization(MonitorBranchMonB);
}

void TolmImageCore::updateBranchNormalization(unsigned branch)
{
    const std::shared_ptr<MonitorPath> path = getMonitorPath(branch);
    double gain = 1.0;
    double offset = 0.0;
    if (!path->isBypassed(kNormalizationCode)) {
        Quor3ColorLuts& luts = requireColorLuts(kColorLutsMethodMessage);
        const multicam_mode::MccLut* mcc = nullptr;
        multicam_mode::CinemaKneeLut* knee = nullptr;
        if (m_multicamMode != 0) {
            // A colour space that is no cinema-knee target leaves the knee at its previous one.
            m_cinemaKneeLut.setColorSpace(static_cast<unsigned>(getColorSpaceIndex(path->colorSpace)));
            knee = &m_cinemaKneeLut;
            mcc = &m_mccController.getLut();
        }
        luts.updateNormalization(path->colorSpace, branch, mcc, knee, gain, offset);
    }
    findParameter(branch | kNormalGainCode).value = gain;
    findParameter(branch | kNormalOffsetCode).value = offset;
    setNodeBypass(branch | kNormalizationCode, gain == 1.0 && offset == 0.0);
}

void TolmImageCore::do_updateNormalization()
{
    for (const MonitorBranch branch : kNormalizationOrder) {
        updateBranchNormalization(branch);
    }
}

} // namespace camera_image_core
