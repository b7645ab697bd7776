/*
 * Holds the cells of a result as one flat run of 16-byte slots, addressed by row * width + column,
 * with texts and blobs kept beside them. The Push calls append slots through NewSlot, while
 * KeepText copies a text to an address that stays put, so slots can move without touching it.
 * Slots begin in a vector and texts in small heap chunks; growth takes both to 2 MiB chunks from a
 * pool that all stores share. SetWidth comes before the first cell, since it empties the store.
 * Release returns the chunks, and the destructor, SetWidth and move assignment all go through it.
 */
#include "platform/ado/core/CellStore.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace ado::detail {
namespace {

// kNull must stay 0, the value a Slot's kind starts with: a fresh slot is a null cell without
// further writing.
enum SlotKind : std::uint8_t { kNull, kInteger, kDouble, kDate, kText, kDateText, kBytes };

// Chunks of 2 MiB, aligned so that the system can back each with one large page. Closed results give
// theirs back; up to kKeptChunks wait for the next large result.
constexpr std::size_t kChunkBytes = std::size_t{2} << 20;
// At 2 MiB each, the pool holds back at most 32 MiB; chunks given beyond that are freed.
constexpr std::size_t kKeptChunks = 16;

class ChunkPool {
public:
    char* Take() {
        {
            // The lock covers the list alone, so a thread waiting for the system to allocate does
            // not hold up the others. A reused chunk still has its old contents.
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                char* chunk = m_free.back();
                m_free.pop_back();
                return chunk;
            }
        }
        void* chunk = nullptr;
        if (posix_memalign(&chunk, kChunkBytes, kChunkBytes) != 0) {
            throw std::bad_alloc();
        }
        // Large pages are a hint: the result is ignored because the chunk works without them.
        madvise(chunk, kChunkBytes, MADV_HUGEPAGE);
        return static_cast<char*>(chunk);
    }
    void Give(char* chunk) {
        {
            std::lock_guard lock(m_mutex);
            if (m_free.size() < kKeptChunks) {
                m_free.push_back(chunk);
                return;
            }
        }
        std::free(chunk);
    }

private:
    std::mutex m_mutex;
    std::vector<char*> m_free;
};

// Never destroyed: a result that outlives the other statics at exit still gives its chunks back.
ChunkPool& Pool() {
    static ChunkPool* pool = new ChunkPool();
    return *pool;
}

// Slots up to this count stay on the heap; a larger result moves to pooled chunks.
constexpr std::size_t kSmallSlots = 4096;
// Texts up to this many bytes in all go into small heap chunks of kSmallTextChunk bytes.
constexpr std::size_t kSmallTextTotal = 64 * 1024;
constexpr std::size_t kSmallTextChunk = 8 * 1024;
// A text longer than this has an allocation of its own.
constexpr std::size_t kLargeText = 64 * 1024;

// Packs the year into 16 bits from bit 40 and the other parts into a byte each below it.
// 2024-03-05 14:30:15 becomes 0x07E803050E1E0F: 07E8 is 2024, then 03, 05, 0E, 1E, 0F.
std::uint64_t PackDate(const DateTime& d) {
    return (static_cast<std::uint64_t>(static_cast<std::uint16_t>(d.year)) << 40) |
           (static_cast<std::uint64_t>(d.month & 0xFF) << 32) | (static_cast<std::uint64_t>(d.day & 0xFF) << 24) |
           (static_cast<std::uint64_t>(d.hour & 0xFF) << 16) | (static_cast<std::uint64_t>(d.minute & 0xFF) << 8) |
           static_cast<std::uint64_t>(d.second & 0xFF);
}

DateTime UnpackDate(std::uint64_t p) {
    DateTime d;
    // Going through int16_t brings back the sign: a year of -1 is packed as 0xFFFF and read as -1
    // again, not 65535.
    d.year = static_cast<std::int16_t>(static_cast<std::uint16_t>(p >> 40));
    d.month = static_cast<int>((p >> 32) & 0xFF);
    d.day = static_cast<int>((p >> 24) & 0xFF);
    d.hour = static_cast<int>((p >> 16) & 0xFF);
    d.minute = static_cast<int>((p >> 8) & 0xFF);
    d.second = static_cast<int>(p & 0xFF);
    return d;
}

} // namespace

CellStore::~CellStore() {
    Release();
}

// The members have their defaults by now, so the Release inside the assignment finds nothing to
// give back.
CellStore::CellStore(CellStore&& other) noexcept {
    *this = std::move(other);
}

CellStore& CellStore::operator=(CellStore&& other) noexcept {
    if (this != &other) {
        // This store's own chunks go back first; the lists that own them are overwritten below.
        Release();
        m_width = other.m_width;
        m_count = other.m_count;
        m_smallSlots = std::move(other.m_smallSlots);
        m_slotChunks = std::move(other.m_slotChunks);
        m_textChunks = std::move(other.m_textChunks);
        m_textUsed = other.m_textUsed;
        m_textTotal = other.m_textTotal;
        m_largeTexts = std::move(other.m_largeTexts);
        m_blobs = std::move(other.m_blobs);
        // The chunk lists hold bare pointers, so the source must not keep them, or both stores
        // would give back the same chunk.
        other.m_slotChunks.clear();
        other.m_textChunks.clear();
        other.m_count = 0;
        other.m_textUsed = 0;
        other.m_textTotal = 0;
    }
    return *this;
}

void CellStore::Release() noexcept {
    for (Slot* chunk : m_slotChunks) {
        Pool().Give(reinterpret_cast<char*>(chunk));
    }
    for (const TextChunk& chunk : m_textChunks) {
        // The flag decides who frees the chunk: pooled ones come from posix_memalign, the small
        // ones from new[].
        if (chunk.pooled) {
            Pool().Give(chunk.data);
        } else {
            delete[] chunk.data;
        }
    }
    m_slotChunks.clear();
    m_textChunks.clear();
    m_smallSlots.clear();
    m_largeTexts.clear();
    m_blobs.clear();
    m_count = 0;
    m_textUsed = 0;
    m_textTotal = 0;
}

void CellStore::SetWidth(std::size_t width) {
    Release();
    m_width = width;
}

// Appends a null slot and counts it. Cells 0 to 4095 live in the vector; cell 4096 moves them all
// to the first chunk, which has room for 131072 slots, so cell 131072 opens the second. The
// reference holds only until the next NewSlot, which may move the slots.
CellStore::Slot& CellStore::NewSlot() {
    static_assert(sizeof(Slot) == 16);
    constexpr std::size_t kChunkSlots = kChunkBytes / sizeof(Slot);
    const std::size_t index = m_count++;
    if (m_slotChunks.empty()) {
        if (index < kSmallSlots) {
            return m_smallSlots.emplace_back();
        }
        // The result has grown large: its slots move to pooled chunks.
        auto* first = reinterpret_cast<Slot*>(Pool().Take());
        // A plain copy is enough: a slot owns nothing, and the texts and blobs it refers to stay
        // where they are.
        std::memcpy(static_cast<void*>(first), m_smallSlots.data(), m_smallSlots.size() * sizeof(Slot));
        m_slotChunks.push_back(first);
        // Swapping with an empty vector frees its memory, which clear would keep.
        std::vector<Slot>().swap(m_smallSlots);
    }
    if (index / kChunkSlots >= m_slotChunks.size()) {
        m_slotChunks.push_back(reinterpret_cast<Slot*>(Pool().Take()));
    }
    Slot& slot = m_slotChunks[index / kChunkSlots][index % kChunkSlots];
    // A chunk from the pool carries the slots of an earlier result, so each slot is reset before
    // use.
    slot = Slot();
    return slot;
}

// Splits the index just as NewSlot does; the two must agree. The index is not checked. It is const
// for the readers yet gives a writable slot, which Set and PushDateText rely on.
CellStore::Slot& CellStore::SlotAt(std::size_t index) const {
    constexpr std::size_t kChunkSlots = kChunkBytes / sizeof(Slot);
    if (m_slotChunks.empty()) {
        return const_cast<Slot&>(m_smallSlots[index]);
    }
    return m_slotChunks[index / kChunkSlots][index % kChunkSlots];
}

// Copies the text and returns an address good until Release. No terminator is added, so the slot
// must hold the length. An empty text takes no room and gives null.
const char* CellStore::KeepText(std::string_view text) {
    if (text.empty()) {
        return nullptr;
    }
    m_textTotal += text.size();
    if (text.size() > kLargeText) {
        m_largeTexts.push_back(std::make_unique<char[]>(text.size()));
        std::memcpy(m_largeTexts.back().get(), text.data(), text.size());
        return m_largeTexts.back().get();
    }
    // m_textUsed describes the last chunk alone. With 8000 of 8192 bytes used, a text of 300 does
    // not fit the 192 left: a new chunk starts and that rest stays unused.
    if (m_textChunks.empty() || m_textChunks.back().capacity - m_textUsed < text.size()) {
        TextChunk chunk;
        // The total already includes this text. Past 64 KiB in all, or for a single text over 8
        // KiB, a pooled chunk is taken; it is sure to fit, as longer texts than kLargeText have
        // left above.
        if (m_textTotal <= kSmallTextTotal && text.size() <= kSmallTextChunk) {
            chunk.data = new char[kSmallTextChunk];
            chunk.capacity = kSmallTextChunk;
        } else {
            chunk.data = Pool().Take();
            chunk.capacity = kChunkBytes;
            chunk.pooled = true;
        }
        m_textChunks.push_back(chunk);
        m_textUsed = 0;
    }
    char* at = m_textChunks.back().data + m_textUsed;
    std::memcpy(at, text.data(), text.size());
    m_textUsed += text.size();
    return at;
}

void CellStore::PushNull() {
    NewSlot();
}

void CellStore::PushInteger(std::int64_t value) {
    Slot& slot = NewSlot();
    slot.kind = kInteger;
    slot.payload = static_cast<std::uint64_t>(value);
}

void CellStore::PushDouble(double value) {
    Slot& slot = NewSlot();
    slot.kind = kDouble;
    // The bits are copied because a cast would convert the number, turning 1.5 into 1.
    std::memcpy(&slot.payload, &value, sizeof value);
}

void CellStore::PushText(std::string_view text) {
    // Kept first, so that a failed allocation here leaves no cell counted.
    const char* kept = KeepText(text);
    Slot& slot = NewSlot();
    slot.kind = kText;
    slot.payload = reinterpret_cast<std::uintptr_t>(kept);
    slot.size = static_cast<std::uint32_t>(text.size());
}

void CellStore::PushDateText(std::string_view text) {
    PushText(text);
    // Only the kind changes; the text is parsed each time the cell is read.
    SlotAt(m_count - 1).kind = kDateText;
}

void CellStore::PushBytes(std::shared_ptr<const Bytes> bytes) {
    Slot& slot = NewSlot();
    slot.kind = kBytes;
    // The index the blob is about to get, so it must be read before the push.
    slot.size = static_cast<std::uint32_t>(m_blobs.size());
    // A null pointer becomes empty bytes: the cell stays a blob cell and does not turn null.
    m_blobs.push_back(bytes ? std::move(bytes) : std::make_shared<const Bytes>());
}

void CellStore::Fill(Slot& slot, const Variant& value) {
    // Clears what the slot held before, which is all a null needs.
    slot = Slot();
    switch (value.GetKind()) {
    case Variant::Kind::Null:
        return;
    case Variant::Kind::Integer:
        slot.kind = kInteger;
        slot.payload = static_cast<std::uint64_t>(value.AsInteger());
        return;
    case Variant::Kind::Double: {
        slot.kind = kDouble;
        const double d = value.AsDouble();
        std::memcpy(&slot.payload, &d, sizeof d);
        return;
    }
    case Variant::Kind::Date:
        slot.kind = kDate;
        slot.payload = PackDate(value.AsDate());
        return;
    case Variant::Kind::Text:
        slot.kind = kText;
        slot.payload = reinterpret_cast<std::uintptr_t>(KeepText(value.AsText()));
        slot.size = static_cast<std::uint32_t>(value.AsText().size());
        return;
    case Variant::Kind::Bytes:
        slot.kind = kBytes;
        slot.size = static_cast<std::uint32_t>(m_blobs.size());
        m_blobs.push_back(value.SharedBytes());
        return;
    }
}

void CellStore::Push(const Variant& value) {
    if (value.GetKind() == Variant::Kind::Text) {
        PushText(value.AsText()); // the text is kept before its slot is taken
        return;
    }
    Fill(NewSlot(), value);
}

Variant CellStore::ValueOf(const Slot& slot) const {
    switch (slot.kind) {
    case kInteger:
        return Variant(static_cast<long long>(slot.payload));
    case kDouble: {
        double d = 0;
        std::memcpy(&d, &slot.payload, sizeof d);
        return Variant(d);
    }
    case kDate:
        return Variant(UnpackDate(slot.payload));
    case kText:
    case kDateText: {
        // An empty text has a null address and length 0, which makes an empty view: it comes back
        // as empty text, not as null.
        const std::string_view text(reinterpret_cast<const char*>(slot.payload), slot.size);
        if (slot.kind == kDateText) {
            if (std::optional<DateTime> date = DateTime::Parse(text)) {
                return Variant(*date);
            }
        }
        return Variant(text);
    }
    case kBytes:
        return Variant(m_blobs[slot.size]);
    default:
        return Variant();
    }
}

Variant CellStore::Get(std::size_t row, std::size_t column) const {
    return ValueOf(SlotAt(row * m_width + column));
}

bool CellStore::IsNull(std::size_t row, std::size_t column) const {
    return SlotAt(row * m_width + column).kind == kNull;
}

Variant::Kind CellStore::KindAt(std::size_t row, std::size_t column) const {
    const Slot& slot = SlotAt(row * m_width + column);
    switch (slot.kind) {
    case kInteger:
        return Variant::Kind::Integer;
    case kDouble:
        return Variant::Kind::Double;
    case kDate:
        return Variant::Kind::Date;
    case kText:
        return Variant::Kind::Text;
    case kDateText:
        // Whether the text reads as a date is known only after parsing it, so this kind costs as
        // much as reading the value.
        return ValueOf(slot).GetKind();
    case kBytes:
        return Variant::Kind::Bytes;
    default:
        return Variant::Kind::Null;
    }
}

void CellStore::Set(std::size_t row, std::size_t column, const Variant& value) {
    // A replaced blob is let go at once (a copy of many rows through one recordset would otherwise keep
    // every blob it wrote); a replaced text stays in its chunk until the store goes: changes are few next
    // to the rows read.
    Slot& old = SlotAt(row * m_width + column);
    if (old.kind == kBytes) {
        // The entry itself stays, empty: erasing it would shift the indices that other slots hold.
        // A new blob is appended under a new index.
        m_blobs[old.size].reset();
    }
    if (value.GetKind() == Variant::Kind::Text) {
        const char* kept = KeepText(value.AsText());
        Slot& slot = SlotAt(row * m_width + column);
        slot = Slot();
        slot.kind = kText;
        slot.payload = reinterpret_cast<std::uintptr_t>(kept);
        slot.size = static_cast<std::uint32_t>(value.AsText().size());
        return;
    }
    Fill(SlotAt(row * m_width + column), value);
}

} // namespace ado::detail
