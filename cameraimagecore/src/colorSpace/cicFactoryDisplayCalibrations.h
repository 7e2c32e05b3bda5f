#pragma once

#include "colorSpace/cicDisplayCalibration.h"

namespace camera_image_core {

// The factory calibration of a display: V2 records for displays 2, 3, 4, 6 and 8, a V3 record
// for display 7; null for any other display. The records are immutable and live until exit.
const DisplayCalibration* getFactoryDisplayCalibration(int displayId);

} // namespace camera_image_core
