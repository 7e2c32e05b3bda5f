// Fuzz input: any text. The image core's JSON text pass must read it as the JSON library itself does
// in the classic locale, both under the classic and under a decimal-comma global C++ locale: the
// same outcome and errors and, when parsed, the same tree, with the same offsets and comments.
#include "JsonReadings.h"
#include "QuorImageSdk/tests/CommaGlobalLocale.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TestSupport::JsonReading expected = TestSupport::libraryReading(text);
    if (!TestSupport::sameReadings(TestSupport::passReading(text), expected)) {
        __builtin_trap();
    }
    const TestSupport::CommaGlobalLocale host;
    if (!TestSupport::sameReadings(TestSupport::passReading(text), expected)) {
        __builtin_trap();
    }
    return 0;
}
