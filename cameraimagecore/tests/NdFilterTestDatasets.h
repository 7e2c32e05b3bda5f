#pragma once

#include "calibration/cicCalibrationRecords.h"

#include <cstdint>
#include <vector>

namespace TestSupport {

// An ND-filter correction dataset (container type 48, subtype 16, CRC set) whose correction table
// has the rows and the values, four per row: CCT, red, blue and slope factor.
std::vector<uint8_t> makeNdFilterCorrection(const std::vector<double>& values, uint32_t rows);

// A unit calibration of one table, rows {2000 K, 0.5, 3.0, 2.0} and {5600 K, 2.0, 1.5, 1.0}.
camera_image_core::CameraUnitCalibrationRecord ndFilterTestUnitCalibration();

} // namespace TestSupport
