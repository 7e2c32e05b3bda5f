// The detail numbers of the error detail word, one table per area of the library: each names the
// check that failed. The numbers are part of the interface and never change.
#pragma once

#include <cstdint>

namespace dru {

// Areas of the library that record failures (bits 31..16 of the detail word).
enum class DetailArea : uint16_t {
    ContainerInterface = 1, // container entry points and the writing of the uncoded file
    Decoder = 3,            // bitstream parser and CPU decoder
    ContainerParser = 5,    // container recognition
    CudaEntry = 6,          // checks of the CUDA entry point
    CudaLaunch = 7,         // the CUDA kernel launch
};

enum class ContainerInterfaceDetail : uint16_t {
    NoVendorText = 105,          // little-endian DPX of neither vendor kind
    UnknownMagic = 118,          // first four bytes of no known container
    OutputTooSmall = 175,        // output buffer smaller than the uncoded file
    RawOutputTypeNoFormat = 202, // output type without an image data format code
    VendorDpxBitSize = 253,      // little-endian DPX: bit size neither 10 nor 12
    ZibbDpxBitSize = 275,        // big-endian DPX: bit size not 12
};

enum class DecoderDetail : uint16_t {
    FrameShorterThanHeader = 225,
    NotDru = 235, // magic not "DRU0"
    HeaderFields = 251,
    UnsupportedComponents = 263,
    FrameShorterThanRecords = 270,
    RecordLetter = 286,
    RecordGeometry = 318,
    RecordsDiffer = 327,
    UnsupportedDepth = 343,
    DepthAboveOutputType = 349,
    OutputTooSmall = 607,
};

enum class ContainerParserDetail : uint16_t {
    RawHeaderIdentity = 43, // byte-order mark, header size or header format
    RawImageOffset = 58,
    RawFileTooShort = 68,
    Section1WithoutTrailer = 80,
    Section2WithoutTrailer = 86,
    Section3WithoutTrailer = 93,
    Section4WithoutTrailer = 101,
    TrailerTooShort = 133,
    TrailerSizeMismatch = 138,
    ColourFilterPattern = 180,
    RawNotDruCoded = 232,
    SubHeaderFields = 244, // cut short, size field or reserved field
    SubHeaderFormat = 256,
    ImageNotDru = 273,
    DpxHeaderSizes = 305, // version text, generic or industry header size
    DpxElementLayout = 315,
    DpxFileTooShort = 325,
    DpxFileSize = 330,
    NoZibbText = 359,
    ZibbPacking = 429,
    ZibbBitSize = 437,
    NoVorinSignature = 464,
    VorinPhaseBytes = 471,
    NoVorinModel = 479,
    VorinMidPhase = 517,
    VorinPacking = 585,
    VorinBitSize = 595,
    NoPellcamText = 622,
    PellcamPacking = 687,
    PellcamBitSize = 697,
};

enum class CudaEntryDetail : uint16_t {
    DeviceCount = 99,
    DeviceIndex = 106,
    SetDevice = 113,
    ParameterSizeZero = 135,
    ParameterBufferTooSmall = 140,
    ParameterBufferAlignment = 145,
    ParameterBufferNotPinned = 159,
    ParameterBufferNotMapped = 165,
    FrameEmpty = 183,
    InputTooSmall = 188,
    OutputSizeZero = 196,
    OutputTooSmall = 201,
    OutputAlignment = 206,
    ParameterDevicePointer = 218,
    Synchronize = 250,
};

enum class CudaLaunchDetail : uint16_t {
    SetDevice = 1295,
    Launch = 1465,
};

constexpr DetailArea areaOf(ContainerInterfaceDetail)
{
    return DetailArea::ContainerInterface;
}
constexpr DetailArea areaOf(DecoderDetail)
{
    return DetailArea::Decoder;
}
constexpr DetailArea areaOf(ContainerParserDetail)
{
    return DetailArea::ContainerParser;
}
constexpr DetailArea areaOf(CudaEntryDetail)
{
    return DetailArea::CudaEntry;
}
constexpr DetailArea areaOf(CudaLaunchDetail)
{
    return DetailArea::CudaLaunch;
}

} // namespace dru
