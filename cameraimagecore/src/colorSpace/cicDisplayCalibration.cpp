/*
 * Constructs the display calibration records, copying every caller array into the record so it
 * holds its own values.
 */
#include "colorSpace/cicDisplayCalibration.h"

#include <algorithm>
#include <iterator>

namespace camera_image_core {

namespace {

constexpr uint16_t kV2Version = 2;
// The V3 record's version number is 10 while its layout type is 2; the two header fields are
// independent.
constexpr uint16_t kV3Version = 10;
constexpr int32_t kV3InputMaximum = 4095;
constexpr int32_t kV3OutputMaximum = 255;

} // namespace

DisplayCalibration::DisplayCalibration(uint16_t version, uint16_t displayId, uint16_t dataType)
    : version(version)
    , displayId(displayId)
    , dataType(dataType)
{
}

DisplayCalibrationV2::DisplayCalibrationV2(uint16_t displayId, const double (&matrix)[9], const double (&gain)[3],
                                           int gammaCode, const double (&gamma)[3])
    : DisplayCalibration(kV2Version, displayId, DisplayCalibrationTypeV2)
    , gammaCode(gammaCode)
{
    std::copy(std::begin(matrix), std::end(matrix), this->matrix);
    std::copy(std::begin(gain), std::end(gain), this->gain);
    std::copy(std::begin(gamma), std::end(gamma), this->gamma);
}

// Each level is taken as using all 21 points, on a 4095 input and 255 output scale.
DisplayCalibrationV3::DisplayCalibrationV3(uint16_t displayId, const DisplayCalibrationLevel (&levels)[kLevelCount])
    : DisplayCalibration(kV3Version, displayId, DisplayCalibrationTypeV3)
    , pointCount(DisplayCalibrationLevel::kPointCapacity)
    , inputMaximum(kV3InputMaximum)
    , outputMaximum(kV3OutputMaximum)
{
    std::copy(std::begin(levels), std::end(levels), this->levels);
}

} // namespace camera_image_core
