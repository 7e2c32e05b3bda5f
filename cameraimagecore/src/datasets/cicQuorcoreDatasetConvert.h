#pragma once

#include "datasets/cicDatasetRecords.h"
#include "protos/quorcore_dataset.pb.h"

namespace camera_image_core {

// Checks and converts the decomposition or reconstruction kernels of one ratio. The size of a
// kernel set is its row count: green low and high pass must not be empty, and red and blue, when
// both are present, must have green's size. A kernel array whose rows x columns differ from its
// value count is refused as malformed. Throws CicSignal 6.
void convertDrwKernelSet(const datasets_protobuf::DrwKernelSet& set, DrwKernelSetRecord& out);

// Checks and converts the HF prediction of one ratio, or fills the module's default prediction
// when the ratio has none. Throws CicSignal 6.
void convertHfPrediction(bool present, const datasets_protobuf::HfPrediction& prediction,
                         QuorcoreHfPredictionRecord& out);

} // namespace camera_image_core
