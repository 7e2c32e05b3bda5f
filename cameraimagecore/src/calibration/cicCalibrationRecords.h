#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace camera_image_core {

// One row of a white-balance table: the red and blue gains (green 1) that neutralise a grey lit at
// cct kelvin, and the direction in which tint moves the white point at that temperature.
struct WhiteBalanceRecord {
    int32_t cct = 0;
    double rGain = 0.0;
    double bGain = 0.0;
    double slope = 0.0;
};

// Rows in ascending cct; the white-balance maths rely on that order.
using WhiteBalanceTable = std::vector<WhiteBalanceRecord>;

// The system calibration of one configuration (ND filter position), read from a white-balance text.
// version, date and filter are kept for reference only.
struct SystemCalibrationRecord {
    uint32_t version = 0;
    int64_t date = 0; // calendar time of the text's date at 00:00:00 local time
    uint32_t filter = 0;
    uint32_t records = 0; // number of rows
    WhiteBalanceTable whiteBalanceTable;
    // One 3x3 colour matrix per row, row by row, red row first.
    std::vector<std::vector<double>> colorMatrices;
};

// The unit calibration of one camera as it travels in the clip's metadata (JSON). The strings are
// stored and exported unchanged; table i belongs to configuration i.
struct CameraUnitCalibrationRecord {
    std::string date;
    std::string version;
    std::string cameraSn;
    std::string cameraRev;
    std::string cameraSup;
    std::string cameraFrontendSn;
    std::string cameraFilterSn;
    std::string cameraSensorSn;
    std::vector<WhiteBalanceTable> whiteBalanceTables;
};

} // namespace camera_image_core
