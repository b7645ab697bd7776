#pragma once

#include "platform/ado/core/Variant.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ado::detail {

// The cells of a result, row after row, in a compact form: numbers and dates inside a 16-byte slot,
// texts side by side in chunks, blobs shared. A large result takes its slots and text chunks from a
// pool that keeps what closed results gave back, so opening one large recordset after another reuses
// memory instead of asking the system for fresh pages each time (that, far more than copying the
// values, was what holding a result cost). Small results live on the ordinary heap.
class CellStore {
public:
    CellStore() = default;
    ~CellStore();
    CellStore(CellStore&& other) noexcept;
    CellStore& operator=(CellStore&& other) noexcept;
    CellStore(const CellStore&) = delete;
    CellStore& operator=(const CellStore&) = delete;

    // Empties the store for rows of the width.
    void SetWidth(std::size_t width);
    std::size_t Width() const { return m_width; }
    std::size_t RowCount() const { return m_width == 0 ? 0 : m_count / m_width; }

    // Appends the next cell; a row is complete after Width() cells.
    void PushNull();
    void PushInteger(std::int64_t value);
    void PushDouble(double value);
    void PushText(std::string_view text);
    // A text of a date column: read back as a date when it reads as one, else as the text.
    void PushDateText(std::string_view text);
    void PushBytes(std::shared_ptr<const Bytes> bytes);
    void Push(const Variant& value);

    Variant Get(std::size_t row, std::size_t column) const;
    bool IsNull(std::size_t row, std::size_t column) const;
    Variant::Kind KindAt(std::size_t row, std::size_t column) const;
    void Set(std::size_t row, std::size_t column, const Variant& value);

private:
    struct Slot {
        std::uint64_t payload = 0; // integer, double bits, packed date, or the address of a text
        std::uint32_t size = 0;    // text length, or the index of a blob
        std::uint8_t kind = 0;
    };
    struct TextChunk {
        char* data = nullptr;
        std::size_t capacity = 0;
        bool pooled = false;
    };

    Slot& NewSlot();
    Slot& SlotAt(std::size_t index) const;
    const char* KeepText(std::string_view text);
    void Fill(Slot& slot, const Variant& value);
    Variant ValueOf(const Slot& slot) const;
    void Release() noexcept;

    std::size_t m_width = 0;
    std::size_t m_count = 0;
    std::vector<Slot> m_smallSlots;  // while the result is small
    std::vector<Slot*> m_slotChunks; // once it is not: pooled chunks of slots
    std::vector<TextChunk> m_textChunks;
    std::size_t m_textUsed = 0;  // bytes used of the last text chunk
    std::size_t m_textTotal = 0; // bytes of all texts kept
    std::vector<std::unique_ptr<char[]>> m_largeTexts;
    std::vector<std::shared_ptr<const Bytes>> m_blobs;
};

} // namespace ado::detail
