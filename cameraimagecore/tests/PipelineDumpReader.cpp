/*
 * Parses a pipeline dump image through a little-endian ByteView bounded to the given size. It
 * reads thirteen header words and three QUORCORE bytes at offsets 52–54, then fixed 68-byte
 * parameter records from the header's parameter offset. Node records are then chained by their
 * body sizes from the header's node offset. Mismatches are reported as non-fatal gtest failures,
 * and the partly filled image is still returned.
 */
#include "PipelineDumpReader.h"

#include "encoding/cicByteView.h"

#include <gtest/gtest.h>

#include <cstring>

namespace TestSupport {

using camera_image_core::ByteOrder;
using camera_image_core::ByteView;

DumpImage readDump(const std::vector<uint8_t>& buffer, uint64_t size)
{
    DumpImage image;
    // A size larger than the vector would let the view read past the buffer, so the reader stops
    // here with an empty image.
    if (size > buffer.size()) {
        ADD_FAILURE() << "dump size " << size << " beyond its buffer";
        return image;
    }
    const ByteView view(buffer.data(), size, ByteOrder::Little, "dump field outside the image");
    for (size_t i = 0; i < image.words.size(); ++i) {
        image.words[i] = view.u32(4 * i);
    }
    image.quorcoreProfile = view.u8(52);
    image.quorcoreRatioFull = view.u8(53);
    image.quorcoreRatioLow = view.u8(54);
    EXPECT_EQ(image.totalSize(), size);

    uint64_t at = image.words[3];
    // Each parameter record is an id at 0, a 60-byte name at 4 and a float at 64, which makes 68
    // bytes.
    for (uint32_t i = 0; i < image.words[4]; ++i, at += 68) {
        DumpParameterRecord record;
        record.id = static_cast<int32_t>(view.u32(at));
        std::memcpy(record.name.data(), view.bytes(at + 4, record.name.size()), record.name.size());
        record.value = view.f32(at + 64);
        image.parameters.push_back(record);
    }

    at = image.nodeOffset();
    for (uint32_t i = 0; i < image.words[6]; ++i) {
        DumpNodeRecord node;
        node.offset = at;
        node.id = static_cast<int32_t>(view.u32(at));
        node.name = view.text(at + 4, 64);
        node.category = static_cast<int32_t>(view.u32(at + 68));
        node.parentId = static_cast<int32_t>(view.u32(at + 72));
        node.typeName = view.text(at + 76, 64);
        node.shortName = view.text(at + 140, 64);
        node.bodySize = view.u32(at + 204);
        // The node header is 208 bytes: id, a 64-byte name, category, parent, two 64-byte names
        // and the body size.
        node.bodyOffset = at + 208;
        // The next record starts right after this body. For example, a record at 2450 with
        // bodySize 84 puts the next one at 2450 + 208 + 84 = 2742.
        at = node.bodyOffset + node.bodySize;
        image.nodes.push_back(node);
    }
    image.endMarkerOffset = at;
    // The walk must end on the 4-byte end marker that closes the image.
    EXPECT_EQ(at + 4, size) << "the node walk does not end at the end marker";
    EXPECT_EQ(view.u32(at), 666u);
    return image;
}

} // namespace TestSupport
