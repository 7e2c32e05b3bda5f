/*
 * Turns a parsed QUORCORE dataset message into the library's records, checking shapes and sizes as
 * it goes. parseQuorcoreDataset parses the payload and converts the preamble and the dithering
 * noise. It then converts each ratio's kernels, HF prediction and profiles, and last the coding
 * curve, all into a local record. The helpers throw CicSignal on the first inconsistency. Only
 * when every step has succeeded is the record moved into m_quorcore, so a failed load leaves the
 * previous one in use.
 */
#include "datasets/cicQuorcoreDatasetConvert.h"

#include "datasets/cicDatasetHandler.h"
#include "datasets/cicDatasetMessages.h"
#include "error/cicExceptions.h"
#include "quorcore/cicQuorcore.h"

#include <algorithm>

namespace camera_image_core {

using namespace dataset_messages;

namespace {

// Each noise vector row holds three signed values. Any other column count is refused as
// unsupported content rather than as malformed.
constexpr uint64_t kNoiseVectorColumns = 3;

// Shared exit for structurally broken data: always code 6 with the same message, at the caller's
// location.
[[noreturn]] void refuseMalformed(const char* location)
{
    throw CicSignal(ErrorCodeDataMissing, location, "Malformed QUORCORE Dataset!");
}

// Whether every value of the curve is finite and its integer part fits an unsigned 32-bit
// integer: the maximum signal value is read from the curve as such.
bool holdsUnsignedValues(const google::protobuf::RepeatedField<double>& curve)
{
    // The bounds exclude NaN and infinities, since comparisons with them are false. Example:
    // 4294967295.9 and -0.5 pass, with integer parts 4294967295 and 0; -1.0 and 4294967296.0 fail.
    constexpr double kLimit = 4294967296.0; // 2^32
    return std::all_of(curve.begin(), curve.end(), [](double value) { return value > -1.0 && value < kLimit; });
}

KernelRows convertKernels(const cic_protobuf::Array2dOfReal& kernels)
{
    // Refuses the array when its declared shape does not hold, before it is split into rows.
    if (!hasConsistentShape(kernels)) {
        refuseMalformed(CIC_LOCATION);
    }
    return tableRows(kernels);
}

// Red and blue may be absent; when both are present they must have green's size.
bool matchesGreen(uint64_t green, uint64_t red, uint64_t blue)
{
    // Passes as soon as either red or blue is empty; otherwise both must equal green. Example:
    // green 5 with red 5 and blue 0 passes; green 5 with red 5 and blue 4 fails.
    return red == 0 || blue == 0 || (red == green && blue == green);
}

std::vector<GainAndPriorityEntry>
convertWeightTable(const google::protobuf::RepeatedPtrField<datasets_protobuf::GainAndPriority>& table)
{
    std::vector<GainAndPriorityEntry> entries;
    // Entries keep the message's order and pair each gain with its priority.
    entries.reserve(static_cast<size_t>(table.size()));
    for (const datasets_protobuf::GainAndPriority& entry : table) {
        entries.push_back({entry.gain(), entry.priority()});
    }
    return entries;
}

QuorcoreProfileRecord convertProfile(const datasets_protobuf::QuorcoreProfile& profile)
{
    // A field-by-field copy with no checks; each weight table is converted separately.
    QuorcoreProfileRecord record;
    record.id = profile.id();
    record.name = profile.name();
    record.note = profile.note();
    record.bitrateCoreImage = profile.bitrate_core_image();
    record.ditheringStrength = profile.dithering_strength();
    record.ditheringSaturation = profile.dithering_saturation();
    record.coreImageWeightTable = convertWeightTable(profile.core_image_weight_table());
    record.coreImageMinimumQuantization = profile.core_image_minimum_quantization();
    record.coreImageFirstPrecinctFactor = profile.core_image_first_precinct_factor();
    record.coreImageFirstPrecinctInSliceFactor = profile.core_image_first_precinct_in_slice_factor();
    record.coreImageMaximumCarryoverFactor = profile.core_image_maximum_carryover_factor();
    record.bitrateDetailData = profile.bitrate_detail_data();
    record.detailDataWeightTable = convertWeightTable(profile.detail_data_weight_table());
    record.detailDataMinimumQuantization = profile.detail_data_minimum_quantization();
    record.detailDataFirstPrecinctFactor = profile.detail_data_first_precinct_factor();
    record.detailDataFirstPrecinctInSliceFactor = profile.detail_data_first_precinct_in_slice_factor();
    record.detailDataMaximumCarryoverFactor = profile.detail_data_maximum_carryover_factor();
    return record;
}

void convertDithering(const datasets_protobuf::DitheringNoiseVector& dithering, QuorcoreDatasetRecord& record)
{
    record.scaleFactor = dithering.scale_factor();
    const cic_protobuf::Array2dOfSint32& noise = dithering.noise_vector();
    // The column count is checked first, so that a wrong layout gets its own unsupported-content
    // code ahead of the size check.
    if (noise.columns() != kNoiseVectorColumns) {
        throw CicSignal(ErrorCodeUnsupportedDatasetContent, CIC_LOCATION, "Noise entry of wrong dimensions!");
    }
    // Refused as malformed unless the rows and three columns agree with the number of values. This
    // is checked before the loop indexes them.
    if (!holdsRowsTimesColumns(noise.rows(), kNoiseVectorColumns, static_cast<uint64_t>(noise.values_size()))) {
        refuseMalformed(CIC_LOCATION);
    }
    record.noiseVector.resize(noise.rows());
    for (size_t row = 0; row < record.noiseVector.size(); ++row) {
        // Values are stored row after row. Row 2 starts at base 6 and takes values 6, 7 and 8.
        const int base = static_cast<int>(row * kNoiseVectorColumns);
        record.noiseVector[row] = {noise.values(base), noise.values(base + 1), noise.values(base + 2)};
    }
    // A zero clipping point leaves the record's existing value in place instead of overwriting it.
    if (dithering.clipping_point() != 0) {
        record.clippingPoint = dithering.clipping_point();
    }
    record.noiseVectorBitShift = dithering.noise_vector_bit_shift();
    // Each offset and each index is narrowed to 16 bits, keeping only the low 16 bits of a larger
    // value.
    for (const uint32_t offset : dithering.line_offset_vector()) {
        record.lineOffsetVector.push_back(static_cast<uint16_t>(offset));
    }
    for (const uint32_t index : dithering.line_offset_index_lookup()) {
        record.lineOffsetIndexLookup.push_back(static_cast<uint16_t>(index));
    }
}

void convertCodingCurve(const datasets_protobuf::LogCodingCurve& curve, QuorcoreDatasetRecord& record)
{
    record.whitebalanceClipMinRed = curve.whitebalance_clip_min_red();
    record.whitebalanceClipMaxRed = curve.whitebalance_clip_max_red();
    record.whitebalanceClipMinBlue = curve.whitebalance_clip_min_blue();
    record.whitebalanceClipMaxBlue = curve.whitebalance_clip_max_blue();
    const int green = curve.green_decoding_curve_size();
    // The green curve is the reference size, so it alone must not be empty.
    if (green == 0) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Green decoding curve is of 0 size!");
    }
    if (!matchesGreen(green, curve.red_decoding_curve_size(), curve.blue_decoding_curve_size())) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "The three decoding curves are not of the same size!");
    }
    // All three curves are checked before any is copied into the record. An absent curve passes
    // trivially.
    for (const auto* values :
         {&curve.red_decoding_curve(), &curve.green_decoding_curve(), &curve.blue_decoding_curve()}) {
        if (!holdsUnsignedValues(*values)) {
            refuseMalformed(CIC_LOCATION);
        }
    }
    record.greenDecodingCurve.assign(curve.green_decoding_curve().begin(), curve.green_decoding_curve().end());
    // Red and blue are copied only as a pair. When either is empty, both stay as the record had
    // them.
    if (curve.red_decoding_curve_size() > 0 && curve.blue_decoding_curve_size() > 0) {
        record.redDecodingCurve.assign(curve.red_decoding_curve().begin(), curve.red_decoding_curve().end());
        record.blueDecodingCurve.assign(curve.blue_decoding_curve().begin(), curve.blue_decoding_curve().end());
    }
    record.linearDataOffset = curve.linear_data_offset();
    record.encodingSparseLutBaseValues.assign(curve.encoding_sparse_lut_base_values().begin(),
                                              curve.encoding_sparse_lut_base_values().end());
    record.decodingSparseLutBaseValues.assign(curve.decoding_sparse_lut_base_values().begin(),
                                              curve.decoding_sparse_lut_base_values().end());
}

} // namespace

void convertDrwKernelSet(const datasets_protobuf::DrwKernelSet& set, DrwKernelSetRecord& out)
{
    // Both green sets are tested for emptiness up front, since they are the reference sizes for
    // the red and blue comparisons.
    if (set.green_low_pass().rows() == 0) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Green low pass kernel set is of 0 size!");
    }
    if (set.green_high_pass().rows() == 0) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Green high pass kernel set is of 0 size!");
    }
    // Fields of out are filled one by one, so a later throw leaves out partly written.
    // parseQuorcoreDataset then discards that ratio.
    out.greenLowPass = convertKernels(set.green_low_pass());
    out.greenLowPassFirstFilteringPosition = set.green_low_pass_first_filtering_position();
    // Example: a green low pass of 4 rows with red 4 and blue 3 throws. Red 0 with any blue
    // passes.
    if (!matchesGreen(set.green_low_pass().rows(), set.red_low_pass().rows(), set.blue_low_pass().rows())) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "The three low pass kernel sets are not of the same size!");
    }
    out.redLowPass = convertKernels(set.red_low_pass());
    out.redLowPassFirstFilteringPosition = set.red_low_pass_first_filtering_position();
    out.blueLowPass = convertKernels(set.blue_low_pass());
    out.blueLowPassFirstFilteringPosition = set.blue_low_pass_first_filtering_position();
    out.greenHighPass = convertKernels(set.green_high_pass());
    out.greenHighPassFirstFilteringPosition = set.green_high_pass_first_filtering_position();
    if (!matchesGreen(set.green_high_pass().rows(), set.red_high_pass().rows(), set.blue_high_pass().rows())) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION,
                        "The three high pass kernel sets are not of the same size!");
    }
    out.redHighPass = convertKernels(set.red_high_pass());
    out.redHighPassFirstFilteringPosition = set.red_high_pass_first_filtering_position();
    out.blueHighPass = convertKernels(set.blue_high_pass());
    out.blueHighPassFirstFilteringPosition = set.blue_high_pass_first_filtering_position();
}

void convertHfPrediction(bool present, const datasets_protobuf::HfPrediction& prediction,
                         QuorcoreHfPredictionRecord& out)
{
    // A ratio without HF prediction gets the module's defaults rather than empty kernels.
    if (!present) {
        out = defaultQuorcoreHfPrediction();
        return;
    }
    if (prediction.green_low_pass_kernel_size() == 0) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "HF prdiction green low pass kernel is of 0 size!");
    }
    if (prediction.green_high_pass_kernel_size() == 0) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "HF prdiction green high pass kernel is of 0 size!");
    }
    // All checks run before anything is copied, so a throw leaves out untouched.
    if (!matchesGreen(prediction.green_low_pass_kernel_size(), prediction.red_low_pass_kernel_size(),
                      prediction.blue_low_pass_kernel_size())) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION,
                        "The three HF prediction low pass kernels are not of the same size!");
    }
    if (!matchesGreen(prediction.green_high_pass_kernel_size(), prediction.red_high_pass_kernel_size(),
                      prediction.blue_high_pass_kernel_size())) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION,
                        "The three HF prediction high pass kernels are not of the same size!");
    }
    auto copy = [](const google::protobuf::RepeatedField<double>& kernel) {
        return std::vector<double>(kernel.begin(), kernel.end());
    };
    out.greenLowPass = copy(prediction.green_low_pass_kernel());
    out.greenHighPass = copy(prediction.green_high_pass_kernel());
    out.redLowPass = copy(prediction.red_low_pass_kernel());
    out.redHighPass = copy(prediction.red_high_pass_kernel());
    out.blueLowPass = copy(prediction.blue_low_pass_kernel());
    out.blueHighPass = copy(prediction.blue_high_pass_kernel());
    out.hyperplaneTightness = prediction.hyperplane_tightness();
}

void DatasetHandler::parseQuorcoreDataset(const uint8_t* payload, size_t size)
{
    datasets_protobuf::QuorcoreDataset message;
    // A payload that protobuf cannot parse is reported as missing data, before any conversion
    // starts.
    if (!parsePayload(message, payload, size)) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Failed to parse QUORCORE Dataset!");
    }
    // Converted aside and moved into place only when complete, so that a failure leaves the
    // record that the QUORCORE handler reads as it was.
    QuorcoreDatasetRecord record;
    record.preamble = convertPreamble(message.preamble());
    convertDithering(message.dithering_noise_vector(), record);
    for (const datasets_protobuf::KernelsAndProfiles& entry : message.kernels_and_profiles()) {
        QuorcoreRatioRecord ratio;
        ratio.note = entry.note();
        convertDrwKernelSet(entry.decomposition_kernels(), ratio.decompositionKernels);
        convertDrwKernelSet(entry.reconstruction_kernels(), ratio.reconstructionKernels);
        convertHfPrediction(entry.has_hf_prediction(), entry.hf_prediction(), ratio.hfPrediction);
        for (const datasets_protobuf::QuorcoreProfile& profile : entry.profiles()) {
            ratio.profiles.push_back(convertProfile(profile));
        }
        // Both ratios are narrowed to 8 bits to form the key. A later entry with the same key
        // replaces the earlier one.
        const QuorcoreRatioKey key{static_cast<uint8_t>(entry.ratio_full_resolution()),
                                   static_cast<uint8_t>(entry.ratio_core_image())};
        record.ratios[key] = std::move(ratio);
    }
    // The coding curve is converted last, after all ratios, so a bad curve also discards the
    // converted ratios.
    convertCodingCurve(message.coding_curve(), record);
    m_quorcore = std::move(record);
}

} // namespace camera_image_core
