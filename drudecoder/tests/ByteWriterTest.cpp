// The bounds-checked byte writer behind the uncoded container copy: numbers in either byte order,
// writes at the position, and overruns refused before any byte changes, also where offset plus
// length would wrap in 64 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ByteWriter.h"

namespace {

using dru::ByteOrder;
using dru::ByteWriter;
using dru::ByteWriterOverrun;
using Bytes = std::vector<uint8_t>;

TEST(ByteWriter, WritesNumbersInTheViewsByteOrder)
{
    Bytes bytes(8, 0);
    ByteWriter little(bytes.data(), bytes.size(), ByteOrder::Little);
    little.u32At(0, 0x11223344);
    little.u16At(4, 0xA1B2);
    little.withOrder(ByteOrder::Big).u16At(6, 0xC3D4);
    EXPECT_EQ(bytes, (Bytes{0x44, 0x33, 0x22, 0x11, 0xB2, 0xA1, 0xC3, 0xD4}));
}

TEST(ByteWriter, WritesAtThePositionOneAfterAnother)
{
    Bytes bytes(8, 0);
    ByteWriter writer(bytes.data(), bytes.size(), ByteOrder::Big);
    writer.text("AB");
    writer.u32(0x01020304);
    EXPECT_EQ(bytes, (Bytes{'A', 'B', 1, 2, 3, 4, 0, 0}));
}

TEST(ByteWriter, RefusesWritesPastTheEndAndChangesNothing)
{
    Bytes bytes(8, 0xEE);
    ByteWriter writer(bytes.data(), bytes.size());
    const uint8_t source[2] = {1, 2};
    EXPECT_THROW(writer.u32At(5, 0), ByteWriterOverrun);
    EXPECT_THROW(writer.u16At(7, 0), ByteWriterOverrun);
    EXPECT_THROW(writer.textAt(9, ""), ByteWriterOverrun);
    EXPECT_THROW(writer.copyAt(UINT64_MAX, source, 2), ByteWriterOverrun);
    EXPECT_THROW(writer.copyAt(4, source, UINT64_MAX - 2), ByteWriterOverrun);
    EXPECT_EQ(bytes, Bytes(8, 0xEE));

    EXPECT_NO_THROW(writer.copyAt(8, nullptr, 0)); // an empty write at the very end
    writer.text("1234567");
    EXPECT_THROW(writer.u32(0), ByteWriterOverrun);
    EXPECT_EQ(bytes, (Bytes{'1', '2', '3', '4', '5', '6', '7', 0xEE}));
}

} // namespace
