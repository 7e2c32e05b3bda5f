/*
 * Answers queries against a loaded QUORCORE dataset: the profile list, dithering noise and line
 * offsets, sparse log LUTs, rate-control settings for the two encoders, and the HF prediction
 * kernels used in reconstruction. QuorcoreHandler keeps a pointer to the dataset, the chosen
 * profile id and ratio pair, and the recording size. Every query starts with requireDataset, which
 * throws when the pointer is null. Queries that depend on the profile look it up again through
 * selectedProfile on each call, so they follow the most recent successful setProfile. The encoder
 * settings also need a non-zero size from setRecordingSize and the ratio 2/1.
 */
#include "quorcore/cicQuorcore.h"

#include "error/cicExceptions.h"
#include "quorcore/cicQuorcoreRateControl.h"
#include "quorcore/cicQuorcoreRatioText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace camera_image_core {

namespace {

// The default HF prediction, constant so that loading the library builds nothing.
constexpr double kDefaultHyperplaneTightness = 0.011578422971069813;
using DefaultKernel = std::array<double, 5>;
constexpr DefaultKernel kDefaultGreenLowPass{0.18792878091335297, -0.11683892458677292, 0.7370110154151917,
                                             0.16036652028560638, 0.03153260052204132};
constexpr DefaultKernel kDefaultGreenHighPass{0.000729389488697052, -0.010423369705677032, 0.03843434154987335,
                                              -0.0413672998547554, 0.01262693852186203};
constexpr DefaultKernel kDefaultRedLowPass{0.1900010108947754, -0.10612460225820541, 0.7254711389541626,
                                           0.17011675238609314, 0.020535698160529137};
constexpr DefaultKernel kDefaultRedHighPass{0.0006890073418617249, -0.009639538824558258, 0.031247437000274658,
                                            -0.03338225185871124, 0.011085309088230133};
constexpr DefaultKernel kDefaultBlueLowPass{0.18448731303215027, -0.07247316092252731, 0.7238554358482361,
                                            0.15686888992786407, 0.00726152490824461};
constexpr DefaultKernel kDefaultBlueHighPass{0.001147538423538208, -0.010040633380413055, 0.031203418970108032,
                                             -0.034683868288993835, 0.012373536825180054};

// Copies the five constexpr taps into the vector form that the prediction record is built from.
std::vector<double> kernelOf(const DefaultKernel& kernel)
{
    return {kernel.begin(), kernel.end()};
}

} // namespace

// Builds the record at call time from the constexpr tables. The braced list relies on the record's
// member order: tightness, then green, red and blue, low pass before high pass. Red kernels are
// present for both passes, so the green fallback in getReconstructionHfPrediction never applies to
// this record.
QuorcoreHfPredictionRecord defaultQuorcoreHfPrediction()
{
    return {kDefaultHyperplaneTightness,   kernelOf(kDefaultGreenLowPass), kernelOf(kDefaultGreenHighPass),
            kernelOf(kDefaultRedLowPass),  kernelOf(kDefaultRedHighPass),  kernelOf(kDefaultBlueLowPass),
            kernelOf(kDefaultBlueHighPass)};
}

namespace {

// Used by findRatio. kRatioSuffix completes the profile message in selectedProfile, which supplies
// its own leading words.
constexpr const char* kNoRatioPrefix =
    "No QUORCORE data exists in the loaded dataset for the ratio ratio_full_resolution / ratio_low_resolution: ";
constexpr const char* kRatioSuffix = " exists in the loaded dataset for the ratio ratio_full_resolution / "
                                     "ratio_low_resolution: ";

// Looks the ratio up by the (full, low) pair in the dataset's map and throws DataMissing with the
// ratio text when the pair is absent, so callers always get a valid record.
const QuorcoreRatioRecord& findRatio(const QuorcoreDatasetRecord& dataset, uint8_t ratioFull, uint8_t ratioLow)
{
    const auto ratio = dataset.ratios.find({ratioFull, ratioLow});
    if (ratio == dataset.ratios.end()) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, kNoRatioPrefix + quorcoreRatioText(ratioFull, ratioLow));
    }
    return ratio->second;
}

// Linear search that returns the first profile with the id, so a duplicate id resolves to the
// earlier entry. Returning nullptr instead of throwing lets each caller build its own message.
const QuorcoreProfileRecord* findProfile(const QuorcoreRatioRecord& ratio, uint8_t profileId)
{
    const auto profile = std::find_if(ratio.profiles.begin(), ratio.profiles.end(),
                                      [profileId](const QuorcoreProfileRecord& p) { return p.id == profileId; });
    return profile == ratio.profiles.end() ? nullptr : &*profile;
}

// One dithering value: clipped to [-clip, clip] unless clip is 0, divided by 2^shift and rounded
// half away from zero. A value that no 32-bit integer holds (a scale factor of 0, for example)
// is refused rather than converted.
int32_t ditherValue(double value, uint32_t clip, uint32_t shift)
{
    if (clip != 0) {
        value = std::clamp(value, -static_cast<double>(clip), static_cast<double>(clip));
    }
    const double rounded = std::round(std::ldexp(value, -static_cast<int>(shift)));
    // The test is a negated comparison so that NaN, which fails every comparison, is refused along
    // with infinities and magnitudes above INT32_MAX. Example: value 100, clip 64, shift 2 clamps
    // to 64 and gives 16; value -10, shift 2 gives -2.5, which rounds to -3.
    if (!(std::fabs(rounded) <= std::numeric_limits<int32_t>::max())) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Dithering noise value out of range.");
    }
    return static_cast<int32_t>(rounded);
}

// The noise vector with the given dithering, one rounded value per colour.
std::vector<ColorPoint<int32_t>> ditheredNoise(const QuorcoreDatasetRecord& dataset, double strength, double saturation)
{
    // Strength is divided by the dataset's scale factor once, and each colour of each entry is
    // multiplied by the result.
    const double scale = strength / dataset.scaleFactor;
    // Only the low 16 bits of the clipping point are used, and a result of 0 turns clipping off in
    // ditherValue.
    const uint32_t clip = dataset.clippingPoint & 0xFFFFu;
    // Reducing the shift modulo 32 keeps the shift used in ditherValue and cancellingValue below
    // 32 bits.
    const uint32_t shift = dataset.noiseVectorBitShift % 32;
    std::vector<ColorPoint<int32_t>> values;
    values.reserve(dataset.noiseVector.size());
    for (const NoiseVectorEntry& entry : dataset.noiseVector) {
        const double green = entry.green * scale;
        // Saturation blends red and blue towards the scaled green. Example: green 10, red 20,
        // scale 1, saturation 0.5 gives red 20*0.5 + 0.5*10 = 15; saturation 0 makes all three
        // colours equal to green.
        const double red = entry.red * scale * saturation + (1.0 - saturation) * green;
        const double blue = entry.blue * scale * saturation + (1.0 - saturation) * green;
        values.push_back(
            {ditherValue(red, clip, shift), ditherValue(green, clip, shift), ditherValue(blue, clip, shift)});
    }
    return values;
}

// Keeps the low 16 bits of the rounded value, multiplies by 2^shift in 64 bits (the same power
// ditherValue divided by), negates, and narrows to int16. Example: value 3, shift 2 gives -12.
int16_t cancellingValue(int32_t value, uint32_t shift)
{
    return static_cast<int16_t>(-(int64_t{static_cast<int16_t>(value)} * (int64_t{1} << shift)));
}

std::vector<float> toFloat(const std::vector<double>& values)
{
    return std::vector<float>(values.begin(), values.end());
}

} // namespace

// A null dataset is accepted here; every later query then throws through requireDataset.
QuorcoreHandler::QuorcoreHandler(const QuorcoreDatasetRecord* dataset)
    : m_dataset(dataset)
{
}

// Nothing is checked here. getEncoderSetting rejects a zero width or height when it is called.
void QuorcoreHandler::setRecordingSize(uint32_t width, uint32_t height)
{
    m_recordingWidth = width;
    m_recordingHeight = height;
}

const QuorcoreDatasetRecord& QuorcoreHandler::requireDataset() const
{
    if (!m_dataset) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, kQuorcoreNoDatasetMessage);
    }
    return *m_dataset;
}

// Looks up the ratio first and then the profile, so a missing ratio is reported with findRatio's
// message before any profile message.
const QuorcoreProfileRecord& QuorcoreHandler::selectedProfile() const
{
    const QuorcoreRatioRecord& ratio = findRatio(requireDataset(), m_ratioFull, m_ratioLow);
    const QuorcoreProfileRecord* profile = findProfile(ratio, m_profileId);
    if (!profile) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION,
                        "No QUORCORE profile " + std::to_string(m_profileId) + kRatioSuffix +
                            quorcoreRatioText(m_ratioFull, m_ratioLow));
    }
    return *profile;
}

// out must have room for kMaxProfiles entries. Profiles are listed ratio by ratio in the map's key
// order, each tagged with its ratio pair.
void QuorcoreHandler::getProfileList(QuorcoreProfileBasicInfo* out, uint8_t& count) const
{
    const QuorcoreDatasetRecord& dataset = requireDataset();
    uint8_t written = 0;
    for (const auto& [key, ratio] : dataset.ratios) {
        for (const QuorcoreProfileRecord& profile : ratio.profiles) {
            // The check comes before the write, so out is never written past kMaxProfiles. If it
            // throws, out keeps the entries already written and count is left unchanged.
            if (written == kMaxProfiles) {
                throw CicSignal(ErrorCodeTableOverflow, CIC_LOCATION, "More than QUORCORE_MAX_NUM_OF_PROFILES loaded!");
            }
            out[written++] = {profile.id, key.first, key.second, profile.name};
        }
    }
    count = written;
}

// The selection is validated before any member changes, so a failed call leaves the previous
// profile and ratio in place.
void QuorcoreHandler::setProfile(uint8_t profileId, uint8_t ratioFull, uint8_t ratioLow)
{
    const QuorcoreRatioRecord& ratio = findRatio(requireDataset(), ratioFull, ratioLow);
    if (!findProfile(ratio, profileId)) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION,
                        "The given Profile ID " + std::to_string(profileId) +
                            " does not exist in the loaded dataset for the ratio ratio_full_resolution / "
                            "ratio_low_resolution: " +
                            quorcoreRatioText(ratioFull, ratioLow));
    }
    m_profileId = profileId;
    m_ratioFull = ratioFull;
    m_ratioLow = ratioLow;
}

// Plain copies of the dataset's two vectors with no size check.
void QuorcoreHandler::getDitheringLineOffsets(std::vector<uint16_t>& offsets, std::vector<uint16_t>& indexLookup) const
{
    const QuorcoreDatasetRecord& dataset = requireDataset();
    offsets = dataset.lineOffsetVector;
    indexLookup = dataset.lineOffsetIndexLookup;
}

void QuorcoreHandler::getDitheringInformation(float& strength, float& saturation) const
{
    const QuorcoreProfileRecord& profile = selectedProfile();
    strength = static_cast<float>(profile.ditheringStrength);
    saturation = static_cast<float>(profile.ditheringSaturation);
}

// The size check comes before the profile lookup, so a wrong-sized vector is reported even when no
// valid profile is selected.
void QuorcoreHandler::getDitheringNoiseVector(ColorPoint<int8_t> (&out)[kNoiseVectorSize]) const
{
    const QuorcoreDatasetRecord& dataset = requireDataset();
    if (dataset.noiseVector.size() != kNoiseVectorSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "Dithering noise vector in dataset different than expected size: " +
                            std::to_string(dataset.noiseVector.size()) + " != " + std::to_string(kNoiseVectorSize));
    }
    const QuorcoreProfileRecord& profile = selectedProfile();
    const std::vector<ColorPoint<int32_t>> values =
        ditheredNoise(dataset, profile.ditheringStrength, profile.ditheringSaturation);
    for (size_t i = 0; i < kNoiseVectorSize; ++i) {
        // Each rounded 32-bit value is narrowed to int8_t per colour.
        out[i] = {static_cast<int8_t>(values[i].red), static_cast<int8_t>(values[i].green),
                  static_cast<int8_t>(values[i].blue)};
    }
}

// Uses the caller's strength and saturation rather than the profile's, so no selected profile is
// needed. out takes the dataset vector's length, whatever that length is.
void QuorcoreHandler::getInverseDitheringNoiseVector(float strength, float saturation,
                                                     std::vector<ColorPoint<int16_t>>& out) const
{
    const QuorcoreDatasetRecord& dataset = requireDataset();
    const uint32_t shift = dataset.noiseVectorBitShift % 32;
    const std::vector<ColorPoint<int32_t>> values = ditheredNoise(dataset, strength, saturation);
    out.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        out[i] = {cancellingValue(values[i].red, shift), cancellingValue(values[i].green, shift),
                  cancellingValue(values[i].blue, shift)};
    }
}

void QuorcoreHandler::getLogSparseLut(bool encoding, SparseLutMode mode, int32_t (&base)[kSparseLutSize],
                                      int32_t (&delta)[kSparseLutSize]) const
{
    const QuorcoreDatasetRecord& dataset = requireDataset();
    const std::vector<int32_t>& table =
        encoding ? dataset.encodingSparseLutBaseValues : dataset.decodingSparseLutBaseValues;
    // The size is checked before the mode, so a wrong-sized table is reported first.
    if (table.size() != kSparseLutSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "Base values in dataset different than expected size: " + std::to_string(table.size()) +
                            " != " + std::to_string(kSparseLutSize));
    }
    if (mode != SparseLutModeDifference && mode != SparseLutModeHalfDifference) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unsupported interpolation method for sparse lut");
    }
    // Half-difference mode halves each step by an arithmetic right shift.
    const int shift = mode == SparseLutModeHalfDifference ? 1 : 0;
    for (size_t i = 0; i + 1 < kSparseLutSize; ++i) {
        base[i] = table[i];
        // The difference is taken in 64 bits so two extreme int32 entries cannot overflow.
        // Example: table 10, 14, 13 gives deltas 4, -1 in difference mode and 2, -1 in
        // half-difference mode, because -1 >> 1 stays -1.
        delta[i] = static_cast<int32_t>((int64_t{table[i + 1]} - table[i]) >> shift);
    }
    base[kSparseLutSize - 1] = table[kSparseLutSize - 1];
    // The last entry has no successor, so its delta is 0.
    delta[kSparseLutSize - 1] = 0;
}

void QuorcoreHandler::getJpegXsEncoderSetting(RateControlSetting& out) const
{
    getEncoderSetting(Encoder::CoreImage, out);
}

void QuorcoreHandler::getHfEncoderSetting(RateControlSetting& out) const
{
    getEncoderSetting(Encoder::DetailData, out);
}

void QuorcoreHandler::getEncoderSetting(Encoder encoder, RateControlSetting& out) const
{
    // The checks run in a fixed order: size, then dataset, then ratio, then profile. A zero size
    // is therefore reported even without a dataset.
    if (m_recordingHeight == 0 || m_recordingWidth == 0) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Invalid size set in recording height or width.");
    }
    requireDataset();
    if (m_ratioFull != 2 || m_ratioLow != 1) {
        throw CicSignal(ErrorCodeNotImplemented, CIC_LOCATION,
                        "Calculation for sizes of non-dyadic cases is not yet implemented");
    }
    const QuorcoreProfileRecord& profile = selectedProfile();
    // A factor of zero or below, or NaN (which fails the comparison), takes the encoder's built-in
    // fallback.
    const auto orDefault = [](double factor, double fallback) { return factor > 0.0 ? factor : fallback; };

    const bool core = encoder == Encoder::CoreImage;
    const EncoderGeometry geometry =
        core ? coreImageGeometry(m_recordingWidth, m_recordingHeight, m_ratioFull, m_ratioLow)
             : detailDataGeometry(m_recordingWidth, m_recordingHeight, m_ratioFull, m_ratioLow);
    const BudgetConstants constants = core ? BudgetConstants{136, 16, 30} : BudgetConstants{72, 0, 3};
    const BudgetFactors factors = core ? BudgetFactors{orDefault(profile.coreImageFirstPrecinctFactor, 1.12),
                                                       orDefault(profile.coreImageFirstPrecinctInSliceFactor, 1.06),
                                                       orDefault(profile.coreImageMaximumCarryoverFactor, 0.5)}
                                       : BudgetFactors{orDefault(profile.detailDataFirstPrecinctFactor, 1.02),
                                                       orDefault(profile.detailDataFirstPrecinctInSliceFactor, 1.0),
                                                       orDefault(profile.detailDataMaximumCarryoverFactor, 0.5)};
    // splitBudget fills out from the encoder's geometry, its own bitrate, constants and factors
    // before the weights are added.
    splitBudget(geometry, core ? profile.bitrateCoreImage : profile.bitrateDetailData, constants, factors, out);

    const std::vector<GainAndPriorityEntry>& weights =
        core ? profile.coreImageWeightTable : profile.detailDataWeightTable;
    // The check comes before any weight is written, so out.weights is never overrun. A throw
    // leaves out with splitBudget's values.
    if (weights.size() > RateControlSetting::kMaxWeights) {
        throw CicSignal(ErrorCodeTableOverflow, CIC_LOCATION,
                        "More than Profile::MAX_GAIN_AND_PRIORITY_ENTRIES loaded!");
    }
    for (size_t i = 0; i < weights.size(); ++i) {
        // Gain and priority are each narrowed to uint8_t.
        out.weights[i][0] = static_cast<uint8_t>(weights[i].gain);
        out.weights[i][1] = static_cast<uint8_t>(weights[i].priority);
    }
    out.weightCount = static_cast<uint32_t>(weights.size());
}

// Independent of the selected profile; the ratio is taken from the arguments and looked up
// directly in the map.
void QuorcoreHandler::getReconstructionHfPrediction(uint8_t ratioFull, uint8_t ratioLow,
                                                    QuorcoreHfPrediction<float>& out) const
{
    const QuorcoreDatasetRecord& dataset = requireDataset();
    const auto ratio = dataset.ratios.find({ratioFull, ratioLow});
    if (ratio == dataset.ratios.end()) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION,
                        "No known QUORCORE HF prediction reconstruction kernel exists for the ratio "
                        "ratio_full_resolution / ratio_low_resolution: " +
                            quorcoreRatioText(ratioFull, ratioLow));
    }
    const QuorcoreHfPredictionRecord& prediction = ratio->second.hfPrediction;
    out.hyperplaneTightness = static_cast<float>(prediction.hyperplaneTightness);
    out.greenLowPass = toFloat(prediction.greenLowPass);
    out.greenHighPass = toFloat(prediction.greenHighPass);
    // Without red kernels of a pass, red and blue use the green kernel of that pass.
    const bool ownLowPass = !prediction.redLowPass.empty();
    out.redLowPass = ownLowPass ? toFloat(prediction.redLowPass) : out.greenLowPass;
    out.blueLowPass = ownLowPass ? toFloat(prediction.blueLowPass) : out.greenLowPass;
    const bool ownHighPass = !prediction.redHighPass.empty();
    out.redHighPass = ownHighPass ? toFloat(prediction.redHighPass) : out.greenHighPass;
    out.blueHighPass = ownHighPass ? toFloat(prediction.blueHighPass) : out.greenHighPass;
}

} // namespace camera_image_core
