/*
 * Builds, bit by bit, the expected output image for each output type. Each image row is made by
 * interleaving the samples of two of the four planes, packed into a zeroed scratch row, and copied
 * into the image at that row's byte offset. packBits chooses where a sample's bits fall in the
 * row's bit string, and setBit maps each bit position to a byte and bit for the chosen ordering.
 * An unknown type throws std::invalid_argument before anything is packed.
 */
#include "ReferencePackers.h"

#include <stdexcept>
#include <utility>

namespace TestSupport {
namespace {

enum class BitOrder { LsbFirstBytes, MsbFirstWords, MsbFirstBytes };

// Sets bit t of a row's bit string.
void setBit(std::vector<uint8_t>& row, BitOrder order, uint64_t t)
{
    switch (order) {
    case BitOrder::LsbFirstBytes:
        row[t / 8] |= uint8_t(1u << (t % 8));
        break; // also LSB-first LE words
    case BitOrder::MsbFirstBytes:
        row[t / 8] |= uint8_t(0x80u >> (t % 8));
        break;
    // Bit 31 of each 32-bit word comes first; for example t = 0 is word 0, bit 31, which is byte
    // 3, mask 0x80.
    case BitOrder::MsbFirstWords: {
        const uint64_t word = t / 32;
        const unsigned bit = 31 - unsigned(t % 32);
        row[4 * word + bit / 8] |= uint8_t(1u << (bit % 8)); // words stored little-endian
        break;
    }
    }
}

// Places sample j of N bits at t = N*j .. N*j + N-1; LSB-first puts the least significant bit
// at the lowest t, MSB-first the most significant one.
void packBits(std::vector<uint8_t>& row, BitOrder order, unsigned n, uint64_t j, uint32_t sample)
{
    for (unsigned bit = 0; bit < n; ++bit) {
        // Zero bits are skipped, because the row starts zeroed and bits are only ever ORed in.
        if (!((sample >> bit) & 1))
            continue;
        // For example, with n = 12 and j = 1, bit 0 lands at t = 12 LSB-first, or at t = 23
        // MSB-first.
        const uint64_t t = n * j + (order == BitOrder::LsbFirstBytes ? bit : n - 1 - bit);
        setBit(row, order, t);
    }
}

} // namespace

std::vector<uint8_t> referenceImage(uint32_t type, bool hvs0, const Planes& planes)
{
    // The image is twice the plane size on each side, and every plane is read up to planes[0]'s
    // width.
    const uint64_t w = 2 * uint64_t{planes[0].width};
    const uint64_t h = 2 * uint64_t{planes[0].height};
    std::vector<uint8_t> image;
    switch (type) {
    case 0:
    case 1:
    case 6:
        image.resize(w * h * 12 / 8);
        break;
    case 2:
        image.resize(w * h * 13 / 8);
        break;
    case 7:
        // Each row holds (w + 2) / 3 four-byte words of three samples; w = 8 gives 3 words, or 12
        // bytes a row.
        image.resize((w + 2) / 3 * h * 12 / 3);
        break;
    case 8:
        image.resize(w * h);
        break;
    case 10:
        image.resize(w * h * 5 / 4);
        break;
    case 3:
    case 4:
    case 5:
    case 9:
    case 11:
        image.resize(w * h * 2);
        break;
    default:
        throw std::invalid_argument("no such output type");
    }

    // When set, plane b's sample comes before plane a's in each interleaved pair.
    const bool oddFirst = (type == 0 && !hvs0) || (type == 5 && hvs0);
    for (uint64_t r = 0; r < h; ++r) {
        // Even rows pair planes 0 and 1, odd rows planes 2 and 3; both are read at plane row r /
        // 2.
        const Plane& a = planes[(r & 1) * 2];
        const Plane& b = planes[(r & 1) * 2 + 1];
        std::vector<uint32_t> stream;
        for (uint32_t i = 0; i < planes[0].width; ++i) {
            const uint16_t sa = a.at(i, uint32_t(r / 2));
            const uint16_t sb = b.at(i, uint32_t(r / 2));
            stream.push_back(oddFirst ? sb : sa);
            stream.push_back(oddFirst ? sa : sb);
        }

        std::vector<uint8_t> row(8 * w + 16, 0); // room for any packing of the row
        uint64_t start = 0;
        uint64_t length = 0; // bytes of the row that are written
        auto bitPacked = [&](BitOrder order, unsigned n) {
            for (uint64_t j = 0; j < w; ++j)
                packBits(row, order, n, j, stream[j]);
            // Rows are laid end to end at their full bit length; r = 1, w = 8, n = 13 starts at
            // byte 13.
            start = r * w * n / 8;
        };
        switch (type) {
        case 0:
            bitPacked(BitOrder::MsbFirstWords, 12);
            length = (w * 12 / 32) * 4; // whole words only
            break;
        case 1:
            bitPacked(BitOrder::LsbFirstBytes, 12);
            // w = 4 gives 48 bits: one whole word plus a 2-byte tail, so length is 6.
            length = (w * 12 / 32) * 4 + ((w * 12) % 32 == 16 ? 2 : 0); // words, then a 16-bit tail
            break;
        case 6:
            bitPacked(BitOrder::LsbFirstBytes, 12);
            length = (w * 12 / 32) * 4;
            for (uint64_t word = 0; word < length / 4; ++word) { // every word stored big-endian
                std::swap(row[4 * word], row[4 * word + 3]);
                std::swap(row[4 * word + 1], row[4 * word + 2]);
            }
            break;
        case 2:
            bitPacked(BitOrder::LsbFirstBytes, 13);
            length = (w * 13 + 7) / 8; // every byte that received bits
            break;
        case 10:
            bitPacked(BitOrder::MsbFirstBytes, 10);
            length = (w / 4) * 5; // units of two pairs
            break;
        case 7:
            for (uint64_t j = 0; j < w; ++j)
                for (unsigned bit = 0; bit < 10; ++bit)
                    if ((stream[j] >> bit) & 1) {
                        // Bits 0 and 1 of each word stay zero; sample j = 4 is the second in word
                        // 1, at bits 44 to 53.
                        const uint64_t pos = 32 * (j / 3) + 2 + 10 * (j % 3) + bit;
                        row[pos / 8] |= uint8_t(1u << (pos % 8));
                    }
            length = 4 * ((w + 2) / 3);
            start = r * length;
            break;
        case 8:
            for (uint64_t j = 0; j < w; ++j)
                row[j] = uint8_t(stream[j] & 0xFF);
            length = w;
            start = r * w;
            break;
        default: { // one 16-bit little-endian word per sample
            const uint32_t mask = type == 3 ? 0xFFFF : type == 9 ? 0x0FFF : type == 11 ? 0x3FFF : 0x7FFF;
            for (uint64_t j = 0; j < w; ++j) {
                row[2 * j] = uint8_t((stream[j] & mask) & 0xFF);
                row[2 * j + 1] = uint8_t((stream[j] & mask) >> 8);
            }
            length = 2 * w;
            // Types 9 and 11 store rows bottom-up.
            start = (type == 9 || type == 11 ? h - 1 - r : r) * length;
        }
        }
        // at() throws std::out_of_range if a row would run past the image's size.
        for (uint64_t k = 0; k < length; ++k)
            image.at(start + k) = row[k];
    }
    return image;
}

} // namespace TestSupport
