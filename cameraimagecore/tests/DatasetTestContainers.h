#pragma once

#include "protos/filterbanks_dataset.pb.h"
#include "protos/quorcore_dataset.pb.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace TestSupport {

// A dataset container of the payload: magic "QIPD", version, payload size, CRC-32 of the payload,
// type, subtype, flags and zero reserved bytes.
std::vector<uint8_t> makeContainer(uint16_t type, uint16_t subtype, const std::string& payload, uint32_t flags = 1,
                                   uint32_t version = 1);
// The same with the message serialised as payload.
std::vector<uint8_t> makeContainer(uint16_t type, uint16_t subtype, const google::protobuf::MessageLite& message,
                                   uint32_t flags = 1);

std::vector<uint8_t> bytesOf(std::span<const uint8_t> bytes);

// The payload of a container (the bytes after its header).
std::string payloadOf(std::span<const uint8_t> container);

// A bank of filters x taps with frequencies 0.1, 0.2, ... and sharpness values 0, 1, 2, ...
datasets_protobuf::Filterbank makeBankMessage(const std::string& id, int effect, int channel, uint32_t filters,
                                              uint32_t taps);

// A 2-D array of rows x columns with values 1, 2, 3, ...
cic_protobuf::Array2dOfReal makeRealArray(uint32_t rows, uint32_t columns);

// A small valid QUORCORE dataset: 6 noise entries (i, -i, 2i) at scale 0.5, clipping point 7;
// one ratio 2/1 ("two to one") with 3-row by 5-tap kernel arrays in both kernel sets, an HF
// prediction of 5 taps and one profile (id 1, "fine"); a coding curve of 4 points per channel.
datasets_protobuf::QuorcoreDataset makeQuorcoreMessage();

} // namespace TestSupport
