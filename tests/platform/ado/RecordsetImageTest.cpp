// The recordset image: golden bytes, round trip through Save and Load, and refusal of broken images.
#include "platform/ado/Recordset.h"
#include "platform/ado/RecordsetImage.h"
#include "platform/ado/RowsImage.h"

#include <gtest/gtest.h>

namespace {

// Cells are one flat list, row after row, so its length has to be a multiple of the column count:
// four cells under two columns make two rows. The columns are set before the first cell is pushed.
ado::detail::ResultTable Table(std::vector<ado::detail::ColumnInfo> columns, const std::vector<ado::Variant>& cells) {
    ado::detail::ResultTable t;
    t.hasRows = true;
    t.SetColumns(std::move(columns));
    for (const ado::Variant& v : cells) {
        t.cells.Push(v);
    }
    return t;
}

// The image holds the rows named by index in `rows`, so a test has to list each row it wants: {0,
// 1} for both rows of SmallTable. The callback borrows `t`, which has to live only until SaveImage
// returns its bytes.
ado::Bytes Save(const ado::detail::ResultTable& t, const std::vector<std::size_t>& rows) {
    return ado::detail::SaveImage(t.columns, rows,
                                  [&](std::size_t row, std::size_t column) { return t.cells.Get(row, column); });
}

ado::detail::ResultTable SmallTable() {
    // The second row ends in a null, which the nullable MC column permits, while the text of the
    // first is one character but three bytes in UTF-8.
    return Table({{"ID", ado::adInteger, 4, false, "", ""}, {"MC", ado::adVarWChar, 10, true, "", ""}},
                 {ado::Variant(1), ado::Variant("中"), ado::Variant(2), ado::Variant()});
}

// Pins the layout itself: a change made alike to writing and reading would still pass a round
// trip, but not this comparison. Numbers stand lowest byte first, a text carries its length in
// bytes (3 here, not 1), and a null is its tag alone.
TEST(RecordsetImage, GoldenBytes) {
    const ado::Bytes image = Save(SmallTable(), {0, 1});
    const ado::Bytes expected = {
        'V', 'E', 'L', 'M', 'R', 'S',  'E',  'T',  1, 0, 0, 0, // magic, version 1, flags
        2,   0,   0,   0,                                      // two columns
        2,   0,   'I', 'D', 3,   0,    4,    0,    0, 0, 0,    // ID adInteger size 4 not nullable
        2,   0,   'M', 'C', 202, 0,    10,   0,    0, 0, 1,    // MC adVarWChar size 10 nullable
        2,   0,   0,   0,                                      // two rows
        1,   1,   0,   0,   0,   0,    0,    0,    0,          // integer 1
        4,   3,   0,   0,   0,   0xE4, 0xB8, 0xAD,             // text "中"
        1,   2,   0,   0,   0,   0,    0,    0,    0,          // integer 2
        0,                                                     // null
    };
    EXPECT_EQ(image, expected);
}

TEST(RecordsetImage, EveryValueKindRoundTrips) {
    std::vector<ado::detail::ColumnInfo> columns;
    for (const char* n : {"n", "d", "t", "s", "b", "z"}) {
        // All six columns are declared as text of size 0, though the cells hold other kinds. A
        // value's kind must therefore come back from the tag stored with the cell, not from the
        // column's type.
        columns.push_back({n, ado::adVarWChar, 0, true, "", ""});
    }
    const ado::detail::ResultTable t =
        Table(columns, {ado::Variant(-5), ado::Variant(2.75), ado::Variant(ado::DateTime{2013, 9, 13, 1, 2, 3}),
                        ado::Variant("档案"), ado::Variant(ado::Bytes{0, 1, 255}), ado::Variant()});
    const ado::Bytes image = Save(t, {0});
    const ado::detail::ResultTable back = ado::detail::LoadImage(image.data(), image.size());
    // Both counts are asserted first, so that the loop cannot ask for a cell that was not loaded.
    ASSERT_EQ(back.RowCount(), 1u);
    ASSERT_EQ(back.columns.size(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_TRUE(back.cells.Get(0, i) == t.cells.Get(0, i)) << i;
    }
}

TEST(RecordsetImage, BrokenImagesAreRefusedCleanly) {
    const ado::Bytes good = Save(SmallTable(), {0, 1});
    // Every cut short of the whole image, and one byte too many.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // A fresh recordset for each length, so the closed state checked below comes from this
        // load and not from an earlier one.
        ado::RecordsetPtr rs = ado::Recordset::Create();
        EXPECT_FALSE(rs->Load(good.data(), n)) << n;
        EXPECT_EQ(rs->GetState(), ado::adStateClosed);
    }
    ado::Bytes longer = good;
    longer.push_back(0);
    // Asks for the format error as well as the failure, so a load that fails for another reason
    // does not count.
    auto refused = [](const ado::Bytes& b) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        return !rs->Load(b) && rs->GetLastError().GetCode() == ado::kErrDataFormat;
    };
    EXPECT_TRUE(refused(longer));
    ado::Bytes version = good;
    // The version follows the eight bytes of the magic, hence index 8.
    version[8] = 2;
    EXPECT_TRUE(refused(version));
    ado::Bytes tag = good;
    tag[41] = 9; // first cell's tag
    EXPECT_TRUE(refused(tag));
    ado::Bytes rows = good;
    rows[37] = 0xFF; // a row count far beyond the bytes
    rows[38] = 0xFF;
    EXPECT_TRUE(refused(rows));
    ado::Bytes utf8 = good;
    // The text cell has its tag at 51, its length at 52 to 55 and E4 B8 AD at 56 to 58. 0xFF never
    // occurs in UTF-8, and as the length stays 3, only a check of the encoding can refuse this
    // image.
    utf8[56] = 0xFF; // inside the text
    EXPECT_TRUE(refused(utf8));
}

// Put appends, so an image may arrive in pieces of any size. A sink is never emptied, so each
// image needs a new one.
struct BytesSink : ado::ImageSink {
    void Put(const std::uint8_t* bytes, std::size_t size) override { out.insert(out.end(), bytes, bytes + size); }
    ado::Bytes out;
};

// A request that carries tables of its own writes and reads them through calls that answer, never throw.
TEST(RecordsetImage, RowsWrittenAndReadWithoutARecordsetAnswerWithTheirResult) {
    const std::vector<ado::ImageColumn> columns = {{"MC", ado::adLongVarWChar}, {"SJ", ado::adLongVarBinary}};
    // The second row pairs a null with a byte value of length zero: neither has content, yet both
    // must come back equal to what was written.
    const std::vector<std::vector<ado::Variant>> cells = {{ado::Variant("档案"), ado::Variant(ado::Bytes{0, 255})},
                                                          {ado::Variant(), ado::Variant(ado::Bytes{})}};
    BytesSink sink;
    // The row count is passed ahead of the cells because it precedes them in the image; the
    // callback then supplies each cell by row and column.
    ASSERT_TRUE(ado::WriteRowsImage(sink, columns, cells.size(),
                                    [&](std::size_t row, std::size_t column) { return cells[row][column]; }));
    // The image of a recordset: Load reads it as Save wrote it.
    ado::RecordsetPtr rs = ado::Recordset::Create();
    ASSERT_TRUE(rs->Load(sink.out));
    EXPECT_EQ(rs->GetRecordCount(), 2);

    const std::optional<ado::RowsImage> back = ado::ReadRowsImage(sink.out.data(), sink.out.size());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Columns().size(), 2u);
    EXPECT_EQ(back->Columns()[1].name, "SJ");
    EXPECT_EQ(back->Columns()[1].type, ado::adLongVarBinary);
    ASSERT_EQ(back->RowCount(), 2u);
    for (std::size_t r = 0; r < cells.size(); ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            EXPECT_TRUE(back->Cell(r, c) == cells[r][c]) << r << "," << c;
        }
    }

    for (std::size_t n = 0; n < sink.out.size(); ++n) {
        EXPECT_FALSE(ado::ReadRowsImage(sink.out.data(), n)) << n;
    }
    BytesSink wide;
    // One column above the limit, with no rows, so the refusal can only be due to the number of
    // columns.
    const std::vector<ado::ImageColumn> tooMany(ado::detail::kMaxImageColumns + 1, {"C", ado::adVarWChar});
    EXPECT_FALSE(ado::WriteRowsImage(wide, tooMany, 0, [](std::size_t, std::size_t) { return ado::Variant(); }));
}

} // namespace
