// The binary part of a record request: what a client encodes is what the service decodes, and a part
// that breaks the layout is refused whole.
#include "net/wire/RecordRequest.h"
#include "platform/ado/core/Constants.h"
#include "platform/ado/RowsImage.h"

#include <gtest/gtest.h>

namespace {

using wire::Bytes;

std::shared_ptr<const Bytes> Blob(std::string text) {
    return std::make_shared<const Bytes>(text.begin(), text.end());
}

StoredRow Page(const std::string& id, const std::string& bytes) {
    // Every page has the same four columns in the same order, which encoding several files
    // together depends on.
    return {{{"RID", "P1"}, {"WID", "W|1#"}, {"ID", id}, {"BZ", ""}}, Blob(bytes)};
}

RecordRows Sample() {
    RecordRows rows;
    rows.arrStatements = {"update ad02 set zt=2 where rid='P1'", "delete from ad03 where pid='CELL'"};
    // The value of wjm carries the characters |, # and %, and qsrq is empty, so the round trip
    // covers separators inside a value as well as a value of no length.
    rows.record = {{{"rid", "P1"}, {"wid", "W|1#"}, {"wjm", "信访|举报#1%"}, {"qsrq", ""}}, Blob("document")};
    // The explicit length 6 keeps the leading zero byte: the bytes are 00, FF, a space and "two".
    // Without it the string would end at once and the blob would be empty.
    rows.arrFiles = {Page("F1", "one"), Page("F2", std::string("\0\xff two", 6))};
    return rows;
}

void ExpectSame(const RecordRows& a, const RecordRows& b) {
    EXPECT_EQ(a.arrStatements, b.arrStatements);
    EXPECT_EQ(a.record.arrValues, b.record.arrValues);
    // Fatal checks stand before each use they protect: the pointers before they are dereferenced,
    // the file counts before one index walks both lists.
    ASSERT_TRUE(a.record.pBlob && b.record.pBlob);
    EXPECT_EQ(*a.record.pBlob, *b.record.pBlob);
    ASSERT_EQ(a.arrFiles.size(), b.arrFiles.size());
    for (std::size_t i = 0; i < a.arrFiles.size(); ++i) {
        EXPECT_EQ(a.arrFiles[i].arrValues, b.arrFiles[i].arrValues);
        EXPECT_EQ(*a.arrFiles[i].pBlob, *b.arrFiles[i].pBlob);
    }
}

// The three parts of a binary part, each after its length.
Bytes Parts(const std::vector<Bytes>& images) {
    Bytes out;
    for (const Bytes& image : images) {
        // Each length is four bytes, lowest byte first: an image of 300 bytes is preceded by 2C 01
        // 00 00. Nothing here fixes the number of images, so a test can also build a part with too
        // few.
        const auto n = static_cast<std::uint32_t>(image.size());
        out.insert(out.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                               static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)});
        out.insert(out.end(), image.begin(), image.end());
    }
    return out;
}

// An image of the given columns (name, type) and rows of cells.
Bytes Image(const std::vector<std::pair<std::string, int>>& columns,
            const std::vector<std::vector<ado::Variant>>& rows) {
    // Collects the image in memory, appending each piece in the order the writer hands it over.
    struct Sink : ado::ImageSink {
        void Put(const std::uint8_t* bytes, std::size_t size) override { out.insert(out.end(), bytes, bytes + size); }
        Bytes out;
    } sink;
    std::vector<ado::ImageColumn> info;
    for (const auto& [name, type] : columns) {
        info.push_back({name, type});
    }
    // The writer asks for cells by row and column, so each row needs as many cells as there are
    // columns. With no rows the callback has nothing to deliver, and the image describes columns
    // alone.
    EXPECT_TRUE(ado::WriteRowsImage(sink, info, rows.size(), [&](std::size_t r, std::size_t c) { return rows[r][c]; }));
    return sink.out;
}

TEST(RecordRequest, RowsRoundTripWithSeparatorsBinaryAndEmptyParts) {
    const RecordRows rows = Sample();
    const std::optional<Bytes> binary = wire::EncodeRecordRows(rows);
    ASSERT_TRUE(binary);
    const std::optional<RecordRows> back = wire::DecodeRecordRows(binary->data(), binary->size());
    ASSERT_TRUE(back);
    ExpectSame(*back, rows);

    // The smallest request here: no statements, no files and a single value beside the blob. The
    // empty lists must come back as empty lists.
    RecordRows bare;
    bare.record = {{{"wid", "W2"}}, Blob("d")};
    const std::optional<Bytes> bareBinary = wire::EncodeRecordRows(bare);
    ASSERT_TRUE(bareBinary);
    const std::optional<RecordRows> bareBack = wire::DecodeRecordRows(bareBinary->data(), bareBinary->size());
    ASSERT_TRUE(bareBack);
    ExpectSame(*bareBack, bare);
}

TEST(RecordRequest, TheFrameOfARecordSharesItsLargeBlobsAndIsTheFrameOfItsBytes) {
    RecordRows rows = Sample();
    const auto picture = std::make_shared<const Bytes>(200000, 0x5A);
    // The picture borrows the first file's values so that its columns match those of the other
    // files; otherwise the rows would not encode at all.
    rows.arrFiles.push_back({rows.arrFiles[0].arrValues, picture});
    const std::optional<wire::FrameBytes> parts = wire::EncodeRecordParts(rows);
    ASSERT_TRUE(parts);
    const std::optional<Bytes> binary = wire::EncodeRecordRows(rows);
    ASSERT_TRUE(binary);
    // The shared form and the plain one must agree byte for byte, first as a binary part and then,
    // below, inside a whole frame.
    EXPECT_EQ(parts->Flatten(), *binary);
    std::optional<wire::FrameBytes> frame = wire::BuildFrame("214|2", std::move(*parts));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Flatten(), *wire::BuildFrame("214|2", binary->data(), binary->size()));
    // Written piece by piece, the picture goes from where the rows hold it: no piece copies it.
    bool shared = false;
    for (std::size_t at = 0; at < frame->Size();) {
        const auto [piece, size] = frame->From(at);
        // The offset advances by the size of each piece, so an empty piece would keep the loop
        // from ending; the fatal check stops it.
        ASSERT_GT(size, 0u);
        // Addresses are compared, not contents: only a piece that starts at the picture's own
        // buffer proves sharing. Smaller pieces may live elsewhere, but one of 200000 bytes or
        // more at another address counts as a copy.
        shared = shared || piece == picture->data();
        EXPECT_FALSE(piece != picture->data() && size >= picture->size()) << "a copy of the picture at " << at;
        at += size;
    }
    EXPECT_TRUE(shared);
}

TEST(RecordRequest, FilesThatDoNotShareTheirColumnsAreNotEncoded) {
    RecordRows rows = Sample();
    // Drops BZ from the second file, leaving it three columns against the first file's four.
    rows.arrFiles[1].arrValues.pop_back();
    EXPECT_FALSE(wire::EncodeRecordRows(rows));
}

TEST(RecordRequest, ABinaryPartThatBreaksTheLayoutIsRefused) {
    const Bytes good = *wire::EncodeRecordRows(Sample());
    const ado::Variant text("x");
    const ado::Variant bytes(ado::Bytes{1});
    // These three images are a minimal valid request, and the cases below mostly swap or damage
    // one of them, so that a refusal comes from that one change.
    const Bytes statements = Image({{"SQL", ado::adLongVarWChar}}, {{text}});
    const Bytes record = Image({{"WID", ado::adLongVarWChar}, {"SJ", ado::adLongVarBinary}}, {{text, bytes}});
    // A request without files still carries a third image, one with columns and no rows.
    const Bytes noFiles = Image({{"SJ", ado::adLongVarBinary}}, {});
    // Proves the hand-built baseline decodes; without this the refusals below could come from a
    // mistake in the helpers. Both temporaries live until the full expression ends, so the pointer
    // stays valid during the call.
    ASSERT_TRUE(wire::DecodeRecordRows(Parts({statements, record, noFiles}).data(),
                                       Parts({statements, record, noFiles}).size()));
    // The cases go from the outside in: first the lengths and the number of parts, then a damaged
    // image, then the record's row count, its SJ column and the type of its values, and last the
    // statements. A cut after two bytes ends inside the first four-byte length.
    struct Case {
        const char* name;
        Bytes binary;
    } cases[] = {
        {"nothing", {}},
        {"cut in a length", Bytes(good.begin(), good.begin() + 2)},
        {"cut in the last image", Bytes(good.begin(), good.end() - 1)},
        {"a byte after the parts",
         [&] {
             // Works on a copy, since good is const and other cases cut from it. The extra zero
             // follows three complete parts, so decoding has to notice that bytes are left over.
             Bytes b = good;
             b.push_back(0);
             return b;
         }()},
        {"two parts", Parts({statements, record})},
        {"a broken image", Parts({statements, Bytes(record.begin(), record.end() - 1), noFiles})},
        {"a record of no row", Parts({statements, noFiles, noFiles})},
        {"a record of two rows",
         Parts({statements,
                Image({{"WID", ado::adLongVarWChar}, {"SJ", ado::adLongVarBinary}}, {{text, bytes}, {text, bytes}}),
                noFiles})},
        {"a row without SJ", Parts({statements, Image({{"WID", ado::adLongVarWChar}}, {{text}}), noFiles})},
        {"SJ as text", Parts({statements, Image({{"SJ", ado::adLongVarWChar}}, {{text}}), noFiles})},
        {"two SJ columns",
         Parts({statements, Image({{"SJ", ado::adLongVarBinary}, {"SJ", ado::adLongVarBinary}}, {{bytes, bytes}}),
                noFiles})},
        {"a value that is no text", Parts({statements,
                                           Image({{"WID", ado::adInteger}, {"SJ", ado::adLongVarBinary}},
                                                 {{ado::Variant(std::int64_t{7}), bytes}}),
                                           noFiles})},
        {"a statement that is no text", Parts({Image({{"SQL", ado::adLongVarWChar}}, {{bytes}}), record, noFiles})},
        {"statements in two columns",
         Parts({Image({{"SQL", ado::adLongVarWChar}, {"X", ado::adLongVarWChar}}, {{text, text}}), record, noFiles})},
    };
    for (const Case& c : cases) {
        // The case name is printed on failure, as the bytes alone would not tell which layout rule
        // was let through.
        EXPECT_FALSE(wire::DecodeRecordRows(c.binary.data(), c.binary.size())) << c.name;
    }
}

TEST(RecordRequest, VersionsArePlainDecimalNumbers) {
    // A sign, a trailing space, a letter and an empty text each give no version, and so does
    // 99999999999, which is beyond a 32-bit int.
    const struct {
        const char* text;
        std::optional<int> version;
    } cases[] = {{"2", 2},
                 {"10", 10},
                 {"", std::nullopt},
                 {"-2", std::nullopt},
                 {"2 ", std::nullopt},
                 {"x", std::nullopt},
                 {"99999999999", std::nullopt}};
    for (const auto& c : cases) {
        // Comparing optionals checks both outcomes at once: an empty one equals only another empty
        // one, so a refused text cannot pass as the number 0.
        EXPECT_EQ(wire::ParseProtocolVersion(c.text), c.version) << c.text;
    }
}

} // namespace
