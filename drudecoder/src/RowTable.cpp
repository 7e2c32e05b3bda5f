/*
 * Backs RowTable with an anonymous private mapping, so a new table reads as all zeros, which makes
 * every row missing until written. The destructor unmaps the same byte count from m_count, and a
 * move hands the mapping over by nulling the source.
 */
#include "RowTable.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace dru {

RowTable::RowTable(uint32_t count)
    : m_count(count)
{
    // A zero length is rejected by mmap, so an empty table keeps m_rows null and present() reports
    // false.
    if (count == 0)
        return;
    void* mapped =
        mmap(nullptr, mappedBytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    m_rows = static_cast<RowSpan*>(mapped);
}

RowTable::~RowTable()
{
    if (m_rows)
        munmap(m_rows, mappedBytes());
}

RowTable::RowTable(RowTable&& other) noexcept
    : m_rows(std::exchange(other.m_rows, nullptr))
    , m_count(std::exchange(other.m_count, 0))
{
}

RowTable& RowTable::operator=(RowTable&& other) noexcept
{
    if (this != &other) {
        // Moving the old contents into a local makes its destructor unmap them at the end of this
        // block, before this object takes over the other's mapping.
        RowTable old(std::move(*this));
        m_rows = std::exchange(other.m_rows, nullptr);
        m_count = std::exchange(other.m_count, 0);
    }
    return *this;
}

} // namespace dru
