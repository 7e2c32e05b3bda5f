/*
 * drudecoder: decoding of DRU lossless RAW frames into 16-bit or packed sample buffers.
 *
 * Flat C interface. Every function that can fail returns a holva_dru_error code; sizes are
 * unsigned 64-bit, counts, output types and indices unsigned 32-bit.
 *
 * Calling order: holva_dru_decode_ctx_new with an output type and a part count;
 * holva_dru_decode_image_size and holva_dru_decode_sizeof_output_buffer to size the output;
 * holva_dru_decode_do once per part index (any order, any threads, one whole-image buffer);
 * holva_dru_decode_destroy. The encoded frame must stay unchanged until the context is destroyed.
 *
 * Splitting for throughput: parts are independent and holva_dru_decode_do may run on any number of
 * threads at once. For T threads, create the context with many more parts than threads (for
 * example 16 * T) and let every thread take the next part index from a shared atomic counter until
 * none is left. Equal parts on equal threads finish only when the slowest thread does; parts pulled
 * from a counter even out cores that are slower or busy with other work, and the frame is then late
 * by at most the part a slowed thread holds last, so small parts keep that short. A part costs
 * nothing measurable beyond its rows.
 *
 * Row decoding runs vectorised with AVX2 on x86-64 CPUs that have it (detected at run time) and
 * portable everywhere else; both write the same bytes. Setting the environment variable
 * HOLVA_DRU_FORCE_PORTABLE=1 forces the portable decoder; it is read once, at the first decode.
 *
 * Container files (the RAW container and DPX files whose image data is DRU-coded):
 * holva_dru_file_decode_ctx_new_from_encoded_file; holva_dru_file_decode_sizeof_output_vendor_file;
 * holva_dru_file_decode_execute_vendor_file for every part (part 0 at least once);
 * holva_dru_file_decode_destroy. The file must stay unchanged until the context is destroyed.
 *
 * CUDA: holva_dru_decode_cuda_do decodes a whole frame on a CUDA stream, in place of the calls of
 * holva_dru_decode_do.
 *
 * Unloading: the library stays mapped once loaded (it is linked with -z nodelete). dlclose returns
 * without unmapping it, as the threads of the CUDA runtime linked into it keep running its code
 * until the process ends; a later dlopen finds it as it was.
 */
#ifndef HOLVA_DRU_H
#define HOLVA_DRU_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define HOLVA_DRU_API __attribute__((visibility("default")))
#else
#define HOLVA_DRU_API
#endif

/* Result codes. */
typedef int32_t holva_dru_error;
enum {
    HOLVA_DRU_OK = 0,
    HOLVA_DRU_ERROR_NOT_DRU = 101,
    HOLVA_DRU_ERROR_VERSION_TOO_HIGH = 102,
    HOLVA_DRU_ERROR_INVALID_BITSTREAM = 104,
    /* The frame decodes with losses: the context or the decoded rows are still delivered. */
    HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM = 105,
    HOLVA_DRU_ERROR_VERSION_TOO_LOW = 106,
    HOLVA_DRU_ERROR_INVALID_ARGUMENTS = 201,
    HOLVA_DRU_ERROR_BUFFER_TOO_SMALL = 202,
    HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED = 203,
    HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD = 204,
    HOLVA_DRU_ERROR_OUT_OF_MEMORY = 205,
    HOLVA_DRU_ERROR_INTERNAL = 300,
    HOLVA_DRU_ERROR_CUDA_DEVICE_INVALID = 301,
    HOLVA_DRU_ERROR_CUDA_PARAMETER_BUFFER_INVALID = 302,
    HOLVA_DRU_ERROR_METAL_DEVICE_INVALID = 401,
    HOLVA_DRU_ERROR_METAL_GPU_NOT_SUPPORTED = 402
};

/* Output image types. A frame's bit depth is one of 8, 10, 12, 13, 14, 15 and 16 (another is
 * refused with HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED), and each type takes frames up to a depth:
 *   8 bits:  HOLVA_DRU_IMAGE_8BIT
 *   10 bits: HOLVA_DRU_IMAGE_10BIT_3IN32, HOLVA_DRU_IMAGE_PACKED10
 *   12 bits: HOLVA_DRU_IMAGE_PACKED12, HOLVA_DRU_IMAGE_PACKED12_LE, HOLVA_DRU_IMAGE_PACKED12_BE,
 *            HOLVA_DRU_IMAGE_12BIT_IN_16
 *   13 bits: HOLVA_DRU_IMAGE_PACKED13_LE
 *   14 bits: HOLVA_DRU_IMAGE_14BIT_IN_16
 *   15 bits: HOLVA_DRU_IMAGE_15BIT_IN_16, HOLVA_DRU_IMAGE_15BIT_IN_16_ALT
 *   16 bits: HOLVA_DRU_IMAGE_16BIT
 * A frame deeper than its output type takes is refused with HOLVA_DRU_ERROR_INVALID_ARGUMENTS (an
 * argument that does not fit the frame), where an image width the type cannot store is refused with
 * HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED: the rows of a packed type must not share bytes (nor, for
 * types 0 and 6, 32-bit words), so widths are multiples of 8 samples for types 0, 2 and 6 and of 4
 * for types 1 and 10. */
typedef uint32_t holva_dru_image_type;
enum {
    HOLVA_DRU_IMAGE_PACKED12 = 0,
    HOLVA_DRU_IMAGE_PACKED12_LE = 1,
    HOLVA_DRU_IMAGE_PACKED13_LE = 2,
    HOLVA_DRU_IMAGE_16BIT = 3,
    HOLVA_DRU_IMAGE_15BIT_IN_16 = 4,
    HOLVA_DRU_IMAGE_15BIT_IN_16_ALT = 5,
    HOLVA_DRU_IMAGE_PACKED12_BE = 6,
    HOLVA_DRU_IMAGE_10BIT_3IN32 = 7,
    HOLVA_DRU_IMAGE_8BIT = 8,
    HOLVA_DRU_IMAGE_12BIT_IN_16 = 9,
    HOLVA_DRU_IMAGE_PACKED10 = 10,
    HOLVA_DRU_IMAGE_14BIT_IN_16 = 11
};

/* Opaque, read-only after creation. */
typedef struct holva_dru_decode_ctx holva_dru_decode_ctx;
typedef struct holva_dru_file_decode_ctx holva_dru_file_decode_ctx;

/* The CUDA runtime's stream handle (cudaStream_t). */
struct CUstream_st;

/* 0x00050200 (version 5.2.0). */
HOLVA_DRU_API uint32_t holva_dru_get_version(void);
/* 0: no optional features. */
HOLVA_DRU_API uint32_t holva_dru_get_feature_flags(void);
/* Constant text of a result code; "Unknown error" for codes without a text of their own. */
HOLVA_DRU_API const char* holva_dru_strerror(holva_dru_error code);
/* Detail of the most recently recorded failure, process-wide: version (bits 63..32), area
 * (31..16) and check number (15..0). Only meaningful right after a failed call. */
HOLVA_DRU_API uint64_t holva_dru_error_detail_code(void);
/* The 16-bit counterpart of an output type; 0xFFFFFFFF for a type above 11. */
HOLVA_DRU_API uint32_t holva_dru_native_image_type_to_16bit(holva_dru_image_type type);
/* Bytes of a decoded image of width x height samples, a last byte that packed samples fill
 * only in part counted whole; 0 for a type above 11. HOLVA_DRU_IMAGE_10BIT_3IN32 holds three
 * samples in each 32-bit word and starts each row on a word of its own, so a row takes
 * ceil(width / 3) words: 40 x 12 samples take 14 words a row, 672 bytes. A size that does not fit
 * in 64 bits is returned as UINT64_MAX. */
HOLVA_DRU_API uint64_t holva_dru_decode_sizeof_output_buffer(holva_dru_image_type type, uint32_t width,
                                                             uint32_t height);

/* Parses an encoded frame. On HOLVA_DRU_OK and on HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM (rows
 * missing) the new context is stored through ctx; otherwise *ctx is null. Frames whose decoded
 * image would reach 2^32 bits, and image widths whose packed rows would share bytes with their
 * neighbours, are refused with HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED. */
HOLVA_DRU_API holva_dru_error holva_dru_decode_ctx_new(holva_dru_decode_ctx** ctx, const uint8_t* frame,
                                                       uint64_t frame_size, holva_dru_image_type type, uint32_t parts);
/* Image width and height in samples (twice the plane size). */
HOLVA_DRU_API holva_dru_error holva_dru_decode_image_size(const holva_dru_decode_ctx* ctx, uint32_t* width,
                                                          uint32_t* height);
/* Decodes the image rows of one part into the whole-image buffer. Returns
 * HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM when a row of the part was damaged; every row of the part
 * is written regardless. */
HOLVA_DRU_API holva_dru_error holva_dru_decode_do(const holva_dru_decode_ctx* ctx, uint8_t* output,
                                                  uint64_t output_size, uint32_t part);
/* Frees the context; null is ignored. */
HOLVA_DRU_API void holva_dru_decode_destroy(holva_dru_decode_ctx* ctx);

/* Recognises a container file in memory and creates the decode context of its image data. On
 * HOLVA_DRU_OK the context is stored through ctx; on HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM only when
 * accept_corrupted is set; otherwise *ctx is null. */
HOLVA_DRU_API holva_dru_error holva_dru_file_decode_ctx_new_from_encoded_file(holva_dru_file_decode_ctx** ctx,
                                                                              const uint8_t* file, uint64_t file_size,
                                                                              uint32_t parts, bool accept_corrupted);
/* Bytes of the uncoded file: header, decoded image and trailer; 0 for a null context. */
HOLVA_DRU_API uint64_t holva_dru_file_decode_sizeof_output_vendor_file(const holva_dru_file_decode_ctx* ctx);
/* Writes one part of the uncoded file: part 0 also writes the rewritten header and the trailer. */
HOLVA_DRU_API holva_dru_error holva_dru_file_decode_execute_vendor_file(const holva_dru_file_decode_ctx* ctx,
                                                                        uint8_t* output, uint64_t output_size,
                                                                        uint32_t part);
/* Frees the context and its decode context; null is ignored. */
HOLVA_DRU_API void holva_dru_file_decode_destroy(holva_dru_file_decode_ctx* ctx);

/* Bytes of a frame of the context's geometry whose every group is coded raw: a device input buffer
 * of this size holds any frame of that geometry. 0 for a null context. */
HOLVA_DRU_API uint64_t holva_dru_decode_cuda_recommended_sizeof_input_buffer(const holva_dru_decode_ctx* ctx);
/* Bytes of the parameter buffer holva_dru_decode_cuda_do needs; 0 for a null context. */
HOLVA_DRU_API uint64_t holva_dru_decode_cuda_sizeof_parameter_buffer(const holva_dru_decode_ctx* ctx);
/* Decodes the whole frame on CUDA device `device` with one kernel on `stream` (not the default
 * stream). The parameter buffer is pinned host memory allocated mapped (cudaHostAllocMapped), 4-byte
 * aligned; the device input holds a copy of the encoded frame; the device output (4-byte aligned)
 * receives the image in the context's output type. Without `synchronous` the call returns once the
 * kernel is queued, and all three buffers must stay untouched until the stream's work is done.
 * Damage is not detected on the device: missing rows decode as zeros and the result is 0. Image
 * widths whose rows do not start on whole store units (multiples of 8 samples for output types 0,
 * 1 and 6, of 16 for types 2 and 10) are refused with HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED. */
HOLVA_DRU_API holva_dru_error holva_dru_decode_cuda_do(const holva_dru_decode_ctx* ctx, int32_t device,
                                                       struct CUstream_st* stream, void* parameter_buffer,
                                                       uint64_t parameter_buffer_size, const void* device_input,
                                                       uint64_t device_input_size, void* device_output,
                                                       uint64_t device_output_size, bool synchronous);

#ifdef __cplusplus
}
#endif

#endif /* HOLVA_DRU_H */
