// The example programs' lines stay one line whatever text they carry: a value read from a clip
// file, a path or a system's message may hold a line break or another control character, which
// is written as an escape ("\n", "\r", "\t", "\x1b"), so that it can neither split the line nor
// pass for a line of its own. Every other byte is written as it is.
#pragma once

#include <ostream>
#include <string_view>

namespace Examples {

// Writes `text` to `out` with its control characters escaped. Allocates nothing, so that the line
// of a memory shortage is written whole.
inline void writeOneLine(std::ostream& out, std::string_view text)
{
    constexpr char kDigits[] = "0123456789abcdef";
    size_t start = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte != 0x7f) {
            continue;
        }
        out.write(text.data() + start, static_cast<std::streamsize>(at - start));
        start = at + 1;
        const char named = byte == '\n' ? 'n' : byte == '\r' ? 'r' : byte == '\t' ? 't' : '\0';
        const char escape[] = {'\\', named ? named : 'x', kDigits[byte >> 4], kDigits[byte & 0xf]};
        out.write(escape, named ? 2 : 4);
    }
    out.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
}

} // namespace Examples
