#pragma once

namespace camera_image_core {

class Quor3ImageCore;

// The pipeline dump writer of a third-generation image core. It reads the core it belongs to and
// never owns it: the core holds the writer and outlives it.
class Quor3DumpFile {
public:
    explicit Quor3DumpFile(Quor3ImageCore* owner);
    Quor3DumpFile(const Quor3DumpFile&) = delete;
    Quor3DumpFile& operator=(const Quor3DumpFile&) = delete;

    Quor3ImageCore* getOwner() const { return m_owner; }

private:
    Quor3ImageCore* m_owner;
};

} // namespace camera_image_core
