#pragma once

namespace camera_image_core {

// A look file kind that an image core reads its look from and writes it to.
class LookFile {
public:
    virtual ~LookFile() = default;
    // Applies the look file of size bytes to the core; CicSignal on failure.
    virtual void load(const unsigned char* data, unsigned long size) = 0;
    // Writes the core's look to out and its size to size; processing selects the parameter set.
    virtual void save(unsigned char* out, unsigned long& size, bool processing) = 0;
};

} // namespace camera_image_core
