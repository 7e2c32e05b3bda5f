// The example programs' lines stay one line whatever text they carry: a value read from a clip
// file, a path or a system's message may hold a line break or another control character, which
// is written as an escape, so that it can neither split the line, pass for a line of its own nor
// reach a terminal as a control code. The escaped characters are the C0 controls (bytes 0x00 to
// 0x1f: "\n", "\r" and "\t" by name, the others as "\x1b"), DEL (0x7f, "\x7f") and the C1 controls
// U+0080 to U+009F as UTF-8 writes them, bytes c2 80 to c2 9f, each byte escaped ("\xc2\x9b" for
// CSI). Every other byte is written as it is: UTF-8 text, and bytes that are no UTF-8.
#pragma once

#include <ostream>
#include <string_view>

namespace Examples {

// Writes `text` to `out` with its control characters escaped. Allocates nothing, so that the line
// of a memory shortage is written whole.
inline void writeOneLine(std::ostream& out, std::string_view text)
{
    constexpr char kDigits[] = "0123456789abcdef";
    const auto escape = [&](unsigned char byte) {
        const char named = byte == '\n' ? 'n' : byte == '\r' ? 'r' : byte == '\t' ? 't' : '\0';
        const char escaped[] = {'\\', named ? named : 'x', kDigits[byte >> 4], kDigits[byte & 0xf]};
        out.write(escaped, named ? 2 : 4);
    };
    size_t start = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const bool c1 = byte == 0xc2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[at + 1]) <= 0x9f;
        if (byte >= 0x20 && byte != 0x7f && !c1) {
            continue;
        }
        out.write(text.data() + start, static_cast<std::streamsize>(at - start));
        escape(byte);
        if (c1) {
            escape(static_cast<unsigned char>(text[++at]));
        }
        start = at + 1;
    }
    out.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
}

} // namespace Examples
