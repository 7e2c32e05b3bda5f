/*
 * Shared helpers for the metadata-atom handlers. atomView bounds an atom by its given or declared
 * size. The colour-space helpers look up a target by name and move the look file's target to it.
 * The parameter helpers copy core parameters to and from an atom as 32-bit floats, one per id, in
 * the order of the given id list.
 */
#include "lookAndTexture/cicQuor2MetaDataHandler.h"

#include "colorSpace/cicColorSpace.h"
#include "encoding/cicByteCodecs.h"
#include "error/cicErrorCode.h"
#include "lookAndTexture/cicQuor2LookFile.h"

namespace camera_image_core {

ByteView Quor2MetaDataHandler::atomView(const uint8_t* atom, uint32_t size, uint64_t declaredSize, ByteOrder order)
{
    // A size of 0 means the caller passed no size, so the view spans the size the atom's layout
    // declares; any read past the view fails with kSizeMessage.
    return ByteView(atom, size != 0 ? size : declaredSize, order, kSizeMessage);
}

int Quor2MetaDataHandler::findColorSpace(const std::string& text, size_t nameOffset) const
{
    // getColorSpace returns null for empty slots, and those are skipped, so an index that is
    // returned always names a present colour space.
    for (int index = 0; index < static_cast<int>(kColorSpaceSlotCount); ++index) {
        const ColorSpaceInfo* space = m_core->getColorSpace(index);
        if (space != nullptr && space->hasName(text.c_str(), nameOffset)) {
            return index;
        }
    }
    return -1;
}

void Quor2MetaDataHandler::followTargetColorSpace(const ColorSpaceInfo* current, int index)
{
    const ColorSpaceInfo* space = m_core->getColorSpace(index);
    // A null current target always takes the new index; otherwise the look file is touched only
    // when the names differ.
    if (current == nullptr || !space->hasName(current->getName(), 0)) {
        m_core->getLookFile().setTargetColorSpace(index);
    }
}

void Quor2MetaDataHandler::writeParameterValues(uint8_t* out, std::span<const unsigned> ids, ByteOrder order) const
{
    for (const unsigned id : ids) {
        double value = 0.0;
        m_core->getParam(id, value);
        // The write helper returns the position after the 4 bytes it wrote, so consecutive ids
        // land at consecutive floats; the double is narrowed to float.
        out = order == ByteOrder::Big ? writeBeF32(out, static_cast<float>(value))
                                      : writeF32(out, static_cast<float>(value));
    }
}

int Quor2MetaDataHandler::applyParameterValues(const ByteView& atom, uint64_t offset,
                                               std::span<const unsigned> ids) const
{
    int result = ErrorCodeSuccess;
    for (size_t i = 0; i < ids.size(); ++i) {
        // The value for the i-th id sits at offset + 4 * i; with offset 4, the third id is read at
        // 12.
        const int code = m_core->setParam(ids[i], static_cast<double>(atom.f32(offset + 4 * i)));
        // Only the first failing code is kept, but the loop goes on, so later ids are still set.
        if (result == ErrorCodeSuccess) {
            result = code;
        }
    }
    return result;
}

void Quor2MetaDataHandler::resetParameters(std::span<const unsigned> ids) const
{
    for (const unsigned id : ids) {
        m_core->resetParam(id);
    }
}

} // namespace camera_image_core
