// The table of where each row of a plane lies in a frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dru {

// Coded bytes of one plane row as offsets from the frame start: [start, end). start == 0 marks a
// missing row (no chunk can start before byte 53). Offsets rather than pointers, because the end
// of a cut-short last chunk lies past the frame.
struct RowSpan {
    uint64_t start;
    uint64_t end;
    bool missing() const { return start == 0; }
};

// A zero-filled table of row spans on an anonymous mapping made without reserving memory: only
// the pages of rows that are written become resident, so a frame declaring a huge height commits
// memory for the rows it really has, whatever allocator the process runs with.
class RowTable {
public:
    RowTable() = default;
    // Throws std::bad_alloc when the mapping cannot be made.
    explicit RowTable(uint32_t count);
    ~RowTable();
    RowTable(RowTable&& other) noexcept;
    RowTable& operator=(RowTable&& other) noexcept;
    RowTable(const RowTable&) = delete;
    RowTable& operator=(const RowTable&) = delete;

    uint32_t size() const { return m_count; }
    bool present() const { return m_rows != nullptr; }
    RowSpan& operator[](uint32_t i) { return m_rows[i]; }
    const RowSpan& operator[](uint32_t i) const { return m_rows[i]; }

private:
    size_t mappedBytes() const { return size_t{m_count} * sizeof(RowSpan); }

    RowSpan* m_rows = nullptr;
    uint32_t m_count = 0;
};

} // namespace dru
