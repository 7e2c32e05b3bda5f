// The byte order of the numbers in a byte view. The DRU bitstream is big-endian; container headers
// come in either order.
#pragma once

namespace dru {

enum class ByteOrder { Big, Little };

} // namespace dru
