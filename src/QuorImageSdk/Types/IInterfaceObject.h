#pragma once

#include "QuorImageSdk/Types/UUID.h"

#include <type_traits>

namespace QuorImageSdk {

// The identifier that every class without one of its own reports.
const Types::UUID& defaultInterfaceId();

// Root of every SDK interface. Objects destroy themselves through destroy(), which only
// SharedPtr calls at the last release; interfaces are recognised by getInterfaceId(), never by
// run-time type information. The slot order of the virtual operations is part of the binary
// interface between modules; interfaces have no virtual destructor.
class IInterfaceObject {
public:
    // Slot 0.
    virtual void destroy() = 0;
    // Slot 1.
    virtual const Types::UUID& getInterfaceId() const;

protected:
    IInterfaceObject() = default;
    IInterfaceObject(const IInterfaceObject&) = default;
    IInterfaceObject& operator=(const IInterfaceObject&) = default;
    ~IInterfaceObject() = default;
};

// Casts p to the interface U when the object reports U's identifier (U::interfaceId(), a static
// of every castable interface); null on a mismatch or a null p.
template <typename U, typename T>
U* interfaceCast(T* p)
{
    if (!p || !(p->getInterfaceId() == std::remove_const_t<U>::interfaceId())) {
        return nullptr;
    }
    return static_cast<U*>(p);
}

} // namespace QuorImageSdk
