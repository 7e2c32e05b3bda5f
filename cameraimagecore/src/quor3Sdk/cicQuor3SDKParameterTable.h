#pragma once

#include "quor/cicPipelineParameter.h"

#include <memory>
#include <span>
#include <vector>

namespace camera_image_core {

// Ids of the third-generation SDK core's parameters that its own code reads.
enum Quor3SdkParameterId : unsigned {
    kQuor3SdkExposureIndex = 1001,
    kQuor3SdkColorTemperature = 2001,
    kQuor3SdkTint = 2003,
    kQuor3SdkTbccDesaturation = 3101,
    kQuor3SdkLifaSecondStageNumberOfTaps = 8005,
    kQuor3SdkLifaSecondStageMaxPhaseNumber = 8006,
    kQuor3SdkLifaSecondStageInHorizontal = 8008,
    kQuor3SdkLifaSecondStageOutHorizontal = 8009,
    kQuor3SdkLifaSecondStageInVertical = 8010,
    kQuor3SdkLifaSecondStageOutVertical = 8011,
    kQuor3SdkNoiseMultY = 10003,
    kQuor3SdkNoiseMultCb = 10004,
    kQuor3SdkNoiseMultCr = 10005,
};

// One entry of the parameter vocabulary. Unbounded rows are made with the unbounded
// PipelineParameter constructor and ignore min and max.
struct Quor3SdkParameterRow {
    int id;
    const char* name;
    int group;
    bool readOnly;
    double defaultValue;
    double min;
    double max;
    bool unbounded;
};

// The 90 rows in registration order, with the values of a camera type up to 9 for the two entries
// that depend on it (see quor3SdkParameterRow).
std::span<const Quor3SdkParameterRow> quor3SdkParameterRows();

// The row as registered for the camera type: from camera type 10 on (compared unsigned) the
// exposure index reaches 6400 and the colour-correction desaturation starts at 2.
Quor3SdkParameterRow quor3SdkParameterRow(const Quor3SdkParameterRow& row, int cameraType);

// The 90 parameters of the camera type, in registration order, each at its default.
std::vector<std::shared_ptr<PipelineParameter>> makeQuor3SdkParameters(int cameraType);

} // namespace camera_image_core
