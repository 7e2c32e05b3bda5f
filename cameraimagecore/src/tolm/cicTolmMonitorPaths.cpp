/*
 * Owns one monitor-path state per branch. createMonitorPaths fills each branch's slot with a fresh
 * path on its default output space. getMonitorPath hands out a shared pointer to a filled slot and
 * rejects unknown or still-empty ones. updateMonitorBranch marks changed every node of one branch
 * whose output depends on that state.
 */
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "tolm/cicTolmImageCore.h"

#include <initializer_list>
#include <span>
#include <utility>

namespace camera_image_core {

void TolmImageCore::createMonitorPaths()
{
    // Calling this again replaces every slot with a new path, so look mode, false colour and
    // calibration set on the old paths are not carried over.
    for (const auto& [branch, space] :
         {std::pair{MonitorBranchTft, ColorSpaceViewfinderTftSdr}, std::pair{MonitorBranchMonA, ColorSpaceRec1886},
          std::pair{MonitorBranchMonB, ColorSpaceRec1886}, std::pair{MonitorBranchEvfA, ColorSpaceViewfinderOledSdr},
          std::pair{MonitorBranchEvfB, ColorSpaceViewfinderOledSdr},
          std::pair{MonitorBranchLookRecording, ColorSpaceRec1886}}) {
        m_monitorPaths[static_cast<size_t>(monitorBranchIndex(branch))] =
            std::make_shared<MonitorPath>(getColorSpace(space));
    }
}

std::shared_ptr<TolmImageCore::MonitorPath> TolmImageCore::getMonitorPath(unsigned branch)
{
    const int index = monitorBranchIndex(branch);
    // An empty slot means createMonitorPaths has not run yet, and it throws the same way as an
    // unknown branch.
    if (index < 0 || !m_monitorPaths[static_cast<size_t>(index)]) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown monitor!");
    }
    return m_monitorPaths[static_cast<size_t>(index)];
}

void TolmImageCore::updateMonitorBranch(unsigned branch)
{
    // Codes per branch kind, matching the node table. Only the EVFs have the calibration LUT 44.
    // Only the SDI monitors and look recording have the RGB-to-YCbCr matrix 26. Look recording has
    // no monitor matrix 36.
    static constexpr unsigned kViewfinderCodes[] = {36, 37, 9, 10, 11, 44};
    static constexpr unsigned kSdiCodes[] = {36, 37, 9, 10, 11, 26};
    static constexpr unsigned kTftCodes[] = {36, 37, 9, 10, 11};
    static constexpr unsigned kLookRecordingCodes[] = {37, 9, 10, 11, 26};
    std::span<const unsigned> codes;
    switch (branch) {
    case MonitorBranchEvfA:
    case MonitorBranchEvfB:
        codes = kViewfinderCodes;
        break;
    case MonitorBranchMonA:
    case MonitorBranchMonB:
        codes = kSdiCodes;
        break;
    case MonitorBranchTft:
        codes = kTftCodes;
        break;
    case MonitorBranchLookRecording:
        codes = kLookRecordingCodes;
        break;
    default:
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown monitor!");
    }
    for (const unsigned code : codes) {
        // The branch value supplies the high bits, so code 37 (0x25) becomes that branch's CDL LUT
        // id, such as the table's 0x1000025.
        markNodeChanged(branch | code);
    }
}

} // namespace camera_image_core
