#pragma once

#include <array>
#include <cstdint>

namespace camera_image_core {

// The branch bit in the high byte of a camera-internal node or parameter id; the main path has
// none. An id is branch | code, and one code names the same kind of node in every branch.
enum MonitorBranch : uint32_t {
    MonitorBranchMain = 0,
    MonitorBranchEvfA = 0x01000000,
    MonitorBranchEvfB = 0x02000000,
    MonitorBranchMonA = 0x04000000,
    MonitorBranchMonB = 0x08000000,
    MonitorBranchTft = 0x10000000,
    MonitorBranchLookRecording = 0x20000000,
};

inline constexpr uint32_t kTolmCodeMask = 0x00FFFFFF;
inline constexpr uint32_t kTolmBranchMask = 0xFF000000;

// The six monitor branches.
inline constexpr std::array<MonitorBranch, 6> kMonitorBranches = {MonitorBranchEvfA, MonitorBranchEvfB,
                                                                  MonitorBranchMonA, MonitorBranchMonB,
                                                                  MonitorBranchTft,  MonitorBranchLookRecording};

// Position of a monitor branch in kMonitorBranches; -1 for anything else (the main path included).
constexpr int monitorBranchIndex(uint32_t branch) noexcept
{
    for (size_t n = 0; n < kMonitorBranches.size(); ++n) {
        if (kMonitorBranches[n] == branch) {
            return static_cast<int>(n);
        }
    }
    return -1;
}

} // namespace camera_image_core
