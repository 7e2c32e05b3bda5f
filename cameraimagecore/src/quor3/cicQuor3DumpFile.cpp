#include "quor3/cicQuor3DumpFile.h"

namespace camera_image_core {

Quor3DumpFile::Quor3DumpFile(Quor3ImageCore* owner)
    : m_owner(owner)
{
}

} // namespace camera_image_core
