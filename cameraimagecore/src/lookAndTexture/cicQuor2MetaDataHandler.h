#pragma once

#include "encoding/cicByteView.h"
#include "lookAndTexture/cicQuor2LookCore.h"

#include <cstdint>
#include <span>
#include <string>

namespace camera_image_core {

// The handler of one kind of first-generation metadata atom: a self-contained byte record, named
// by a key, that carries part of the core's look. The core owns one handler per kind and calls
// these operations for its setMetaData, getMetaData, getMetaDataSize and resetMetaData.
class Quor2MetaDataHandler {
public:
    // The message of every size failure, including parts of an atom that reach past its end.
    static constexpr char kSizeMessage[] = "Illegal size of metadata buffer!";

    explicit Quor2MetaDataHandler(Quor2LookCore* core)
        : m_core(core)
    {
    }
    virtual ~Quor2MetaDataHandler() = default;
    Quor2MetaDataHandler(const Quor2MetaDataHandler&) = delete;
    Quor2MetaDataHandler& operator=(const Quor2MetaDataHandler&) = delete;

    // Fills the atom into out, which holds at least getTotalSize bytes.
    virtual void write(uint8_t* out) = 0;
    // Applies an atom of size bytes. Size 0 skips the size checks: the atom's own size fields are
    // then trusted and the caller vouches that the record holds that many bytes.
    virtual int read(const uint8_t* atom, uint32_t size) = 0;
    // Puts the part of the look that the atom holds back to its defaults.
    virtual void reset() = 0;
    virtual uint32_t getHeaderSize() = 0;
    virtual uint32_t getTotalSize() { return getHeaderSize(); }

protected:
    // The atom as a view: its given size, or the size it declares itself when size is 0.
    static ByteView atomView(const uint8_t* atom, uint32_t size, uint64_t declaredSize, ByteOrder order);
    // The index of the first colour space (0 to 17, empty slots skipped) whose name without its
    // first nameOffset characters is text; -1 when there is none.
    int findColorSpace(const std::string& text, size_t nameOffset) const;
    // Makes the look file's target the colour space of index unless the current target has its name.
    void followTargetColorSpace(const ColorSpaceInfo* current, int index);

    // Parameter values as 32-bit floats from offset on, one per id.
    void writeParameterValues(uint8_t* out, std::span<const unsigned> ids, ByteOrder order) const;
    // setParam with each value from offset on; the first failure's code (the values accepted
    // stay applied), else 0.
    int applyParameterValues(const ByteView& atom, uint64_t offset, std::span<const unsigned> ids) const;
    void resetParameters(std::span<const unsigned> ids) const;

    Quor2LookCore* m_core;
};

} // namespace camera_image_core
