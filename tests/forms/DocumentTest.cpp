/*
 * Checks how form documents are read from and written to byte streams, in GoogleTest cases that
 * mostly compare exact bytes or feed in damaged ones. SmallDocument builds a document through the
 * object model, and SmallDocumentBytes spells out the same document by hand for a given format
 * stamp, so reader and writer are each held against bytes that neither produced. Other cases cover
 * fields that depend on the stamp, oversized claims, the first page's picture id, saving to files
 * and temporary file names. The two builders must change together: a value set in just one breaks
 * the golden comparison.
 */
#include "forms/io/FormArchive.h"
#include "forms/document/FormDocument.h"
#include "forms/io/WorkingFolder.h"
#include "forms/model/CObjLayerCellItem.h"

#include "ByteBuilder.h"
#include "FakeServices.h"

#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <fstream>

namespace {

using forms::CObjLayer;
using forms::CObjLayerCellItem;
using forms::CObjPageItem;
using forms::FormDocument;
using formstest::AppendBase;
using formstest::BaseFields;
using formstest::ByteBuilder;

// The stamp the writer puts at the head of a document. In hex it is 0x01332C61, so a little-endian
// stream opens with 61 2C 33 01, the prefix spelled out in the raw strings below; a new current
// stamp means changing those strings too.
constexpr std::int32_t kCurrent = 20130913;

// Documents read and written with no view and no archive behind them.
const forms::FormServices services;

// One page, a root layer stacking one table layer of three cells, a page title: every gated field.
FormDocument::PageList SmallDocument() {
    // Several values here differ from the defaults that the older-stamp test expects, such as
    // reserved 7 against 0, table number 3 against 0 and edge mask 15 against 0. That difference
    // is what lets the test tell a field that was read from one that was skipped.
    FormDocument::PageList pages;
    auto page = std::make_unique<CObjPageItem>();
    page->m_text = "测试表";
    page->m_id = "PAGE-1";
    page->m_secondId = "PAGE-2";
    page->m_rect = {10, 10, 837, 1179};
    page->m_footnote = "附注";
    page->m_tableNumber = 3;
    page->m_tableNumberText = "3-1";
    page->m_reserved = 7;
    auto& root = page->m_rootLayer;
    root.m_id = "ROOT";
    root.m_secondId = "ROOT-2";
    CObjLayer* table = root.AddChildLayer(1);
    table->m_id = "L1";
    table->m_secondId = "L1-2";
    // The default is 1, so a 0 that comes back shows that the flag was really read.
    table->m_edgeFlag = 0;
    table->SetGrid(2, 2, {40, 60}, {});
    auto* caption = table->AddCell(1, 1, "姓名", CObjLayerCellItem::kCaption, 1, 1, "C1");
    caption->m_secondId = "C1-2";
    auto* name = table->AddCell(1, 2, "张三", CObjLayerCellItem::kLineText, 1, 1, "C2");
    name->m_secondId = "C2-2";
    name->m_edgeMask = 15;
    // One row high and two columns wide, this cell fills the whole second row of the 2 x 2 grid.
    auto* sex = table->AddCell(2, 1, "男", CObjLayerCellItem::kChoice, 1, 2, "C3");
    sex->m_secondId = "C3-2";
    // Gives the cell its group name and its choices. The golden bytes expect three of them, an
    // empty one, 男 and 女, so a change to this built-in list shows up as a byte difference.
    sex->FillChoiceLists("性别");
    // The title is given the bare address of its page. Moving the unique_ptr into the list later
    // hands over ownership without moving the page object, so that address stays good.
    auto title = std::make_unique<forms::CObjPageTitle>(page.get());
    title->m_text = "#xm#";
    title->m_id = "T1";
    title->m_secondId = "T1-2";
    title->m_topFraction = 0.25;
    title->m_leftFraction = 0.1;
    title->m_rightFraction = 0.2;
    page->m_titles.push_back(std::move(title));
    pages.push_back(std::move(page));
    return pages;
}

// The same document as the stream of a document of the stamp, written by hand with its gates.
std::string SmallDocumentBytes(std::int32_t stamp) {
    // With >, the stamp named still lacks the field: 20130407 has no second id, 20130408 has one.
    // The gates written with >= include the stamp they name. Fields follow one another without
    // names or tags, so one field too many or too few shifts everything after it.
    const bool fontSize = stamp > 20130227;
    const bool secondId = stamp > 20130407;
    ByteBuilder b;
    // Stamp, 16-bit page count, then the tag of a page whose class appears for the first time:
    // 0xFFFF, a zero word, the length of the class name (12) and the name itself without a
    // terminator.
    b.I32(stamp).U16(1).U16(0xFFFF).U16(0).U16(12).Raw("CObjPageItem");
    AppendBase(b, {5, "测试表", "PAGE-1", "PAGE-2", {10, 10, 837, 1179}}, fontSize, secondId);
    b.I32(55).I32(30).I32(55).I32(30);
    // A layer record nests: base fields, child count, the child layers in full, then its own cells
    // and grid. The root therefore opens here, and the rest of its fields come after the table
    // layer has ended.
    AppendBase(b, {5, "", "ROOT", "ROOT-2"}, fontSize, secondId);
    b.I32(1); // one child layer
    AppendBase(b, {5, "", "L1", "L1-2"}, fontSize, secondId);
    b.I32(0).I32(3); // no children, three cells
    struct Cell {
        int row, column, rowSpan, columnSpan, kind;
        const char* group;
        std::vector<const char*> choices;
        BaseFields base;
        int edgeMask;
    };
    // The order is that of the AddCell calls in SmallDocument. Tests rely on it too, reaching the
    // 张三 cell as index 1 of m_cells.
    const Cell cells[] = {
        {1, 1, 1, 1, 0, "", {}, {5, "姓名", "C1", "C1-2"}, 0},
        {1, 2, 1, 1, 1, "", {}, {5, "张三", "C2", "C2-2"}, 15},
        {2, 1, 1, 2, 5, "性别", {"", "男", "女"}, {5, "男", "C3", "C3-2"}, 0},
    };
    for (const auto& c : cells) {
        // The 0 after the group says that the cell has no photo. OldPhotoDocumentBytes writes 1 in
        // that place and follows it with a length and the photo's bytes.
        b.I32(c.row).I32(c.column).I32(c.rowSpan).I32(c.columnSpan).I32(c.kind).Str(c.group).I32(0);
        // This count is 16 bits wide, unlike the 32-bit counts of layers and cells. The choice
        // cell writes 3, as its empty first choice counts as well.
        b.U16(static_cast<std::uint16_t>(c.choices.size()));
        for (const char* choice : c.choices) {
            b.Str(choice);
        }
        AppendBase(b, c.base, fontSize, secondId);
        // The mask closes each cell's record, so it stands inside the loop; for stamps before this
        // one the next cell follows directly on the base fields.
        if (stamp >= 20130913) {
            b.I32(c.edgeMask);
        }
    }
    // A list is stored as its count and then its entries: 2, 40, 60 are two column widths, and the
    // next two zeros are empty lists. Weight 1 and a grid of 2 rows by 2 columns follow.
    b.I32(2).I32(40).I32(60).I32(0).I32(0).I32(1).I32(2).I32(2); // widths, heights, fixed, weight, grid
    if (stamp > 20130909) {
        b.I32(0); // edge flag
    }
    b.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0); // root: cells, widths, heights, fixed, weight, grid
    if (stamp > 20130909) {
        b.I32(1);
    }
    // Page kind 1, a form page, and an empty picture id.
    if (stamp > 20130306) {
        b.I32(1).Str("");
    }
    if (stamp > 20130623) {
        b.I32(7);
    }
    // A single gate covers the footer switch, the footnote, the table number and the title list,
    // here with one title. They appear or go missing together.
    if (stamp > 20130811) {
        b.I32(1).Str("附注").I32(3).I32(1);
        AppendBase(b, {5, "#xm#", "T1", "T1-2"}, fontSize, secondId);
        // The fractions come in the order top, left, right. SmallDocument does not set the last
        // number, so 1.0 also pins down a default of the title.
        b.F64(0.25).F64(0.1).F64(0.2).F64(1.0);
    }
    if (stamp >= 20130913) {
        b.Str("3-1");
    }
    return b.Bytes();
}

// Writes the pages and returns the bytes. A failed write marks the test as failed and prints the
// error, but the test goes on with whatever the bytes then hold, because an ASSERT cannot be used
// in a function that returns a value.
std::string WriteOrFail(FormDocument::PageList& pages, const forms::FormServices& with = services) {
    std::string bytes, error;
    EXPECT_TRUE(FormDocument::Write(with, pages, bytes, error)) << error;
    return bytes;
}

// Four bytes of stamp and a 16-bit page count of zero; an empty list of pages is a valid document.
TEST(FormDocumentFile, EmptyDocumentIsSixBytes) {
    FormDocument::PageList pages;
    EXPECT_EQ(WriteOrFail(pages), std::string("\x61\x2C\x33\x01\x00\x00", 6));
}

TEST(FormDocumentFile, SmallDocumentIsWrittenAsTheGoldenBytes) {
    auto pages = SmallDocument();
    EXPECT_EQ(WriteOrFail(pages), SmallDocumentBytes(kCurrent));
}

// The class name is written out for the first page; a later page refers back to it with the two
// bytes 01 80, which is 0x8001: the high bit marks a class reference and 1 is the class's index.
TEST(FormDocumentFile, SecondPageCarriesTheClassIndexTag) {
    FormDocument::PageList pages;
    pages.push_back(std::make_unique<CObjPageItem>());
    pages.push_back(std::make_unique<CObjPageItem>());
    std::string bytes = WriteOrFail(pages);
    // Skipping the stamp, the 20 bytes are the count of two pages (2), the new-class mark, zero
    // word and name length (6) and the name (12). The first page's own fields thus start at offset
    // 24.
    EXPECT_EQ(bytes.substr(4, 20), std::string("\x02\x00\xFF\xFF\x00\x00\x0C\x00"
                                               "CObjPageItem",
                                               20));
    // With n bytes of fields per page the total is 24 + n + 2 + n, which is even whatever n is.
    EXPECT_EQ(bytes.size() % 2, 0u);
    auto second = bytes.find(std::string("\x01\x80", 2), 24);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(bytes.size() - (second + 2), second - 24); // both page records have the same size
}

// Reads bytes written by hand rather than by the writer, so a mistake that reader and writer share
// cannot cancel itself out.
TEST(FormDocumentFile, ReadAndWrittenAgainIsByteIdentical) {
    std::string golden = SmallDocumentBytes(kCurrent);
    FormDocument::PageList pages;
    std::string error;
    ASSERT_TRUE(FormDocument::Read(services, golden, pages, error)) << error;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(WriteOrFail(pages), golden);
}

TEST(FormDocumentFile, UnusualFontAndStyleBytesSurviveARoundTrip) {
    auto pages = SmallDocument();
    auto& cell = *pages[0]->m_rootLayer.m_childLayers[0]->m_cells[1];
    std::uint8_t font[forms::LogFont::kSize];
    for (std::size_t i = 0; i < sizeof font; ++i) {
        // The bytes run through the letters A to Z and contain no zero, so code that took the face
        // name for a terminated string would run past it or change it.
        font[i] = static_cast<std::uint8_t>(0x41 + i % 26); // a face without terminator
    }
    cell.m_font.FromBytes(font, sizeof font);
    // These are arbitrary bit patterns, not styles to draw with. They must come back unchanged, so
    // neither reading nor writing may clamp or normalise them.
    cell.m_pen.style = 0xDEADBEEF;
    cell.m_brush.hatch = 0x12345678;
    std::string first = WriteOrFail(pages);
    FormDocument::PageList again;
    std::string error;
    ASSERT_TRUE(FormDocument::Read(services, first, again, error)) << error;
    EXPECT_EQ(WriteOrFail(again), first);
}

TEST(FormDocumentFile, ReadingSetsTheStampAndWritingSetsTheCurrentOne) {
    formstest::FakeSession session;
    // Hides the file-wide services within this test, so that the reader and writer report the
    // stamp to the fake session.
    const forms::FormServices services(nullptr, &session);
    FormDocument::PageList pages;
    std::string error;
    std::int32_t stamp = 0;
    ASSERT_TRUE(FormDocument::Read(services, SmallDocumentBytes(20130811), pages, error, &stamp)) << error;
    EXPECT_EQ(stamp, 20130811);
    EXPECT_EQ(session.stamp, 20130811);
    // The session has to be passed on here; without the second argument the default services would
    // be used and session.stamp would stay at 20130811.
    WriteOrFail(pages, services);
    EXPECT_EQ(session.stamp, kCurrent);
}

// One row of the gate table: a stamp, and for each group of fields whether a document of that
// stamp contains it.
struct OlderStamp {
    std::int32_t stamp;
    bool fontSize, secondId, picture, reserved, footer, edgeFlag, edgeMaskAndTableText;
};

class FormDocumentOlderStamps : public testing::TestWithParam<OlderStamp> {};

// Reads the hand-written document for each stamp and checks that a gated field has either the
// stored value or its default, then stores it again in the current layout.
TEST_P(FormDocumentOlderStamps, GatedFieldsAreReadOnlyWhenTheStampPassesAndDefaultsStayOtherwise) {
    const OlderStamp& p = GetParam();
    FormDocument::PageList pages;
    std::string error;
    ASSERT_TRUE(FormDocument::Read(services, SmallDocumentBytes(p.stamp), pages, error)) << error;
    ASSERT_EQ(pages.size(), 1u);
    const CObjPageItem& page = *pages[0];
    const CObjLayer& table = *page.m_rootLayer.m_childLayers.at(0);
    const CObjLayerCellItem& name = *table.m_cells.at(1);
    // 14 is expected for all stamps: the size stored in the stream and the default used without
    // one are the same.
    EXPECT_EQ(page.m_fontSize, 14);
    EXPECT_EQ(page.m_secondId == "PAGE-2", p.secondId);
    // "PAGE-2" has 6 characters and a GUID has 36, so the length tells a stored id from a
    // generated one, whose text cannot be known beforehand.
    EXPECT_EQ(page.m_secondId.size(), p.secondId ? 6u : 36u); // a fresh GUID otherwise
    EXPECT_EQ(page.m_pageKind, 1);
    EXPECT_EQ(page.m_reserved, p.reserved ? 7 : 0);
    EXPECT_EQ(page.m_footerOn, 1);
    EXPECT_EQ(page.m_footnote, p.footer ? "附注" : "");
    EXPECT_EQ(page.m_tableNumber, p.footer ? 3 : 0);
    EXPECT_EQ(page.m_titles.size(), p.footer ? 1u : 0u);
    // The sense is turned round here: a stored flag is 0 and the default is 1.
    EXPECT_EQ(table.m_edgeFlag, p.edgeFlag ? 0 : 1);
    EXPECT_EQ(name.m_edgeMask, p.edgeMaskAndTableText ? 15 : 0);
    EXPECT_EQ(page.m_tableNumberText, p.edgeMaskAndTableText ? "3-1" : "");
    EXPECT_EQ(name.m_text, "张三");
    EXPECT_EQ(table.m_cells.at(2)->m_choices.size(), 3u);

    // Stored again, the document has the current layout with every field.
    std::string rewritten = WriteOrFail(pages);
    EXPECT_EQ(rewritten.substr(0, 4), std::string("\x61\x2C\x33\x01", 4));
    FormDocument::PageList again;
    ASSERT_TRUE(FormDocument::Read(services, rewritten, again, error)) << error;
    // A second id generated for an old document is written like any other, so from the first
    // rewrite on the bytes no longer change.
    EXPECT_EQ(WriteOrFail(again), rewritten);
}

// Stamps stand on or close to both sides of the gates: 20130407 and 20130408 differ in the second
// id, 20130912 and 20130913 in the edge mask and table text. A stamp later than the current one,
// 20991231, is accepted and read with the current layout.
INSTANTIATE_TEST_SUITE_P(Gates, FormDocumentOlderStamps,
                         testing::Values(OlderStamp{20130227, false, false, false, false, false, false, false},
                                         OlderStamp{20130306, true, false, false, false, false, false, false},
                                         OlderStamp{20130407, true, false, true, false, false, false, false},
                                         OlderStamp{20130408, true, true, true, false, false, false, false},
                                         OlderStamp{20130623, true, true, true, false, false, false, false},
                                         OlderStamp{20130811, true, true, true, true, false, false, false},
                                         OlderStamp{20130909, true, true, true, true, true, false, false},
                                         OlderStamp{20130912, true, true, true, true, true, true, false},
                                         OlderStamp{20130913, true, true, true, true, true, true, true},
                                         OlderStamp{20991231, true, true, true, true, true, true, true}),
                         [](const auto& info) { return "Stamp" + std::to_string(info.param.stamp); });

// Cuts the document at each length from zero to one byte short of whole. It has a single page, so
// no cut leaves a complete one and the list must stay empty.
TEST(FormDocumentDamage, TruncatedAtEveryOffsetIsRefusedAndKeepsOnlyWholePages) {
    std::string golden = SmallDocumentBytes(kCurrent);
    for (std::size_t length = 0; length < golden.size(); ++length) {
        FormDocument::PageList pages;
        std::string error;
        EXPECT_FALSE(FormDocument::Read(services, std::string_view(golden).substr(0, length), pages, error)) << length;
        EXPECT_FALSE(error.empty()) << length;
        EXPECT_TRUE(pages.empty()) << length;
    }
}

// A failed read does not clear its result. With the last byte missing the second page is
// incomplete, but the first is already in the list, so a caller must go by the return value and
// not by whether pages arrived.
TEST(FormDocumentDamage, PagesBeforeTheFaultStay) {
    auto pages = SmallDocument();
    pages.push_back(std::make_unique<CObjPageItem>());
    std::string bytes = WriteOrFail(pages);
    FormDocument::PageList read;
    std::string error;
    EXPECT_FALSE(FormDocument::Read(services, std::string_view(bytes).substr(0, bytes.size() - 1), read, error));
    EXPECT_EQ(read.size(), 1u);
}

TEST(FormDocumentDamage, WrongTagsAndHugeCountsAreRefused) {
    auto withPageList = [](const std::string& list) { return std::string("\x61\x2C\x33\x01", 4) + list; };
    std::string layerTag = std::string("\x01\x00\xFF\xFF\x00\x00\x09\x00", 8) + "CObjLayer";
    std::string unknownTag = std::string("\x01\x00\xFF\xFF\x00\x00\x05\x00", 8) + "CFoo1";
    std::string golden = SmallDocumentBytes(kCurrent);
    std::string backReference = golden;
    backReference[5] = 2; // two pages: the second is a reference to the first
    backReference += std::string("\x02\x00", 2);
    std::string hugeCells = golden;
    // The table layer's cell count follows its base record and its child count.
    auto at = hugeCells.find(std::string("\x02"
                                         "L1"
                                         "\x0E\x00\x00\x00\x04"
                                         "L1-2",
                                         10));
    ASSERT_NE(at, std::string::npos);
    hugeCells.replace(at + 10 + 4, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    const std::pair<const char*, std::string> cases[] = {
        {"a layer in the page list", withPageList(layerTag)},
        {"an unknown class", withPageList(unknownTag)},
        {"a back-reference where a new page must stand", backReference},
        {"a page count past the end", withPageList(std::string("\xFF\xFF\xFF\xFF\xFF\x0F", 6))},
        {"a cell count past the end", hugeCells},
        {"only a stamp", std::string("\x61\x2C\x33", 3)},
    };
    // A refusal has two parts that callers can count on: a false result and an error text that is
    // not empty.
    for (const auto& [name, bytes] : cases) {
        FormDocument::PageList pages;
        std::string error;
        EXPECT_FALSE(FormDocument::Read(services, bytes, pages, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

// One page whose root layer stacks the given layers, each of one cell on a grid of rows x columns.
std::string LayeredDocumentBytes(int layers, std::int32_t rows, std::int32_t columns) {
    // Follows the same field order as SmallDocumentBytes at the current stamp, so a change of
    // layout has to be made here as well.
    ByteBuilder b;
    b.I32(kCurrent).U16(1).U16(0xFFFF).U16(0).U16(12).Raw("CObjPageItem");
    AppendBase(b, {5, "", "P", "P2"});
    b.I32(55).I32(30).I32(55).I32(30);
    AppendBase(b, {5, "", "R", "R2"});
    b.I32(layers);
    for (int i = 0; i < layers; ++i) {
        AppendBase(b, {5, "", "L", "L2"});
        b.I32(0).I32(1); // no children, one cell
        // Cell at row 1, column 1, spanning one of each, of kind 1, with no group, photo or
        // choices.
        b.I32(1).I32(1).I32(1).I32(1).I32(1).Str("").I32(0).U16(0);
        AppendBase(b, {5, "", "C", "C2"});
        b.I32(0);                                             // edge mask
        b.I32(0).I32(0).I32(0).I32(1).I32(rows).I32(columns); // widths, heights, fixed, weight, grid
        b.I32(1);                                             // edge flag
    }
    b.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(1); // root: no cells, empty grid, edge flag
    // The end of the page: kind 1, no picture id, reserved 0, footer on with an empty footnote,
    // table number 0, no titles and an empty table text.
    b.I32(1).Str("").I32(0).I32(1).Str("").I32(0).I32(0).Str("");
    return b.Bytes();
}

// A document of a stamp before upright photos whose one cell holds the photo record given.
std::string OldPhotoDocumentBytes(const std::string& photo) {
    // This stamp lies after the gates for font size, second id and picture id and before those for
    // the reserved field, footer, edge flag and edge mask. The bytes below therefore end with the
    // picture id.
    constexpr std::int32_t kBeforeUprightPhotos = 20130410;
    ByteBuilder b;
    b.I32(kBeforeUprightPhotos).U16(1).U16(0xFFFF).U16(0).U16(12).Raw("CObjPageItem");
    AppendBase(b, {5, "", "P", "P2"});
    b.I32(55).I32(30).I32(55).I32(30);
    AppendBase(b, {5, "", "R", "R2"});
    b.I32(1);
    AppendBase(b, {5, "", "L", "L2"});
    b.I32(0).I32(1);
    // After the spans come kind 6, an empty group, the photo flag 1, the photo's length and its
    // bytes.
    b.I32(1).I32(1).I32(1).I32(1).I32(6).Str("").I32(1).I32(static_cast<std::int32_t>(photo.size())).Raw(photo);
    b.U16(0);
    AppendBase(b, {5, "", "JBQK0000-0000-0000-0000-00000000PHOTO", "C2"});
    b.I32(0).I32(0).I32(0).I32(1).I32(1).I32(1);        // widths, heights, fixed, weight, grid
    b.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0); // root
    b.I32(1).Str("");                                   // page kind, image id
    return b.Bytes();
}

// Damaged documents that are small but claimed huge work: the reader refuses them, or reads them without
// doing that work (figures of time and memory: bench_form_document).
TEST(FormDocumentDamage, LayersOfHugeGridsAreRefused) {
    const std::string bytes = LayeredDocumentBytes(1000, 1024, 1024);
    // The point is the ratio: 1000 layers of 1024 x 1024 claim 1,048,576,000 grid positions from
    // less than 500 KB of input, so a limit based on file size would not catch it.
    ASSERT_LT(bytes.size(), 500u * 1024);
    FormDocument::PageList pages;
    std::string error;
    EXPECT_FALSE(FormDocument::Read(services, bytes, pages, error));
    EXPECT_NE(error.find("文档中的表格过大"), std::string::npos) << error;
}

// Three such layers, 3,145,728 positions, are still accepted. The size is kept in m_rows, while
// the occupancy table stays empty after reading, so the claimed size alone costs no memory.
TEST(FormDocumentDamage, GridsReadHoldNoOccupancy) {
    FormDocument::PageList pages;
    std::string error;
    ASSERT_TRUE(FormDocument::Read(services, LayeredDocumentBytes(3, 1024, 1024), pages, error)) << error;
    for (const auto& layer : pages[0]->m_rootLayer.m_childLayers) {
        EXPECT_EQ(layer->m_rows, 1024);
        EXPECT_TRUE(layer->m_grid.m_occupancy.empty());
    }
}

TEST(FormDocumentDamage, OldPhotoClaimingMoreThanItsBytesIsRefusedUndecoded) {
    ByteBuilder header;
    // A 40-byte bitmap header claiming 5000 x 5000 pixels of 24 bits. That takes 15,000 bytes a
    // row and 75,000,000 in all, while the block holds 1200 bytes including the header.
    header.I32(40).I32(5000).I32(5000).U16(1).U16(24).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0);
    const std::string photo = header.Bytes() + std::string(1160, '\x55');
    FormDocument::PageList pages;
    std::string error;
    // The bad photo does not make the document unreadable: the read succeeds and the cell is left
    // without a photo.
    ASSERT_TRUE(FormDocument::Read(services, OldPhotoDocumentBytes(photo), pages, error)) << error;
    const auto& cell = pages[0]->m_rootLayer.m_childLayers[0]->m_cells[0];
    // A header that does not fit its block is no photo: nothing is turned, shrunk or drawn.
    EXPECT_FALSE(cell->m_photo);
}

TEST(FormDocumentDamage, NullEntriesHoldNoPage) {
    // Replaces the stamp and count, the first 6 bytes, with a stamp, a count of 2 and a null tag
    // of two zero bytes. The count includes null entries, so it can exceed the number of pages
    // that result.
    std::string bytes = std::string("\x61\x2C\x33\x01\x02\x00\x00\x00", 8) + SmallDocumentBytes(kCurrent).substr(6);
    FormDocument::PageList pages;
    std::string error;
    ASSERT_TRUE(FormDocument::Read(services, bytes, pages, error)) << error;
    EXPECT_EQ(pages.size(), 1u);
}

// The opening of a scanned record reads page 1's picture beside the record: the picture id of the first page, read
// from that page alone; none for a form page, a cut document or one without pages.
TEST(FormDocumentFirstPicture, IsThePictureIdOfAFirstPicturePageOnly) {
    // Makes a page of the picture kind, for which the id is looked up.
    auto picturePage = [](const char* id) {
        auto page = std::make_unique<CObjPageItem>();
        page->m_pageKind = CObjPageItem::kPicturePage;
        page->m_imageId = id;
        return page;
    };
    FormDocument::PageList scanned;
    scanned.push_back(picturePage("PIC-1"));
    scanned.push_back(picturePage("PIC-2"));
    const std::string scannedBytes = WriteOrFail(scanned);
    FormDocument::PageList formFirst = SmallDocument();
    // The second page is a picture page, yet the expected id is empty: the lookup does not go on
    // past a form page to find one.
    formFirst.push_back(picturePage("PIC-9"));
    struct Case {
        const char* name;
        std::string bytes;
        const char* id;
    };
    const Case cases[] = {
        {"a scanned record", scannedBytes, "PIC-1"},
        {"a null entry before the first page",
         std::string("\x61\x2C\x33\x01\x02\x00\x00\x00", 8) + scannedBytes.substr(6), "PIC-1"},
        {"a form page first", WriteOrFail(formFirst), ""},
        {"cut inside the first page's picture id", scannedBytes.substr(0, scannedBytes.find("PIC-1") + 2), ""},
        {"no page", std::string("\x61\x2C\x33\x01\x00\x00", 6), ""},
        {"no bytes", "", ""},
    };
    // A missing id and a damaged document give the same empty result, so callers cannot tell them
    // apart. The cut case keeps just "PI" of the id, and no partial id may come back.
    for (const Case& c : cases) {
        EXPECT_EQ(FormDocument::FirstPictureId(c.bytes), c.id) << c.name;
    }
}

TEST(FormDocumentFile, SavedFileLoadsIntoTheSamePagesAfterThoseThere) {
    auto pages = SmallDocument();
    std::string path = testing::TempDir() + "/small.vrx";
    std::string error;
    ASSERT_TRUE(FormDocument::SaveToFile(services, path, pages, error)) << error;
    std::ifstream file(path, std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, SmallDocumentBytes(kCurrent));
    // Loading adds to the list it is given. pages still holds the document that was saved, so the
    // loaded page becomes the second one; a caller who wants a replacement has to clear the list
    // first.
    ASSERT_TRUE(FormDocument::LoadFromFile(services, path, pages, error)) << error;
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1]->m_text, "测试表");
    std::remove(path.c_str());
    EXPECT_FALSE(FormDocument::LoadFromFile(services, path, pages, error));
    EXPECT_FALSE(FormDocument::SaveToFile(services, "/nonexistent-folder/x.vrx", pages, error));
}

// A text the stream cannot hold stops the write before any store step: no attachment of the archive
// reaches AD03 and no value goes back to the person; the error names the page, the cell and the character.
TEST(FormDocumentFile, TextOutsideGbkStopsTheWriteBeforeAnyStoreStep) {
    ui::MessageBoxSeam seam;
    formstest::FakeSession session;
    const forms::FormServices services(nullptr, &session);
    auto pages = SmallDocument();
    CObjLayer* table = pages[0]->m_rootLayer.m_childLayers[0].get();
    // The third row makes room for the attachment cell, which is placed at row 3 and spans both
    // columns.
    table->SetGrid(3, 2, {40, 60}, {});
    auto* files = table->AddCell(3, 1, "", CObjLayerCellItem::kAttachmentList, 1, 2, "F1");
    files->m_attachments.push_back({{}, {}, "new.doc", "", "admin", "1B", "2024-01-02", "", "/tmp/new.doc"});
    // The bytes F0 9F 98 80 are U+1F600, which GBK has no code for. The cell stands at row 1,
    // column 2 of the first page, the position the error must name.
    table->m_cells[1]->m_text = "张\xF0\x9F\x98\x80三"; // an emoji typed or pasted past the editor
    std::string bytes;
    std::string error;
    EXPECT_FALSE(FormDocument::Write(services, pages, bytes, error));
    EXPECT_EQ(error, "第1页第1行第2列的单元格含有GBK无法表示的字符“\xF0\x9F\x98\x80”，无法保存。");
    EXPECT_TRUE(bytes.empty());
    // The fake session would show a store step here; its being empty proves that the text check
    // comes before the attachments are dealt with.
    EXPECT_TRUE(session.fullText.empty());
    // A rare-name character of the user-defined area is stored like any other.
    table->m_cells[1]->m_text = "张\xEE\x80\x80三";
    ASSERT_TRUE(FormDocument::Write(services, pages, bytes, error)) << error;
    // The attachment waits for the record's store, named by the write.
    std::vector<forms::AttachmentFile> pending;
    std::vector<std::string> deletes;
    // Writing the document does not store the attachment. It is handed out afterwards as pending,
    // still with its local path.
    files->CollectPendingAttachments(pending, deletes);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].localPath, "/tmp/new.doc");
    FormDocument::PageList read;
    ASSERT_TRUE(FormDocument::Read(services, bytes, read, error)) << error;
    EXPECT_EQ(read[0]->m_rootLayer.m_childLayers[0]->m_cells[1]->m_text, "张\xEE\x80\x80三");
}

// Saving over a document replaces it whole: a save that cannot be written out (here: a file-size limit
// the new bytes do not fit) leaves the old file as it was, where writing in place had cut it short.
TEST(FormDocumentFile, FailedSaveLeavesTheOldFileWhole) {
    // The process id keeps test runs going on at the same time from saving to the same file.
    const std::string path = testing::TempDir() + "/velm-save-" + std::to_string(::getpid()) + ".vrx";
    auto pages = SmallDocument();
    std::string error;
    ASSERT_TRUE(FormDocument::SaveToFile(services, path, pages, error)) << error;
    const std::string golden = SmallDocumentBytes(kCurrent);
    // 4000 more characters take the document well past the limit set below, the old size plus 100
    // bytes.
    pages[0]->m_footnote = std::string(4000, 'x');
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Going over the file-size limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with an error that SaveToFile can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    // Just the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    limited.rlim_cur = golden.size() + 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked later, because the limit applies to the whole process and has
    // to be lifted before anything else writes to a file.
    const bool saved = FormDocument::SaveToFile(services, path, pages, error);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved);
    std::ifstream file(path, std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, golden);
    std::remove(path.c_str());
}

TEST(FormDocumentFile, TemporaryNamesAreFreshGuidsInThePrivateWorkingFolder) {
    std::string first = forms::NewWorkingFilePath(".vrx");
    std::string second = forms::NewWorkingFilePath(".vrx");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    std::string folder = forms::WorkingFolder();
    EXPECT_EQ(first.substr(0, folder.size()), folder);
    // The 40 characters after the folder are a 36-character GUID and ".vrx". That leaves no place
    // for a separator, so the folder's string must end with its own.
    EXPECT_EQ(first.size() - folder.size(), 36u + 4u);
    EXPECT_EQ(first.substr(first.size() - 4), ".vrx");
    struct stat info {};
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    // Masking with 0777 drops the file type bits; what remains must give access to the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(FormDocumentFile, AStoredNameNeverLeadsAWorkingCopyOutOfItsFolder) {
    // The extension starts at the last dot, so "a.jpg.bak" gives ".bak", but a slash after that
    // dot means there is none: in "x.d/jpg" the dot belongs to a folder name.
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"述职.docx", ".docx"}, {"a.jpg.bak", ".bak"}, {"扫描件", ""},
        {"x.d/jpg", ""},        {"../../../page", ""}, {"a.b/../x", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(forms::StoredNameExtension(c.name), c.extension) << c.name;
    }
    // Whatever a caller hands over, no path comes out of the folder.
    EXPECT_EQ(forms::NewWorkingFilePath("/../../x"), "");
    // This one begins like a proper extension, so looking at the first character is not enough.
    // The empty path is the sign of refusal, and callers have to check for it.
    EXPECT_EQ(forms::NewWorkingFilePath(".b/../x"), "");
}

} // namespace
