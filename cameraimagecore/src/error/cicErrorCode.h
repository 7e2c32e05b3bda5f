#pragma once

namespace camera_image_core {

// Status codes of the image-core library. Every public image-core method returns one of these;
// the values are shared by all image cores, datasets and file formats of the library.
enum ErrorCode : int {
    kCicSuccess = 0,
    kCicTableOverflow = 1,           // a fixed-size table would overflow while loading
    kCicIllegalValue = 3,            // illegal value, size or argument; parameter value out of range
    kCicUnknownId = 4,               // parameter, node, mode, LUT, matrix or scaler node not served
    kCicValueOutOfRange = 5,         // value does not fit its fixed-point or buffer range
    kCicDataMissing = 6,             // required data missing, not loaded or malformed
    kCicIllegalCall = 7,             // not allowed in the current state, or read-only parameter
    kCicWrongMagic = 8,              // wrong magic word
    kCicUnknownVersion = 9,          // unrecognised version
    kCicCrcMismatch = 10,            // checksum mismatch
    kCicUnknownAtomKey = 13,         // unrecognised metadata atom key
    kCicUnknownMetadataVersion = 14, // unrecognised metadata version
    kCicUnknownColorSpace = 15,      // unrecognised or unsupported colour space
    kCicUnknownLookFeature = 16,     // unrecognised look-file feature
    kCicVersionNotSupported = 17,    // file version no longer supported
    kCicNotSupportedByObject = 18,   // operation not supported by this object
    kCicUnknownMetadataRevision = 21,
    kCicUnknownDesignDataKey = 22,
    kCicNotImplemented = 26,
    kCicUnsupportedSizeOrType = 27, // also every std::invalid_argument caught by executeGuarded
    kCicNotSupportedForCamera = 29,
    kCicNothingToDo = 30, // the requested calibration configuration is already selected
    kCicUnsupportedFilterbank = 31,
    kCicUnsupportedDatasetContent = 33,
    kCicInternalError = 34,
    kCicUnexpectedError = 999, // standard-library or foreign exception, or a failure without a code of its own
};

} // namespace camera_image_core
