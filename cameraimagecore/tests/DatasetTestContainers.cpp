/*
 * Builds the inputs that the dataset tests load: byte containers of a header plus payload, and
 * protobuf messages with small, recognisable contents. makeContainer fills each header field
 * through the setters, serialises the header and appends the raw payload. The header's payload
 * size and CRC therefore describe the bytes that follow. The message overload only serialises the
 * message first. makeBankMessage and makeQuorcoreMessage reuse makeRealArray for each 2-D table.
 */
#include "DatasetTestContainers.h"

#include "datasets/cicDatasetHeader.h"
#include "encoding/cicCrc32.h"

namespace TestSupport {

using camera_image_core::DatasetHeader;

std::vector<uint8_t> makeContainer(uint16_t type, uint16_t subtype, const std::string& payload, uint32_t flags,
                                   uint32_t version)
{
    DatasetHeader header;
    header.setMagic(DatasetHeader::kMagic);
    header.setVersion(version);
    // The size is narrowed to 32 bits, so the stored size matches only for payloads below 4 GiB.
    header.setPayloadSize(static_cast<uint32_t>(payload.size()));
    header.setCrc(camera_image_core::crc32(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
    header.setType(type);
    header.setSubtype(subtype);
    header.setFlags(flags);
    std::vector<uint8_t> container = header.serialise();
    container.insert(container.end(), payload.begin(), payload.end());
    return container;
}

std::vector<uint8_t> makeContainer(uint16_t type, uint16_t subtype, const google::protobuf::MessageLite& message,
                                   uint32_t flags)
{
    // This overload passes no version, so its containers carry the default version 1.
    return makeContainer(type, subtype, message.SerializeAsString(), flags);
}

std::vector<uint8_t> bytesOf(std::span<const uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

std::string payloadOf(std::span<const uint8_t> container)
{
    // Expects a container of at least DatasetHeader::kSize bytes. Everything after the header is
    // taken as payload, without consulting the header's payload size.
    return {container.begin() + DatasetHeader::kSize, container.end()};
}

cic_protobuf::Array2dOfReal makeRealArray(uint32_t rows, uint32_t columns)
{
    cic_protobuf::Array2dOfReal array;
    array.set_rows(rows);
    array.set_columns(columns);
    // Values run 1, 2, ... in the order they are added; a 3 by 5 array holds 1 to 15.
    for (uint32_t i = 0; i < rows * columns; ++i) {
        array.add_values(i + 1.0);
    }
    return array;
}

datasets_protobuf::Filterbank makeBankMessage(const std::string& id, int effect, int channel, uint32_t filters,
                                              uint32_t taps)
{
    datasets_protobuf::Filterbank bank;
    bank.set_filterbank_id(id);
    // The ints are cast to the enum types unchecked, so callers can build banks with effect or
    // channel values the loader must refuse.
    bank.set_effect(static_cast<datasets_protobuf::Filterbank::FilterEffect>(effect));
    bank.set_color_space_channel(static_cast<datasets_protobuf::Filterbank::FilterColorSpaceChannel>(channel));
    bank.set_number_of_filters(filters);
    bank.set_number_of_taps(taps);
    for (uint32_t f = 0; f < filters; ++f) {
        // Frequencies step by 0.1 per filter: three filters give 0.1, 0.2, 0.3, up to
        // floating-point rounding.
        bank.add_optimized_frequencies(0.1 * (f + 1));
    }
    *bank.mutable_filterbank_sharpness_0() = makeRealArray(filters, taps);
    *bank.mutable_filterbank_sharpness_1() = makeRealArray(filters, taps);
    return bank;
}

namespace {

// Fills all six kernels of a set with the same 3 by 5 array. Only two first-filtering positions
// are set; the others keep their defaults.
void fillKernelSet(datasets_protobuf::DrwKernelSet& set)
{
    *set.mutable_green_low_pass() = makeRealArray(3, 5);
    *set.mutable_green_high_pass() = makeRealArray(3, 5);
    *set.mutable_red_low_pass() = makeRealArray(3, 5);
    *set.mutable_red_high_pass() = makeRealArray(3, 5);
    *set.mutable_blue_low_pass() = makeRealArray(3, 5);
    *set.mutable_blue_high_pass() = makeRealArray(3, 5);
    set.set_green_low_pass_first_filtering_position(-2.0);
    set.set_blue_high_pass_first_filtering_position(-1.5);
}

} // namespace

datasets_protobuf::QuorcoreDataset makeQuorcoreMessage()
{
    datasets_protobuf::QuorcoreDataset message;
    message.mutable_preamble()->set_name("QUORCORE");
    message.mutable_preamble()->add_sensor_id("pirl4");

    datasets_protobuf::DitheringNoiseVector& dithering = *message.mutable_dithering_noise_vector();
    dithering.set_scale_factor(0.5);
    dithering.mutable_noise_vector()->set_rows(6);
    dithering.mutable_noise_vector()->set_columns(3);
    // The 6 by 3 noise vector is filled row by row with i, -i, 2i, so row 2 is 2, -2, 4.
    for (int i = 0; i < 6; ++i) {
        dithering.mutable_noise_vector()->add_values(i);
        dithering.mutable_noise_vector()->add_values(-i);
        dithering.mutable_noise_vector()->add_values(2 * i);
    }
    dithering.set_clipping_point(7);
    dithering.add_line_offset_vector(3);
    dithering.add_line_offset_index_lookup(1);

    datasets_protobuf::KernelsAndProfiles& ratio = *message.add_kernels_and_profiles();
    ratio.set_note("two to one");
    ratio.set_ratio_full_resolution(2);
    ratio.set_ratio_core_image(1);
    fillKernelSet(*ratio.mutable_decomposition_kernels());
    fillKernelSet(*ratio.mutable_reconstruction_kernels());
    datasets_protobuf::HfPrediction& prediction = *ratio.mutable_hf_prediction();
    prediction.set_hyperplane_tightness(0.25);
    // Each of the six HF kernels gets 5 taps. The low-pass taps are all 0.2, summing to 1. The
    // high-pass taps are -0.2, -0.1, 0, 0.1, 0.2, summing to 0.
    for (int i = 0; i < 5; ++i) {
        prediction.add_green_low_pass_kernel(0.2);
        prediction.add_green_high_pass_kernel(0.1 * (i - 2));
        prediction.add_red_low_pass_kernel(0.2);
        prediction.add_red_high_pass_kernel(0.1 * (i - 2));
        prediction.add_blue_low_pass_kernel(0.2);
        prediction.add_blue_high_pass_kernel(0.1 * (i - 2));
    }
    datasets_protobuf::QuorcoreProfile& profile = *ratio.add_profiles();
    profile.set_id(1);
    profile.set_name("fine");
    profile.set_bitrate_core_image(2.0);
    profile.add_core_image_weight_table()->set_gain(3);

    datasets_protobuf::LogCodingCurve& curve = *message.mutable_coding_curve();
    // Four points per channel starting at 0: red steps by 0.3, green by 0.25, blue by 0.35.
    for (int i = 0; i < 4; ++i) {
        curve.add_red_decoding_curve(i * 0.3);
        curve.add_green_decoding_curve(i * 0.25);
        curve.add_blue_decoding_curve(i * 0.35);
    }
    curve.set_linear_data_offset(0.01);
    curve.add_encoding_sparse_lut_base_values(-5);
    curve.add_decoding_sparse_lut_base_values(5);
    return message;
}

} // namespace TestSupport
