/*
 * Builds the TOLM parameter set that appendTolmParameters appends to a registry, each entry a new
 * shared PipelineParameter starting at its default. Main-path parameters come from a fixed row
 * table with their own ids, groups and bounds. Per-branch parameters are generated by Registrar
 * from short code lists: each id is the branch OR'd with the code, and each name is "tolm" plus a
 * branch word plus a suffix. Registration order follows the table and the call order in
 * appendTolmParameters, not id order. The 143 entries added (82 main rows, 59 branch entries, 2
 * recording-size entries) equal kTolmParameterCount.
 */
#include "tolm/cicTolmParameterTable.h"

#include "tolm/cicTolmMonitorBranch.h"

#include <array>
#include <initializer_list>
#include <string>

namespace camera_image_core {

namespace {

// One main-path parameter as handed to PipelineParameter. group is a plain int passed through
// unchanged. A row whose min equals max, such as the 5/5/5 filter sizes or the 0.2784 breakpoints,
// pins the value to its default.
struct MainParameterRow {
    int id;
    const char* name;
    int group;
    // True only for rows 2002, 3204, 3214, 3221 and 3231, and passed straight through to
    // PipelineParameter.
    bool readOnly;
    double defaultValue;
    double min;
    double max;
};

// The main-path parameters before the branches. "tolmSarn2WeightSpatialNeighbors " keeps its
// trailing blank: look and texture files store the name as written.
constexpr std::array<MainParameterRow, 82> kMainRows = {{
    {1001, "tolmExposureIndex", 2, false, 800, 160, 6400},
    {1200, "tolmSarn2On", 3, false, 1, 0, 1},
    {1201, "tolmSarn2PresetStrength", 3, false, 2, 1, 5},
    {1202, "tolmSarn2KGainRed", 3, false, 1.75, 0, 3.5},
    {1203, "tolmSarn2KGainGreen", 3, false, 1.75, 0, 3.5},
    {1204, "tolmSarn2KGainBlue", 3, false, 1.75, 0, 3.5},
    {1205, "tolmSarn2WeightSpatialNeighbors ", 3, false, 0.03, 0, 0.2},
    {1206, "tolmSarn2WeightLastValue", 3, false, 0.5, 0.5, 0.9},
    {1207, "tolmSarn2GhostPercentageLuminance", 3, false, 0.55, 0.5, 1},
    {1208, "tolmSarn2GhostPercentageColorRedBlue", 3, false, 0.55, 0.5, 1},
    {1209, "tolmSarn2GhostPercentageColorGreen", 3, false, 0.55, 0.5, 1},
    {1210, "tolmSarn2WidthSpatialFilter", 3, false, 5, 5, 5},
    {1211, "tolmSarn2HeightSpatialFilter", 3, false, 5, 5, 5},
    {1212, "tolmSarn2WidthColorGhost", 3, false, 5, 5, 5},
    {1213, "tolmSarn2HeightColorGhost", 3, false, 5, 5, 5},
    {1214, "tolmSarn2WidthLuminanceGhost", 3, false, 5, 5, 5},
    {1215, "tolmSarn2HeightLuminanceGhost", 3, false, 5, 5, 5},
    {1216, "tolmSarn2kMinColorGhostDelta", 0, false, 1, 0, 4},
    {3101, "tolmTbccDesaturation", 3, false, 2, 0, 500},
    {2001, "tolmColorTemperature", 4, false, 3200, 2000, 11000},
    {2002, "tolmValidColorTemperature", 4, true, 3200, 2000, 11000},
    {2003, "tolmGrnMagTint", 4, false, 0, -16, 16},
    {2004, "tolmRedGain", 2, false, 1, 0.43, 27},
    {2005, "tolmBluGain", 2, false, 1, 0.43, 27},
    {8101, "tolmAra1RenoiseLevelLuma", 3, false, 0.2, 0, 5},
    {9001, "tolmAfaScalerInHorizontal", 2, false, 1, 1, 8192},
    {9002, "tolmAfaScalerOutHorizontal", 2, false, 1, 1, 8192},
    {9021, "tolmAfaScalerInVertical", 2, false, 1, 1, 8192},
    {9022, "tolmAfaScalerOutVertical", 2, false, 1, 1, 8192},
    {9003, "tolmAfaScalerNumberOfTaps", 2, false, 9, 3, 9},
    {9004, "tolmAfaScalerMaxPhaseNumber", 2, false, 32, 1, 256},
    {9005, "tolmAfaScalerTextureSharpeningLuma", 3, false, 0.5, 0, 4},
    {9006, "tolmAfaScalerSmoothSharpeningLuma", 3, false, 0.5, 0, 4},
    {9007, "tolmAfaScalerTextureDetailLuma", 3, false, 0.5, 0, 1},
    {9008, "tolmAfaScalerSmoothDetailLuma", 3, false, 0.5, 0, 1},
    {9009, "tolmAfaScalerTextureSharpeningChroma", 3, false, 0.5, 0, 4},
    {9010, "tolmAfaScalerSmoothSharpeningChroma", 3, false, 0.5, 0, 4},
    {9011, "tolmAfaScalerTextureDetailChroma", 3, false, 0.5, 0, 1},
    {9012, "tolmAfaScalerSmoothDetailChroma", 3, false, 0.5, 0, 1},
    {9013, "tolmAfaScalerTextureStrengthLuma", 3, false, 0, 0, 1},
    {9014, "tolmAfaScalerSmoothStrengthLuma", 3, false, 1, 0, 1},
    {9015, "tolmAfaScalerTextureStrengthChroma", 3, false, 0, 0, 1},
    {9016, "tolmAfaScalerSmoothStrengthChroma", 3, false, 1, 0, 1},
    {9020, "tolmAfaScalerParallelFpgaCoresHorizontal", 2, false, 4, 1, 8},
    {9019, "tolmAfaScalerParallelFpgaCoresVertical", 2, false, 1, 1, 8},
    {10003, "tolmAfaNoiseMultY", 3, false, 0.8, 0, 15},
    {10004, "tolmAfaNoiseMultCb", 3, false, 1.6, 0, 15},
    {10005, "tolmAfaNoiseMultCr", 3, false, 1.6, 0, 15},
    {3011, "tolmRedLogSlope", 1, false, 1, 0.5, 2},
    {3012, "tolmGrnLogSlope", 1, false, 1, 0.5, 2},
    {3013, "tolmBluLogSlope", 1, false, 1, 0.5, 2},
    {3001, "tolmRedLogOffset", 1, false, 0, -0.5, 0.5},
    {3002, "tolmGrnLogOffset", 1, false, 0, -0.5, 0.5},
    {3003, "tolmBluLogOffset", 1, false, 0, -0.5, 0.5},
    {3021, "tolmRedLogPower", 1, false, 1, 0.5, 2},
    {3022, "tolmGrnLogPower", 1, false, 1, 0.5, 2},
    {3023, "tolmBluLogPower", 1, false, 1, 0.5, 2},
    {3040, "tolmLogSaturation", 1, false, 1, 0, 2},
    {3200, "tolmPedestalMaster", 1, false, 0, -1, 1},
    {3201, "tolmPedestalRed", 1, false, 0, -1, 1},
    {3202, "tolmPedestalGreen", 1, false, 0, -1, 1},
    {3203, "tolmPedestalBlue", 1, false, 0, -1, 1},
    {3204, "tolmPedestalBreakpoint", 1, true, 0.2784, 0.2784, 0.2784},
    {3210, "tolmBlackGammaMaster", 1, false, 0, -1, 1},
    {3211, "tolmBlackGammaRed", 1, false, 0, -1, 1},
    {3212, "tolmBlackGammaGreen", 1, false, 0, -1, 1},
    {3213, "tolmBlackGammaBlue", 1, false, 0, -1, 1},
    {3214, "tolmBlackGammaBreakpoint", 1, true, 0.2784, 0.2784, 0.2784},
    {3215, "tolmBlackGammaTransition", 1, false, 0.25, 0.25, 0.25},
    {3220, "tolmKnee", 1, false, 0, 0, 1},
    {3221, "tolmKneeBreakpoint", 1, true, 0.2784, 0.2784, 0.2784},
    {3230, "tolmCinemaKneeIntensity", 1, false, 1, 0, 1},
    {3231, "tolmCinemaKneeGamma", 1, true, 0.25, 0.25, 0.25},
    {3050, "tolmLiftMaster", 1, false, 0, -1, 1},
    {3051, "tolmLiftRed", 1, false, 0, -1, 1},
    {3052, "tolmLiftGreen", 1, false, 0, -1, 1},
    {3053, "tolmLiftBlue", 1, false, 0, -1, 1},
    {3060, "tolmWhiteMasterGain", 1, false, 0, -3, 3},
    {3061, "tolmWhiteRedGain", 1, false, 0, -3, 3},
    {3062, "tolmWhiteGreenGain", 1, false, 0, -3, 3},
    {3063, "tolmWhiteBlueGain", 1, false, 0, -3, 3},
    {10006, "tolmLutIntensity", 1, false, 1, 0, 1},
}};

// Codes of the branch parameters; their id is branch | code.
enum BranchParameterCode : uint32_t {
    // The rescaler codes 8001 to 8011 are the same values that applyPreviewScalerParameter
    // switches on. NormalGain and NormalOffset have no row in kBoundedBranchRows and go to
    // Registrar::normal instead.
    RescalerSharpening = 8001,
    RescalerDetail = 8002,
    RescalerIn = 8003,
    RescalerOut = 8004,
    RescalerNumberOfTaps = 8005,
    RescalerMaxPhaseNumber = 8006,
    RescalerParallelFpgaCores = 8007,
    RescalerInHorizontal = 8008,
    RescalerOutHorizontal = 8009,
    RescalerInVertical = 8010,
    RescalerOutVertical = 8011,
    NormalGain = 6001,
    NormalOffset = 6002,
    LuminanceLevel = 7100,
};

// Template for a parameter repeated across branches. Only the branch varies, supplying the id bits
// and the name word, so one row serves every branch that lists its code.
struct BoundedBranchRow {
    BranchParameterCode code;
    const char* suffix;
    double defaultValue;
    double min;
    double max;
};

// The bounded branch parameters (group 2, writable). The tap count differs for the TFT.
constexpr std::array<BoundedBranchRow, 12> kBoundedBranchRows = {{
    {RescalerIn, "RescalerIn", 1, 1, 8000},
    {RescalerOut, "RescalerOut", 1, 1, 8000},
    {RescalerInHorizontal, "RescalerInHorizontal", 1, 1, 8000},
    {RescalerOutHorizontal, "RescalerOutHorizontal", 1, 1, 8000},
    {RescalerInVertical, "RescalerInVertical", 1, 1, 8000},
    {RescalerOutVertical, "RescalerOutVertical", 1, 1, 8000},
    {RescalerSharpening, "RescalerSharpening", 0.5, 0, 1},
    {RescalerDetail, "RescalerDetail", 0.5, 0, 1},
    {RescalerNumberOfTaps, "RescalerNumberOfTaps", 5, 5, 5},
    {RescalerMaxPhaseNumber, "RescalerMaxPhaseNumber", 16, 1, 256},
    {RescalerParallelFpgaCores, "RescalerParallelFpgaCores", 4, 1, 8},
    {LuminanceLevel, "LuminanceLevel", 1, 0, 3},
}};

// Replaces the default, min and max of RescalerNumberOfTaps for the TFT branch only, pinning it at
// 4 (equal to kTftPreviewScalerTaps) where every other branch is pinned at 5.
constexpr double kTftTapCount = 4;

// The OR is done in uint32_t and then narrowed to int. getPreviewScalerCalculator splits such ids
// apart again with kTolmBranchMask and kTolmCodeMask.
int parameterId(MonitorBranch branch, BranchParameterCode code)
{
    return static_cast<int>(static_cast<uint32_t>(branch) | static_cast<uint32_t>(code));
}

// Supplies the word placed between "tolm" and the suffix. MonitorBranchMain, and any value outside
// the switch, falls through to "Master", giving names such as "tolmMasterNormalGain".
const char* branchWord(MonitorBranch branch)
{
    switch (branch) {
    case MonitorBranchEvfA:
        return "EvfA";
    case MonitorBranchEvfB:
        return "EvfB";
    case MonitorBranchMonA:
        return "MonA";
    case MonitorBranchMonB:
        return "MonB";
    case MonitorBranchTft:
        return "Tft";
    case MonitorBranchLookRecording:
        return "LookRecording";
    case MonitorBranchMain:
        break;
    }
    return "Master";
}

// Holds the caller's registry vector by reference, so that vector must outlive the Registrar. Each
// call appends in the order it is made.
class Registrar {
public:
    explicit Registrar(std::vector<std::shared_ptr<PipelineParameter>>& registry)
        : m_registry(registry)
    {
    }

    void bounded(int id, const char* name, int group, bool readOnly, double defaultValue, double min, double max)
    {
        m_registry.push_back(std::make_shared<PipelineParameter>(id, group, readOnly, name, defaultValue, min, max));
    }

    // Codes are processed in list order, so a branch's registry order follows the list it was
    // given: EVF A lists the vertical input first, EVF B the horizontal one. Normalization codes
    // are split off; every other code looks up its row and registers a writable entry in
    // ParameterGroupProcessing.
    void branch(MonitorBranch branch, std::initializer_list<BranchParameterCode> codes)
    {
        for (const BranchParameterCode code : codes) {
            if (code == NormalGain || code == NormalOffset) {
                normal(branch, code);
                continue;
            }
            const BoundedBranchRow& row = find(code);
            // Example: MonitorBranchTft with RescalerNumberOfTaps registers default, min and max
            // of 4, while MonitorBranchEvfA with the same code keeps the row's 5, 5, 5.
            const bool tftTaps = code == RescalerNumberOfTaps && branch == MonitorBranchTft;
            const double defaultValue = tftTaps ? kTftTapCount : row.defaultValue;
            const double min = tftTaps ? kTftTapCount : row.min;
            const double max = tftTaps ? kTftTapCount : row.max;
            bounded(parameterId(branch, code), name(branch, row.suffix).c_str(), ParameterGroupProcessing, false,
                    defaultValue, min, max);
        }
    }

private:
    // Example: MonitorBranchEvfA with the suffix "RescalerSharpening" yields
    // "tolmEvfARescalerSharpening".
    static std::string name(MonitorBranch branch, const char* suffix)
    {
        return std::string("tolm") + branchWord(branch) + suffix;
    }

    // A linear search over the twelve rows. They cover every enum code except NormalGain and
    // NormalOffset, and branch() filters those two out before calling.
    static const BoundedBranchRow& find(BranchParameterCode code)
    {
        for (const BoundedBranchRow& row : kBoundedBranchRows) {
            if (row.code == code) {
                return row;
            }
        }
        return kBoundedBranchRows.front(); // not reached: every listed code has a row
    }

    // The read-only, unbounded normalization gain (1) or offset (0; 1 for the TFT and look-recording
    // branches); "Master" names the main path's pair.
    void normal(MonitorBranch branch, BranchParameterCode code)
    {
        const bool gain = code == NormalGain;
        const bool offsetOne = branch == MonitorBranchTft || branch == MonitorBranchLookRecording;
        const double value = gain || offsetOne ? 1.0 : 0.0;
        // Uses the PipelineParameter constructor that takes no min or max, in
        // ParameterGroupInternal and read-only, unlike every entry made through bounded().
        m_registry.push_back(
            std::make_shared<PipelineParameter>(parameterId(branch, code), ParameterGroupInternal, true,
                                                name(branch, gain ? "NormalGain" : "NormalOffset").c_str(), value));
    }

    // Refers to the caller's vector; the Registrar owns nothing.
    std::vector<std::shared_ptr<PipelineParameter>>& m_registry;
};

} // namespace

// Appends without clearing registry, so calling it twice adds every id a second time. Entries keep
// the order of the calls below.
void appendTolmParameters(std::vector<std::shared_ptr<PipelineParameter>>& registry)
{
    Registrar add(registry);
    for (const MainParameterRow& row : kMainRows) {
        add.bounded(row.id, row.name, row.group, row.readOnly, row.defaultValue, row.min, row.max);
    }
    // The TFT branch has no per-axis sizes and no LuminanceLevel, giving 9 entries. EVF A and EVF
    // B add both axes and LuminanceLevel (12 each); MON A and MON B omit LuminanceLevel (11 each).
    add.branch(MonitorBranchTft, {RescalerIn, RescalerOut, RescalerSharpening, RescalerDetail, RescalerNumberOfTaps,
                                  RescalerMaxPhaseNumber, RescalerParallelFpgaCores, NormalGain, NormalOffset});
    add.branch(MonitorBranchEvfA, {RescalerInVertical, RescalerInHorizontal, RescalerOutVertical, RescalerOutHorizontal,
                                   RescalerSharpening, RescalerDetail, RescalerNumberOfTaps, RescalerMaxPhaseNumber,
                                   RescalerParallelFpgaCores, NormalGain, NormalOffset, LuminanceLevel});
    add.branch(MonitorBranchEvfB, {RescalerInHorizontal, RescalerInVertical, RescalerOutHorizontal, RescalerOutVertical,
                                   RescalerSharpening, RescalerDetail, RescalerNumberOfTaps, RescalerMaxPhaseNumber,
                                   RescalerParallelFpgaCores, NormalGain, NormalOffset, LuminanceLevel});
    for (const MonitorBranch monitor : {MonitorBranchMonA, MonitorBranchMonB}) {
        add.branch(monitor, {RescalerInHorizontal, RescalerInVertical, RescalerOutHorizontal, RescalerOutVertical,
                             RescalerSharpening, RescalerDetail, RescalerNumberOfTaps, RescalerMaxPhaseNumber,
                             RescalerParallelFpgaCores, NormalGain, NormalOffset});
    }
    // MonitorBranchMain gets only the normalization pair, named with "Master". The recording size
    // is placed between this pair and the look-recording pair, which keeps the registry order
    // given in the header.
    add.branch(MonitorBranchMain, {NormalGain, NormalOffset});
    // Plain bounded entries with the fixed ids 11000 and 11001, outside the branch id scheme, in
    // ParameterGroupCameraState, with defaults of 4608 by 3164.
    add.bounded(11000, "tolmRecordingWidth", ParameterGroupCameraState, false, 4608, 64, 16384);
    add.bounded(11001, "tolmRecordingHeight", ParameterGroupCameraState, false, 3164, 16, 16384);
    add.branch(MonitorBranchLookRecording, {NormalGain, NormalOffset});
}

} // namespace camera_image_core
