// The example host's PNG writer: what libpng reads back from its files is the picture, whatever the
// number of strips the rows were compressed in.
#include "../road/PngFile.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Decoded {
    bool ok = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 0;
    int colourType = 0;
    std::vector<uint16_t> samples; // R, G, B per pixel, row after row
};

struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t position;
};

void readBytes(png_structp png, png_bytep out, png_size_t size)
{
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (reader->position + size > reader->bytes->size()) {
        png_error(png, "read past the end");
    }
    std::memcpy(out, reader->bytes->data() + reader->position, size);
    reader->position += size;
}

// libpng jumps back here on errors: nothing with a destructor is made after setjmp.
bool decodeInto(png_structp png, png_infop info, Reader& reader, Decoded& d, std::vector<uint8_t>& row)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, &reader, readBytes);
    png_read_info(png, info);
    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    d.depth = png_get_bit_depth(png, info);
    d.colourType = png_get_color_type(png, info);
    if (d.depth != 16 || d.colourType != PNG_COLOR_TYPE_RGB) {
        return false;
    }
    row.resize(static_cast<size_t>(d.width) * 6);
    d.samples.resize(static_cast<size_t>(d.width) * d.height * 3);
    for (uint32_t y = 0; y < d.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (size_t i = 0; i < static_cast<size_t>(d.width) * 3; ++i) {
            d.samples[static_cast<size_t>(y) * d.width * 3 + i] =
                static_cast<uint16_t>(row[2 * i] << 8 | row[2 * i + 1]);
        }
    }
    png_read_end(png, nullptr); // checks the stream's end and every chunk's CRC
    return true;
}

Decoded decode(const std::vector<uint8_t>& bytes)
{
    Decoded d;
    Reader reader{&bytes, 0};
    std::vector<uint8_t> row;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    d.ok = decodeInto(png, info, reader, d, row) && reader.position == bytes.size();
    png_destroy_read_struct(&png, &info, nullptr);
    return d;
}

TEST(PngFileTest, LibpngReadsBackThePictureForEveryStripCount)
{
    struct Shape {
        uint32_t width;
        uint32_t height;
    };
    for (const Shape shape : {Shape{1, 1}, Shape{37, 23}, Shape{300, 64}}) {
        // Rows with padding after them; samples in the machine's byte order, with the extremes.
        const size_t pitch = static_cast<size_t>(shape.width) * 6 + 10;
        std::vector<uint8_t> picture(pitch * shape.height, 0xee);
        std::vector<uint16_t> expected;
        for (uint32_t y = 0; y < shape.height; ++y) {
            for (uint32_t i = 0; i < shape.width * 3; ++i) {
                const uint32_t k = y * shape.width * 3 + i;
                const auto value = static_cast<uint16_t>(k % 7 == 0    ? 65535
                                                         : k % 11 == 0 ? 0
                                                                       : (k * 2654435761u) >> 16);
                std::memcpy(&picture[y * pitch + 2 * i], &value, 2);
                expected.push_back(value);
            }
        }
        for (unsigned strips : {1u, 2u, 5u, 23u, 1000u}) {
            SCOPED_TRACE(::testing::Message() << shape.width << " x " << shape.height << ", " << strips << " strips");
            const Decoded d = decode(Road::encodePng16Rgb(picture.data(), pitch, shape.width, shape.height, strips));
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(shape.width, d.width);
            EXPECT_EQ(shape.height, d.height);
            EXPECT_EQ(expected, d.samples);
        }
    }
}

} // namespace
