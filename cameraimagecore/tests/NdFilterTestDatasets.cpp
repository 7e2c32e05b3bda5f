/*
 * Builds two test inputs for the ND-filter tests: a serialized ND-filter correction dataset
 * wrapped by makeContainer, and a unit calibration holding one white-balance table of two rows.
 */
#include "NdFilterTestDatasets.h"

#include "DatasetTestContainers.h"
#include "protos/nd_filter_unitcalibration.pb.h"

namespace TestSupport {

std::vector<uint8_t> makeNdFilterCorrection(const std::vector<double>& values, uint32_t rows)
{
    datasets_protobuf::NdFilterUnitcalibration message;
    message.set_strength(0.25);
    cic_protobuf::Array2dOfReal* table = message.mutable_relative_correction_table();
    table->set_rows(rows);
    // The table always has four columns, so the caller must pass rows × 4 values; the loop below
    // appends whatever values it is given.
    table->set_columns(4);
    for (double value : values) {
        table->add_values(value);
    }
    return makeContainer(48, 16, message);
}

camera_image_core::CameraUnitCalibrationRecord ndFilterTestUnitCalibration()
{
    camera_image_core::CameraUnitCalibrationRecord record;
    record.whiteBalanceTables = {{{2000, 0.5, 3.0, 2.0}, {5600, 2.0, 1.5, 1.0}}};
    return record;
}

} // namespace TestSupport
