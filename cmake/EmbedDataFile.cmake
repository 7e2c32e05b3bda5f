# Script mode of qis_embed_data: writes OUTPUT, a C++ source that defines SYMBOL (the bytes of
# INPUT followed by a zero) and SYMBOL + "Length" (the byte count) in NAMESPACE.
file(READ "${INPUT}" _hex HEX)
string(LENGTH "${_hex}" _digits)
math(EXPR _length "${_digits} / 2")
# A concatenation of string literals, sixteen bytes per line, each byte written as \xNN (an
# escape is always followed by another escape or by the closing quote, so none runs on).
string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])"
       "\\1\n" _hex "${_hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" _bytes "${_hex}")
string(REGEX REPLACE "([^\n]+)" "    \"\\1\"" _bytes "${_bytes}")
if(_length EQUAL 0)
  set(_bytes "    \"\"")
endif()
get_filename_component(_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${_name} by qis_embed_data; do not edit.
#include <cstddef>

namespace ${NAMESPACE} {

extern const char ${SYMBOL}[];
extern const size_t ${SYMBOL}Length;

const char ${SYMBOL}[] =
${_bytes};
const size_t ${SYMBOL}Length = ${_length};

} // namespace ${NAMESPACE}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
