/* A C program using the installed decoder: decodes a DRU frame file into 16-bit samples and
 * compares the image with an image file: decode_frame <frame file> <image file>. */
#include <holva_dru.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Reads a whole file into a new buffer; NULL when it cannot. */
static uint8_t* readFile(const char* path, uint64_t* size)
{
    FILE* file = fopen(path, "rb");
    if (!file) {
        return NULL;
    }
    uint8_t* bytes = NULL;
    long length = -1;
    /* The length must be positive, so an empty file, like one that cannot be sought or told,
       leaves bytes NULL and makes the caller report it as unreadable. */
    if (fseek(file, 0, SEEK_END) == 0 && (length = ftell(file)) > 0 && fseek(file, 0, SEEK_SET) == 0) {
        bytes = malloc((size_t)length);
        /* A short read frees the buffer, so a partly read file is never returned. */
        if (bytes && fread(bytes, 1, (size_t)length, file) != (size_t)length) {
            free(bytes);
            bytes = NULL;
        }
    }
    fclose(file);
    *size = bytes ? (uint64_t)length : 0;
    return bytes;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s <frame file> <image file>\n", argv[0]);
        return 2;
    }
    uint64_t frameSize = 0;
    uint64_t expectedSize = 0;
    uint8_t* frame = readFile(argv[1], &frameSize);
    uint8_t* expected = readFile(argv[2], &expectedSize);
    if (!frame || !expected) {
        fprintf(stderr, "cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }

    /* The image is decoded in two parts, each a separate holva_dru_decode_do call on the same
       context and output buffer. */
    const uint32_t parts = 2;
    holva_dru_decode_ctx* ctx = NULL;
    holva_dru_error error = holva_dru_decode_ctx_new(&ctx, frame, frameSize, HOLVA_DRU_IMAGE_16BIT, parts);
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t* image = NULL;
    uint64_t imageSize = 0;
    /* Each step runs only while every earlier one succeeded, so the error printed is the first one
       met. */
    if (error == HOLVA_DRU_OK) {
        error = holva_dru_decode_image_size(ctx, &width, &height);
    }
    if (error == HOLVA_DRU_OK) {
        imageSize = holva_dru_decode_sizeof_output_buffer(HOLVA_DRU_IMAGE_16BIT, width, height);
        image = malloc((size_t)imageSize);
        error = image ? HOLVA_DRU_OK : HOLVA_DRU_ERROR_OUT_OF_MEMORY;
    }
    for (uint32_t part = 0; part < parts && error == HOLVA_DRU_OK; ++part) {
        error = holva_dru_decode_do(ctx, image, imageSize, part);
    }
    holva_dru_decode_destroy(ctx);

    int status = 0;
    if (error != HOLVA_DRU_OK) {
        fprintf(stderr, "decoding failed: %s\n", holva_dru_strerror(error));
        status = 1;
    } else if (imageSize != expectedSize || memcmp(image, expected, (size_t)imageSize) != 0) {
        fprintf(stderr, "the decoded %ux%u image differs from %s\n", width, height, argv[2]);
        status = 1;
    } else {
        /* The version packs major, minor and patch into bytes: 0x010203 prints as 1.2.3. */
        const uint32_t version = holva_dru_get_version();
        printf("drudecoder %u.%u.%u decoded a %ux%u frame\n", version >> 16, (version >> 8) & 0xFF, version & 0xFF,
               width, height);
    }
    /* free(NULL) does nothing, so image may still be NULL after an early failure. */
    free(image);
    free(expected);
    free(frame);
    return status;
}
