#pragma once

#include "calibration/cicCalibrationRecords.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <vector>

// Readers of the calibration texts: the white-balance texts of the system calibration and the
// unit-calibration JSON. The entry points throw only std::bad_alloc, when memory runs short: every
// other failure is logged and returned as its ErrorCode.
namespace camera_image_core::CameraCalibration {

// The numbers of the data rows of a white-balance text, one vector per row.
using WhiteBalanceRows = std::vector<std::vector<double>>;

// Parses a zero-terminated white-balance text into record; 0 on success. On failure the record is
// left as it was.
int loadWhiteBalanceText(SystemCalibrationRecord& record, const char* text);
// Parses the white-balance text in the named file into record; 0 on success, the record left as
// it was on failure.
int loadWhiteBalanceTextFile(SystemCalibrationRecord& record, const char* path);

// Reads the header lines into record and the data rows into rows, up to the first empty line or
// the end of the stream. Throws CicSignal 999 on a bad date, a row count that differs from
// "Records:", or a row that is short or whose CCT is not a 32-bit integer.
void readWhiteBalanceText(std::istream& stream, SystemCalibrationRecord& record, WhiteBalanceRows& rows);
// Turns the rows checked by readWhiteBalanceText into the record's table (gains and slopes at
// single precision) and colour matrices.
void buildWhiteBalanceTables(SystemCalibrationRecord& record, const WhiteBalanceRows& rows);

// Parses length bytes of unit-calibration JSON into record; 0 on success. Unparsable text gives 6,
// as does a configuration key that is not an index below the number of tables or that repeats;
// a value of the wrong JSON type gives 999. On failure the record keeps what was filled.
int parseUnitCalibrationJson(CameraUnitCalibrationRecord& record, const uint8_t* data, size_t length);

} // namespace camera_image_core::CameraCalibration
