#pragma once

namespace camera_image_core {

// Status codes of the image-core library. Every public image-core method returns one of these;
// the values are shared by all image cores, datasets and file formats of the library.
enum ErrorCode : int {
    ErrorCodeSuccess = 0,
    ErrorCodeTableOverflow = 1,           // a fixed-size table would overflow while loading
    ErrorCodeIllegalValue = 3,            // illegal value, size or argument; parameter value out of range
    ErrorCodeUnknownId = 4,               // parameter, node, mode, LUT, matrix or scaler node not served
    ErrorCodeValueOutOfRange = 5,         // value does not fit its fixed-point or buffer range
    ErrorCodeDataMissing = 6,             // required data missing, not loaded or malformed
    ErrorCodeIllegalCall = 7,             // not allowed in the current state, or read-only parameter
    ErrorCodeWrongMagic = 8,              // wrong magic word
    ErrorCodeUnknownVersion = 9,          // unrecognised version
    ErrorCodeCrcMismatch = 10,            // checksum mismatch
    ErrorCodeUnknownAtomKey = 13,         // unrecognised metadata atom key
    ErrorCodeUnknownMetadataVersion = 14, // unrecognised metadata version
    ErrorCodeUnknownColorSpace = 15,      // unrecognised or unsupported colour space
    ErrorCodeUnknownLookFeature = 16,     // unrecognised look-file feature
    ErrorCodeVersionNotSupported = 17,    // file version no longer supported
    ErrorCodeNotSupportedByObject = 18,   // operation not supported by this object
    ErrorCodeUnknownMetadataRevision = 21,
    ErrorCodeUnknownDesignDataKey = 22,
    ErrorCodeNotImplemented = 26,
    ErrorCodeUnsupportedSizeOrType = 27, // also every std::invalid_argument caught by executeGuarded
    ErrorCodeNotSupportedForCamera = 29,
    ErrorCodeNothingToDo = 30, // the requested calibration configuration is already selected
    ErrorCodeUnsupportedFilterbank = 31,
    ErrorCodeUnsupportedDatasetContent = 33,
    ErrorCodeInternalError = 34,
    ErrorCodeOutOfMemory = 35,      // std::bad_alloc caught by an executor: memory ran short, the input may be sound
    ErrorCodeUnexpectedError = 999, // standard-library or foreign exception, or a failure without a code of its own
};

} // namespace camera_image_core
