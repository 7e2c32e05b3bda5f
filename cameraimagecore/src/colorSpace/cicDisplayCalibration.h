#pragma once

#include <cstdint>

namespace camera_image_core {

// Layouts of display calibration records.
enum DisplayCalibrationType : uint16_t {
    DisplayCalibrationTypeV2 = 1,
    DisplayCalibrationTypeV3 = 2,
};

// The header of every display calibration record.
struct DisplayCalibration {
    DisplayCalibration() = default;
    DisplayCalibration(uint16_t version, uint16_t displayId, uint16_t dataType);
    virtual ~DisplayCalibration() = default;
    DisplayCalibration(const DisplayCalibration&) = default;
    DisplayCalibration& operator=(const DisplayCalibration&) = default;

    uint16_t version = 0;
    uint16_t displayId = 0;
    uint16_t dataType = 0; // a DisplayCalibrationType
};

// One matrix, per-channel gains and gammas.
struct DisplayCalibrationV2 : DisplayCalibration {
    // Version 2.
    DisplayCalibrationV2(uint16_t displayId, const double (&matrix)[9], const double (&gain)[3], int gammaCode,
                         const double (&gamma)[3]);

    double matrix[9];  // panel RGB to XYZ, row-major
    double gain[3];    // red, green, blue
    int32_t gammaCode; // gamma times ten
    double gamma[3];   // red, green, blue
};

// One luminance level of a panel: its RGB-to-XYZ matrix and per-channel tone curves, knots on the
// 12-bit input scale and values on the 8-bit output scale.
struct DisplayCalibrationLevel {
    static constexpr int kPointCapacity = 21;

    int32_t luminance = 0; // nominal peak in cd/m^2
    double matrix[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    uint16_t redInput[kPointCapacity] = {};
    uint8_t redOutput[kPointCapacity] = {};
    uint16_t greenInput[kPointCapacity] = {};
    uint8_t greenOutput[kPointCapacity] = {};
    uint16_t blueInput[kPointCapacity] = {};
    uint8_t blueOutput[kPointCapacity] = {};
};

// Four luminance levels of a panel.
struct DisplayCalibrationV3 : DisplayCalibration {
    static constexpr int kLevelCount = 4;

    // Version 10, 21 points, input maximum 4095, output maximum 255, the given levels.
    DisplayCalibrationV3(uint16_t displayId, const DisplayCalibrationLevel (&levels)[kLevelCount]);

    DisplayCalibrationLevel levels[kLevelCount];
    int32_t pointCount;
    int32_t inputMaximum;
    int32_t outputMaximum;
};

} // namespace camera_image_core
