#pragma once

#include <cstdint>
#include <vector>

namespace TestSupport {

// The fields of a display calibration blob that the tests vary; the levels carry recognisable
// values: level i has luminance 100 * (i + 1), matrix entry k equal to i + k / 8, and point p the
// inputs 200 p + i, 200 p + i + 1, 200 p + i + 2 with outputs 12 p, 12 p + 1, 12 p + 2.
struct CalibrationBlobFields {
    uint16_t sizeField = 927;
    uint16_t version = 10;
    uint16_t id = 0x1234;
    uint8_t levelCount = 4;
};

// A 927-byte display calibration blob of the fields with its CRC.
std::vector<uint8_t> makeCalibrationBlob(const CalibrationBlobFields& fields);

} // namespace TestSupport
