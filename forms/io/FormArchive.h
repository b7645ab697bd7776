#pragma once

#include "forms/hooks/FormServices.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The object archive stream that form documents are kept in: little-endian integers without alignment,
// doubles, raw structures, length-prefixed GBK texts, collection counts and object tags.
//
// One archive either stores (appends to its own buffer) or loads (reads a byte range it does not own).
// Reading never throws and never trusts a length: the first fault (a short stream, a count or size larger
// than the bytes that remain, a malformed tag) puts the archive into the failed state with a message and
// the offset where it happened; every later read returns zero or empty, so records can read on and check
// Failed() at their own pace. Texts are UTF-8 inside the program and GBK in the stream.
namespace forms {

class FormArchive {
public:
    // The stamp a document carries when it is written; every gated field of the records is present.
    static constexpr std::int32_t kCurrentStamp = 20130913;
    // Records nest (layers inside layers); a damaged document must not recurse without bound.
    static constexpr int kMaxNesting = 64;

    // A storing archive with an empty buffer. The records it stores and reads take the program's services
    // from it; without them they are stored and read as the model alone.
    explicit FormArchive(const FormServices& services = {});
    // A loading archive over bytes that must outlive it.
    explicit FormArchive(std::string_view bytes, const FormServices& services = {});
    // The archive reads through a view: a temporary text would be gone before the first read.
    explicit FormArchive(std::string&&, const FormServices& = {}) = delete;

    const FormServices& Services() const { return m_services; }

    bool IsStoring() const { return m_storing; }
    bool IsLoading() const { return !m_storing; }

    // The document stamp of the document being read or written; the records read their gated fields
    // only when it passes the gate.
    std::int32_t Stamp() const { return m_stamp; }
    void SetStamp(std::int32_t stamp) { m_stamp = stamp; }

    // --- storing ---
    void WriteByte(std::uint8_t value);
    void WriteWord(std::uint16_t value);
    void WriteInt32(std::int32_t value);
    void WriteUInt32(std::uint32_t value);
    void WriteDouble(double value);
    void WriteBytes(const void* data, std::size_t size);
    // A text in the 8-bit string encoding; fails the archive when GBK cannot hold a character.
    void WriteString(std::string_view utf8);
    // A collection count: a word below 0xFFFF, else 0xFFFF and a 32-bit count.
    void WriteCount(std::uint32_t count);
    void WriteStringArray(const std::vector<std::string>& strings);
    // The tag before an object of the class: the class description the first time the class appears in
    // this stream, its index afterwards. The object takes the next index.
    void WriteNewObjectTag(std::string_view className);

    const std::string& Data() const { return m_buffer; }
    std::string TakeData() { return std::move(m_buffer); }

    // --- loading ---
    std::uint8_t ReadByte();
    std::uint16_t ReadWord();
    std::int32_t ReadInt32();
    std::uint32_t ReadUInt32();
    double ReadDouble();
    bool ReadBytes(void* data, std::size_t size);
    std::string ReadString();
    std::uint32_t ReadCount();
    std::vector<std::string> ReadStringArray();

    enum class TagKind { Null, NewObject, Reference };
    struct ObjectTag {
        TagKind kind = TagKind::Null;
        std::string className;   // for a new object: its class
        std::uint32_t index = 0; // for a reference: the index of the object named
    };
    // Reads one object tag in any form the format allows. A new object takes the next index at once.
    ObjectTag ReadObjectTag();

    std::size_t Offset() const { return m_pos; }
    std::size_t Remaining() const { return m_input.size() - m_pos; }
    bool AtEnd() const { return m_pos == m_input.size(); }
    // Fails the archive unless count items of at least minBytesEach bytes can still follow.
    bool CheckCount(std::int64_t count, std::size_t minBytesEach, std::string_view what);

    // --- nesting guard for records that contain records of their own kind ---
    bool EnterNested();
    void LeaveNested() { --m_depth; }

    // --- what one document may cost to read ---
    // Grid positions of all layers, and pixels of all pictures decoded while reading: a few bytes of a
    // damaged or hostile document must not cost gigabytes or seconds. Stored documents stay far below.
    static constexpr std::int64_t kGridPositionBudget = std::int64_t{1} << 22;
    static constexpr std::int64_t kPicturePixelBudget = std::int64_t{1} << 25;
    // Fails the archive when the positions or pixels would exceed what is left of the document's budget.
    bool SpendGridPositions(std::int64_t positions);
    bool SpendPicturePixels(std::int64_t pixels);

    // --- state ---
    bool Failed() const { return m_failed; }
    const std::string& Error() const { return m_error; }
    // Keeps the first fault only; later faults are consequences of it.
    void Fail(std::string_view reason);

private:
    bool Take(std::size_t size, const unsigned char*& at);
    std::uint64_t ReadStringLength(bool& wide);

    bool m_storing;
    FormServices m_services;
    std::int32_t m_stamp = kCurrentStamp;
    std::string m_buffer;
    std::string_view m_input;
    std::size_t m_pos = 0;
    int m_depth = 0;
    std::int64_t m_gridPositions = 0;
    std::int64_t m_picturePixels = 0;
    bool m_failed = false;
    std::string m_error;

    // Object and class indices of this stream: index 0 is the null entry.
    struct MapEntry {
        bool isClass = false;
        std::string className;
    };
    std::vector<MapEntry> m_loadMap;
    std::vector<std::pair<std::string, std::uint32_t>> m_storedClasses;
    std::uint32_t m_storeCount = 1;
};

} // namespace forms
