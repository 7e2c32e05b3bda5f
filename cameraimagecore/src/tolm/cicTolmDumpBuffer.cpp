/*
 * Fills a caller's buffer with the pipeline dump through the core's dump writer, inside
 * executeGuarded, whose int result is returned.
 */
#include "error/cicExceptions.h"
#include "quor3/cicQuor3DumpFile.h"
#include "tolm/cicTolmImageCore.h"

namespace camera_image_core {

int TolmImageCore::getDumpBuffer(unsigned char* buffer, unsigned long& size, bool allParameters) const
{
    return executeGuarded([&] {
        if (!m_dumpFile) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "The core has no pipeline dump writer");
        }
        // size changes only after write returns.
        size = m_dumpFile->write(buffer, allParameters);
    });
}

} // namespace camera_image_core
