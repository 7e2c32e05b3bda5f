#include "QuorImageSdk/Platform/MemoryTransfers.h"

#include <string>
#include <utility>

namespace QuorImageSdk::Platform {

namespace {

Result refusal(const std::string& message)
{
    return Result(ResultCodeInvalidArgument, message.c_str());
}

// Whether rows [row, row + height) of pitch bytes lie within size bytes; an overflow does not.
bool rowsFit(size_t row, size_t height, size_t pitch, uint64_t size)
{
    size_t rows = 0;
    size_t end = 0;
    return !__builtin_add_overflow(row, height, &rows) && !__builtin_mul_overflow(rows, pitch, &end) && end <= size;
}

// Whether column + width stays within pitch; an overflow does not.
bool columnsFit(size_t column, size_t width, size_t pitch)
{
    size_t end = 0;
    return !__builtin_add_overflow(column, width, &end) && end <= pitch;
}

// Keeps a read-only source block alive among the objects of a proxy future.
class ConstBlockHolder final : public IInterfaceObject {
public:
    explicit ConstBlockHolder(SharedPtr<const IMemoryBlock>&& block) noexcept
        : m_block(std::move(block))
    {
    }
    void destroy() override { delete this; }

private:
    ~ConstBlockHolder() = default;

    SharedPtr<const IMemoryBlock> m_block;
};

} // namespace

Result checkTransferSize(const IMemoryBlock& source, const IMemoryBlock& target)
{
    if (target.getSize() < source.getSize()) {
        return refusal("Target block is too small: " + std::to_string(target.getSize()) + " < " +
                       std::to_string(source.getSize()));
    }
    return Result::success();
}

Result checkTransfer2DBounds(const IMemoryBlock& source, const IMemoryBlock& target, size_t widthBytes, size_t height,
                             size_t sourceRow, size_t sourceColumnBytes, size_t sourcePitch, size_t targetRow,
                             size_t targetColumnBytes, size_t targetPitch)
{
    if (widthBytes > sourcePitch || widthBytes > targetPitch) {
        return refusal("Pitch is too small: " + std::to_string(widthBytes) + " < " + std::to_string(sourcePitch) +
                       " or " + std::to_string(targetPitch));
    }
    // Every row must stay within its pitch, so that the row checks below cover each byte.
    for (const auto& [column, pitch] : {std::pair{sourceColumnBytes, sourcePitch}, {targetColumnBytes, targetPitch}}) {
        if (!columnsFit(column, widthBytes, pitch)) {
            return refusal("Column offset and width exceed the pitch: " + std::to_string(column) + " + " +
                           std::to_string(widthBytes) + " > " + std::to_string(pitch));
        }
    }
    if (!rowsFit(sourceRow, height, sourcePitch, source.getSize()) ||
        !rowsFit(targetRow, height, targetPitch, target.getSize())) {
        return refusal("Target or Source block is too small for pitch & height & offset");
    }
    return Result::success();
}

ProxyStorageTaskFuture::Storage keepTransferBlocksAlive(SharedPtr<const IMemoryBlock>&& source,
                                                        SharedPtr<IMemoryBlock>&& target)
{
    ProxyStorageTaskFuture::Storage storage;
    storage.reserve(2);
    storage.emplace_back(new ConstBlockHolder(std::move(source)));
    storage.push_back(std::move(target));
    return storage;
}

} // namespace QuorImageSdk::Platform
