// Byte layout of the container files that carry DRU frames: field offsets and the fixed values the
// recognition checks. Shared by the parser, the writer of the uncoded copy and the tests' builders,
// so that every offset is named once.
#pragma once

#include <cstdint>
#include <string_view>

namespace dru {

// Image data format codes of the RAW container header and of the "DXQR" sub-header.
namespace FormatCode {
inline constexpr uint32_t kPacked12 = 1;
inline constexpr uint32_t kDruCoded = 6; // header only: the image data is a DRU frame
inline constexpr uint32_t kPacked12Le = 66;
inline constexpr uint32_t kPacked13Le = 68;
} // namespace FormatCode

// The 4096-byte header of the RAW container ("QUOR"/"HLVQ"), little-endian. The image data follows
// it; trailer sections 1 to 4 follow the image data.
namespace RawHeader {
inline constexpr uint64_t kMagic = 0;
inline constexpr uint64_t kByteOrderMark = 4, kHeaderSizeField = 8, kHeaderFormat = 12;
inline constexpr uint64_t kFormatCode = 28, kImageOffset = 68, kImageSize = 72;
inline constexpr uint64_t kSection1Presence = 236, kSection1Offset = 240, kSection1Size = 244;
inline constexpr uint64_t kNumber1 = 308, kNumber2 = 312, kPattern = 316;
inline constexpr uint64_t kSection2Presence = 320, kSection2Offset = 324, kSection2Size = 328;
inline constexpr uint64_t kVariant = 356;
inline constexpr uint64_t kSection3Flag = 2076, kSection3Offset = 2080, kSection3Size = 2084;
inline constexpr uint64_t kSection4Flag = 2088, kSection4Offset = 2092, kSection4Size = 2096;
inline constexpr uint64_t kSize = 4096;

inline constexpr std::string_view kByteOrderMarkBytes = "\x12\x34\x56\x78";
inline constexpr uint32_t kHeaderFormatValue = 3;
// A section size (and a section 1 presence) field of all ones: the section is absent.
inline constexpr uint32_t kAbsent = 0xFFFFFFFF;
inline constexpr uint32_t kSection2PresentMark = 0x10000000;
inline constexpr uint32_t kSectionFlagSet = 1; // sections 3 and 4
} // namespace RawHeader

// The optional big-endian "DXQR" sub-header at the start of the RAW container's image data.
namespace SubHeader {
inline constexpr uint64_t kMagic = 0, kSizeField = 4, kReserved = 8, kFormatCode = 12, kNumber1 = 16, kNumber2 = 20;
inline constexpr uint64_t kSize = 24;

inline constexpr uint32_t kSizeFieldValue = 16;
} // namespace SubHeader

// DPX files, in the byte order their magic gives ("SDPX" big-endian, "XPDS" little-endian). The
// user data follows the fixed header; the image data follows the user data.
namespace DpxHeader {
inline constexpr uint64_t kMagic = 0, kImageOffset = 4, kVersion = 8, kFileSize = 16;
inline constexpr uint64_t kGenericHeaderSize = 24, kIndustryHeaderSize = 28, kUserDataSize = 32;
inline constexpr uint64_t kElements = 770, kBitSize = 803, kPacking = 804, kElementOffset = 808;
inline constexpr uint64_t kUserData = 2048; // the size of the fixed header

inline constexpr std::string_view kVersionText{"V2.0\0", 5};
inline constexpr uint32_t kGenericHeaderSizeValue = 1664;
inline constexpr uint32_t kIndustryHeaderSizeValue = 384;
inline constexpr uint16_t kDruPacking = 18;
// The top two bits of the packing field of big-endian files carry the colour filter phase.
inline constexpr uint16_t kPhaseBits = 0xC000;
} // namespace DpxHeader

// The "VORIN_RAW" user data of little-endian DPX files; offsets within the user data.
namespace VorinUserData {
inline constexpr uint64_t kSignature = 0, kReserved = 32, kPhase = 35, kModel = 101;
inline constexpr uint64_t kMinimumSize = 109; // through the end of the model text

inline constexpr std::string_view kSignatureBytes{"VORIN_RAW\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 32};
inline constexpr std::string_view kModelText = "KVT X900";
} // namespace VorinUserData

} // namespace dru
