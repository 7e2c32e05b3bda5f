#pragma once

#include "QuorImageSdk/Types/IInterfaceObject.h"

#include <cstdint>

namespace QuorImageSdk::Transform {

// Walks the display positions that a transform instance wants pushed before a given position.
// The order of the virtual operations is fixed (slots 0 to 3).
class IReferencedSamplesIterator : public IInterfaceObject {
public:
    // Slot 2: writes the next position and returns true; false when there is none left.
    virtual bool next(int64_t& position) = 0;
    // Slot 3.
    virtual bool isEmpty() const = 0;

protected:
    IReferencedSamplesIterator() = default;
    IReferencedSamplesIterator(const IReferencedSamplesIterator&) = default;
    IReferencedSamplesIterator& operator=(const IReferencedSamplesIterator&) = default;
    ~IReferencedSamplesIterator() = default;
};

} // namespace QuorImageSdk::Transform
