/*
 * Looks up the built-in white-balance calibration text for a camera type and configuration index,
 * choosing the set for use with or without the colour-correction tables. The type ids are scanned
 * in turn. An unlisted type, a configuration outside 0 to 3, or an empty slot all give null.
 */
#include "calibration/cicEmbeddedWhiteBalanceTexts.h"

#include "cicEmbeddedCalibrationFiles.h"

#include <array>

namespace camera_image_core {

namespace {

using namespace embedded_data;

// Array slots missing from an initializer are null. So type 3 has only configuration 0, type 11
// only 0 and 1 with the tables, and types 10 and 11 have none without them.
struct CameraTexts {
    unsigned cameraTypeId;
    std::array<const char*, 4> withTbcc;
    std::array<const char*, 4> withoutTbcc;
};

// Camera types 10 and 11 have no system calibration without the colour-correction tables.
const std::array<CameraTexts, 8> kCameraTexts = {{
    {2, {kWhiteBalanceA1, kWhiteBalanceA2}, {kWhiteBalanceB1, kWhiteBalanceB2}},
    {3, {kWhiteBalanceC1}, {kWhiteBalanceD1}},
    {4,
     {kWhiteBalanceC1, kWhiteBalanceC2, kWhiteBalanceC3, kWhiteBalanceC4},
     {kWhiteBalanceD1, kWhiteBalanceD2, kWhiteBalanceD3, kWhiteBalanceD4}},
    {5,
     {kWhiteBalanceC1, kWhiteBalanceC2, kWhiteBalanceC3, kWhiteBalanceC4},
     {kWhiteBalanceD1, kWhiteBalanceD2, kWhiteBalanceD3, kWhiteBalanceD4}},
    {8, {kWhiteBalanceE1}, {kWhiteBalanceF0}},
    {9,
     {kWhiteBalanceE1, kWhiteBalanceE2, kWhiteBalanceE3, kWhiteBalanceE4},
     {kWhiteBalanceF1, kWhiteBalanceF2, kWhiteBalanceF3, kWhiteBalanceF4}},
    {10, {kWhiteBalanceG1, kWhiteBalanceG2, kWhiteBalanceG3, kWhiteBalanceG4}, {}},
    {11, {kWhiteBalanceH1, kWhiteBalanceH1}, {}},
}};

} // namespace

const char* embeddedWhiteBalanceText(unsigned cameraTypeId, int configuration, bool withTbcc)
{
    if (configuration < 0 || configuration >= 4) {
        return nullptr;
    }
    for (const CameraTexts& texts : kCameraTexts) {
        if (texts.cameraTypeId == cameraTypeId) {
            return (withTbcc ? texts.withTbcc : texts.withoutTbcc)[static_cast<size_t>(configuration)];
        }
    }
    return nullptr;
}

} // namespace camera_image_core
