/*
 * Checks how a cell is written to and read from a form archive, and what it exchanges with the
 * session and the view on the way. Most tests go through Store and Load: Store serialises a cell
 * to bytes, Load builds a new cell from them, and the services given to either decide whether
 * values are bound, remembered or written back. Files attached to a cell take a longer road:
 * writing gives them ids, collecting hands them over, and AttachmentsStored settles the list. The
 * last tests cover choice lists, blocks of rows under a caption, and the warnings derived from
 * them.
 */
#include "forms/io/FormArchive.h"
#include "forms/model/CObjLayer.h"
#include "forms/model/CObjLayerCellItem.h"
#include "common/image/DibPaint.h"

#include "FakeServices.h"

#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

using forms::CObjLayer;
using forms::CObjLayerCellItem;
using forms::FormArchive;
using formstest::FakeSession;
using formstest::FakeView;

// The template under which a cell read again still takes the person's values and an edited one
// writes them back. With another template a stored text stays as it is.
constexpr const char* kMainVolume = "TMP01000-0000-0000-0000-000000LZDAZJ";

// Stores the cell into a fresh archive and reads it back into a new cell of the same layer.
std::string Store(CObjLayerCellItem& cell, const forms::FormServices& services = {}) {
    // With the default services there is no session or view, so the bytes hold just what the test
    // put into the cell.
    FormArchive ar(services);
    cell.Serialize(ar);
    EXPECT_FALSE(ar.Failed()) << ar.Error();
    return ar.Data();
}

std::unique_ptr<CObjLayerCellItem> Load(const std::string& bytes, std::int32_t stamp = FormArchive::kCurrentStamp,
                                        const forms::FormServices& services = {}) {
    FormArchive ar(bytes, services);
    // The stamp decides which fields are expected in the bytes, so it has to be set before
    // Serialize.
    ar.SetStamp(stamp);
    auto cell = std::make_unique<CObjLayerCellItem>();
    cell->Serialize(ar);
    EXPECT_FALSE(ar.Failed()) << ar.Error();
    // Reading to the very end is demanded for the current stamp alone. Tests also read current
    // bytes under an older stamp, and then the fields added later rightly remain unread.
    if (stamp == FormArchive::kCurrentStamp) {
        EXPECT_TRUE(ar.AtEnd());
    }
    return cell;
}

// A cell that can be set up without a layer. Kinds used here are 0 for a caption, 1 for an input
// text, 5 for a choice, 6 for a photo, 7 for a file list and 8 for a single file. Without an id
// argument the cell keeps the one its base class gave it.
struct TestCell : CObjLayerCellItem {
    TestCell(std::int32_t kind, const std::string& text, const std::string& id = {}) {
        m_kind = kind;
        m_text = text;
        if (!id.empty()) {
            m_id = id;
        }
    }
};

TEST(CellRecord, EdgeMaskIsReadFromTheStampThatIntroducedItOn) {
    TestCell cell(1, "x");
    cell.m_edgeMask = 9;
    std::string bytes = Store(cell);
    EXPECT_EQ(Load(bytes)->m_edgeMask, 9);
    // The same record as of an older stamp ends after its base record.
    auto old = Load(bytes.substr(0, bytes.size() - 4), 20130909);
    // The mask is the last four bytes of the record. Cutting them off imitates a record from
    // before the field existed, and the mask then has to be 0 rather than a read error.
    EXPECT_EQ(old->m_edgeMask, 0);
}

TEST(CellRecord, PhotoIsStoredAsItsBytesAndOldPhotosAreTurnedAndFitted) {
    struct Case {
        int width, height;
        std::int32_t stamp;
        int expectedWidth, expectedHeight;
        bool turned;
    };
    // The width decides on the zoom: 340 is brought to 169 and 400 * 169 / 340 = 198.8 becomes
    // 199, while the picture 150 wide keeps its 400 rows. From stamp 20130420 on, the photo is
    // taken as it is.
    const Case cases[] = {
        {340, 400, 20130306, 169, 199, true}, // zoomed by 169/340
        {150, 400, 20130306, 150, 400, true}, // only turned
        {340, 400, 20130420, 340, 400, false},
    };
    for (const auto& c : cases) {
        QImage image(c.width, c.height, QImage::Format_RGB32);
        image.fill(Qt::white);
        // The red square marks one corner, so a half turn can be told from an untouched picture:
        // it moves from the top left to the bottom right.
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 60; ++x) {
                image.setPixel(x, y, qRgb(255, 0, 0)); // red at the top left
            }
        }
        TestCell cell(6, "", std::string(CObjLayerCellItem::kPhotoCellId));
        cell.m_photo = CHImg::CHImgCopy(image::QImageToDib(image));
        std::string bytes = Store(cell);
        auto read = Load(bytes, c.stamp);
        ASSERT_TRUE(read->m_photo);
        EXPECT_EQ(read->m_photo->GetDisplayWidth(), c.expectedWidth) << c.stamp;
        EXPECT_EQ(read->m_photo->GetDisplayHeight(), c.expectedHeight) << c.stamp;
        if (!c.turned) {
            // An unturned photo must match byte for byte, which shows that it is not decoded and
            // encoded again on its way through the archive.
            EXPECT_EQ(read->m_photo->GetDib().Bytes(), cell.m_photo->GetDib().Bytes());
        } else {
            QImage back = image::DibToQImage(read->m_photo->GetDib());
            QRgb corner = back.pixel(back.width() - 1, back.height() - 1);
            // The bounds are loose because zooming may blend the red with the white around it.
            EXPECT_GT(qRed(corner), 150);
            EXPECT_LT(qGreen(corner), 120);
        }
    }
}

TEST(CellRecord, DamagedPhotoSizeIsRefused) {
    TestCell cell(6, "");
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::red);
    cell.m_photo = CHImg::CHImgCopy(image::QImageToDib(dot));
    const std::string good = Store(cell);
    std::string bytes = good;
    // The count is little-endian in bytes 25 to 28, so this changes its highest byte and makes it
    // more than two thousand million. The reader must fail instead of trusting the count.
    bytes[28] = '\x7F'; // the photo's byte count (offset 25), now far past the end
    FormArchive ar(bytes);
    CObjLayerCellItem read;
    read.Serialize(ar);
    EXPECT_TRUE(ar.Failed());

    // A header that names more rows than its block holds: no photo, and the record reads on.
    std::string wide = good;
    // The photo's bytes start at 29 and a bitmap header has its width at offset 4. One pixel
    // becomes 32, so a row needs more bytes than were stored. The byte count is still right, which
    // lets the reader step over the block; Load also checks that the end is reached.
    wide[29 + 4] = '\x20'; // the bitmap's width
    auto loaded = Load(wide);
    EXPECT_FALSE(loaded->m_photo);
    EXPECT_EQ(loaded->m_kind, 6);
}

// The session gathers the text over all four cells, so the expected string follows the order of
// the Store calls. The caption adds nothing, the file list adds its text and then name and remark
// of its file, and the single-file cell adds its text but not "b.pdf".
TEST(CellStore, FullTextTakesInputTextsAndFileRowsButNotCaptions) {
    FakeSession session;
    const forms::FormServices services(nullptr, &session);
    TestCell caption(0, "标题");
    Store(caption, services);
    TestCell input(1, "甲");
    Store(input, services);
    TestCell list(7, "乙");
    list.m_attachments = {forms::AttachmentRow::Header(), {{}, {}, "a.doc", "备", "u", "1B", "d", "ID1", ""}};
    session.ad03[list.m_secondId] = {{"a.doc", "备", "u", "1B", "d", "ID1"}};
    Store(list, services);
    TestCell single(8, "丙");
    single.m_attachments = {forms::AttachmentRow::Header(), {{}, {}, "b.pdf", "x", "u", "1B", "d", "ID2", ""}};
    Store(single, services);
    EXPECT_EQ(session.fullText, "甲乙a.doc备丙");
}

// Writing the cell only names its new files: they and the delete of removed ones are what the record's
// store collects and writes in its own transaction.
TEST(CellStore, WritingNamesPendingFilesAndTheRecordsStoreCollectsThemWithOneQuotedDelete) {
    ui::MessageBoxSeam seam;
    FakeSession session;
    const forms::FormServices services(nullptr, &session);
    TestCell cell(7, "");
    // The quotes in this id and in "OLD'1" must come out doubled in the SQL statement, or they
    // would end the string literal early.
    cell.m_secondId = "P'1";
    cell.m_attachments = {forms::AttachmentRow::Header(),
                          {{}, {}, "new.doc", "r", "admin", "2KB", "2024-01-02", "", "/tmp/new.doc"},
                          {{}, {}, "kept.doc", "", "admin", "1B", "2024-01-01", "OLD'1", ""}};
    cell.m_attachmentsDeleted = 1;
    Store(cell, services);
    EXPECT_TRUE(session.queries.empty()); // the list is the cell's own, not read back from AD03
    EXPECT_TRUE(seam.Shown().empty());
    ASSERT_EQ(cell.m_attachments.size(), 3u);
    // Writing the cell gives a new file its id, because the row has a local path and no id yet.
    // The path stays, as the file itself has still to be stored.
    const std::string id = cell.m_attachments[1].fileId;
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(cell.m_attachments[1].pendingFile, "/tmp/new.doc");
    Store(cell, services);
    EXPECT_EQ(cell.m_attachments[1].fileId, id); // written again before the store, it keeps its id

    std::vector<forms::AttachmentFile> files;
    std::vector<std::string> statements;
    cell.CollectPendingAttachments(files, statements);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].parentId, "P'1");
    EXPECT_EQ(files[0].fileId, id);
    EXPECT_EQ(files[0].fileName, "new.doc");
    EXPECT_EQ(files[0].remark, "r");
    EXPECT_EQ(files[0].creator, "admin");
    EXPECT_EQ(files[0].size, "2KB");
    EXPECT_EQ(files[0].date, "2024-01-02");
    EXPECT_EQ(files[0].localPath, "/tmp/new.doc");
    // The statement names the files to keep, not the removed ones, about which the cell knows no
    // more than that there were some. The new file's id must be among them, otherwise its row
    // would be deleted if it were already in the table.
    EXPECT_EQ(statements,
              std::vector<std::string>{"delete from ad03 where pid='P''1' and id not in ('" + id + "','OLD''1')"});
    // Collecting changes nothing in the cell. The flag and the path are cleared by
    // AttachmentsStored, so after a store that failed the same work can be collected again.
    EXPECT_EQ(cell.m_attachmentsDeleted, 1); // pending until the store succeeds

    cell.AttachmentsStored();
    EXPECT_EQ(cell.m_attachments[1].fileId, id);
    EXPECT_TRUE(cell.m_attachments[1].pendingFile.empty());
    EXPECT_EQ(cell.m_attachmentsDeleted, 0);
    // The lists belong to the caller and are emptied here, so that what they hold afterwards can
    // come from the second call alone.
    files.clear();
    statements.clear();
    cell.CollectPendingAttachments(files, statements);
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(statements.empty());
}

TEST(CellStore, RemovingTheOnlyStoredFileDeletesByParentIdAlone) {
    FakeSession session;
    const forms::FormServices services(nullptr, &session);
    TestCell cell(7, "");
    cell.m_secondId = "PID";
    cell.m_attachmentsDeleted = 1;
    Store(cell, services);
    std::vector<forms::AttachmentFile> files;
    std::vector<std::string> statements;
    cell.CollectPendingAttachments(files, statements);
    EXPECT_TRUE(files.empty());
    // With no file left there is nothing to put into "not in (...)", and an empty list there is
    // not valid SQL. The condition is therefore left out and all files of the parent go.
    EXPECT_EQ(statements, std::vector<std::string>{"delete from ad03 where pid='PID'"});
}

// After the store the list is what AD03 holds for the cell; a file chosen since the cell was written waits
// for the next store.
TEST(CellStore, AfterTheStoreTheListHoldsWhatWasStored) {
    FakeSession session;
    const forms::FormServices services(nullptr, &session);
    TestCell cell(8, "");
    // The rows cover the different states: the header, a file already stored, a new one with a
    // local path, and an entry with neither id nor path.
    cell.m_attachments = {forms::AttachmentRow::Header(),
                          {{}, {}, "stored.pdf", "", "u", "1B", "d", "ID1", ""},
                          {{}, {}, "new.pdf", "", "u", "1B", "d", "", "/tmp/new.pdf"},
                          {{}, {}, "", "", "u", "", "d", "", ""}}; // chosen without a file
    Store(cell, services);
    // This row is added after the cell was written, so it has no id. Collecting passes over it
    // although it has a path, because the written record does not know it.
    cell.m_attachments.push_back({{}, {}, "later.pdf", "", "u", "1B", "d", "", "/tmp/later.pdf"});
    cell.m_selectedAttachment = 4;
    std::vector<forms::AttachmentFile> files;
    std::vector<std::string> statements;
    cell.CollectPendingAttachments(files, statements);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].localPath, "/tmp/new.pdf");
    cell.AttachmentsStored();
    // Five rows become four: the entry without a file is dropped, and the later one moves from
    // index 4 to 3 with its path kept.
    ASSERT_EQ(cell.m_attachments.size(), 4u);
    EXPECT_EQ(cell.m_attachments[0].fileName, "文件名");
    EXPECT_EQ(cell.m_attachments[1].fileId, "ID1");
    EXPECT_EQ(cell.m_attachments[2].fileId, files[0].fileId);
    EXPECT_TRUE(cell.m_attachments[2].pendingFile.empty());
    EXPECT_EQ(cell.m_attachments[3].pendingFile, "/tmp/later.pdf");
    // The selection is an index into the list, and after rows have been dropped it could point to
    // another file or past the end, so it is cleared.
    EXPECT_EQ(cell.m_selectedAttachment, -1);
    // A cell without a file list has nothing to store.
    TestCell text(1, "x");
    // The flag is set on purpose: a text cell must ignore it. statements is not cleared before the
    // call, so the check below also shows that the first cell, which had no deletion marked, added
    // none.
    text.m_attachmentsDeleted = 1;
    files.clear();
    text.CollectPendingAttachments(files, statements);
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(statements.empty());
}

TEST(CellStore, MainVolumeWritesBackBoundFieldsButNeverTheName) {
    FakeSession session;
    // Writing back to the person needs all of this together: edit mode, a person and the main
    // volume's template.
    session.editMode = true;
    session.hasOwner = true;
    session.templateId = kMainVolume;
    session.owner = {{"MC", "原名"}, {"XB", "女"}};
    const forms::FormServices services(nullptr, &session);
    TestCell sex(5, "男", "JBQK0000-0000-0000-0000-0000000000XB");
    Store(sex, services);
    // The name cell is bound to the field "MC". Its new text is kept in the cell's own record, but
    // the person's name must not change through a form.
    TestCell name(1, "新名", "JBQK0000-0000-0000-0000-0000000000XM");
    Store(name, services);
    EXPECT_EQ(session.owner["XB"], "男");
    EXPECT_EQ(session.owner["MC"], "原名");
    // Outside edit mode the same cell stores a different text, and the person's value has to stay
    // at the one written before.
    session.editMode = false;
    sex.m_text = "女";
    Store(sex, services);
    EXPECT_EQ(session.owner["XB"], "男");
}

TEST(CellLoad, AttachmentListsAreReadAgainFromTheStore) {
    FakeSession session;
    const forms::FormServices services(nullptr, &session);
    TestCell cell(7, "");
    cell.m_secondId = "PID";
    std::string bytes = Store(cell, services);
    // The row is put into the table after the cell was written. It cannot come from the archive's
    // bytes, so finding it in the loaded cell proves that the list was queried by the second id.
    session.ad03["PID"] = {{"a.jpg", "r", "u", "3KB", "2024-02-03", "F1"}};
    auto read = Load(bytes, FormArchive::kCurrentStamp, services);
    ASSERT_EQ(read->m_attachments.size(), 2u);
    EXPECT_EQ(read->m_attachments[0].fileName, "文件名");
    EXPECT_EQ(read->m_attachments[1].fileId, "F1");
    EXPECT_TRUE(read->m_attachments[1].pendingFile.empty());
}

// One way of loading a bound cell. fresh means that a new record is being made from a template,
// otherwise an existing record is read again. stored is the text in the archive, owner holds the
// person's fields, and expected is the text after loading.
struct BindingCase {
    const char* name;
    bool fresh;
    std::string templateId;
    std::string cellId;
    std::string stored;
    std::map<std::string, std::string, std::less<>> owner;
    std::string expected;
};

class CellBindingOnLoad : public testing::TestWithParam<BindingCase> {};

TEST_P(CellBindingOnLoad, CellTakesThePersonsValueAsTheRoadSays) {
    const BindingCase& c = GetParam();
    FakeSession session;
    session.hasOwner = true;
    session.freshTemplate = c.fresh;
    session.templateId = c.templateId;
    session.owner = c.owner;
    TestCell cell(1, c.stored, c.cellId);
    // Stored without services, so that the binding cannot act on the way out and the loaded text
    // shows the effect of reading alone.
    std::string bytes = Store(cell);
    const forms::FormServices services(nullptr, &session);
    auto read = Load(bytes, FormArchive::kCurrentStamp, services);
    EXPECT_EQ(read->m_text, c.expected);
    // A fresh record gets a new second id, since files are attached under that id and must not be
    // shared with the template. Reading a record again keeps it, or its files would no longer be
    // found.
    EXPECT_EQ(read->m_secondId != cell.m_secondId, c.fresh);
}

// A fresh record takes the person's value under any template, even an empty one, which wipes the
// sample text. Reading again replaces the text just when there is a value, and for the joined unit
// and post just when both are there. An id that is not bound, or another template, leaves the text
// alone.
INSTANTIATE_TEST_SUITE_P(
    Roads, CellBindingOnLoad,
    testing::Values(BindingCase{"ReReadTakesPersonValue",
                                false,
                                kMainVolume,
                                "JBQK0000-0000-0000-0000-0000000000XM",
                                "旧",
                                {{"MC", "张三"}},
                                "张三"},
                    BindingCase{"ReReadKeepsStoredTextWhenPersonFieldEmpty",
                                false,
                                kMainVolume,
                                "JBQK0000-0000-0000-0000-0000000000MZ",
                                "汉族",
                                {},
                                "汉族"},
                    BindingCase{"FreshTemplateEmptiesWithEmptyPersonField",
                                true,
                                "T",
                                "JBQK0000-0000-0000-0000-0000000000MZ",
                                "汉族",
                                {},
                                ""},
                    BindingCase{"UnitAndPostJoined",
                                true,
                                "T",
                                "JBQK0000-0000-0000-0000-0000000DWJZW",
                                "",
                                {{"DW", "某局"}, {"ZW", "局长"}},
                                "某局 局长"},
                    BindingCase{"UnitAndPostNeedsBothOnReRead",
                                false,
                                kMainVolume,
                                "JBQK0000-0000-0000-0000-0000000DWJZW",
                                "旧",
                                {{"DW", "某局"}},
                                "旧"},
                    BindingCase{"OtherTemplateNoBinding",
                                false,
                                "OTHER",
                                "JBQK0000-0000-0000-0000-0000000000XM",
                                "旧",
                                {{"MC", "张三"}},
                                "旧"},
                    BindingCase{"UnboundId", false, kMainVolume, "SOMETHING-ELSE", "旧", {{"MC", "张三"}}, "旧"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CellLoad, SourceReadingRemembersValuesAndFreshTemplateTakesThem) {
    TestCell filled(1, "去年", "ID-A");
    TestCell photo(6, "", std::string(CObjLayerCellItem::kPhotoCellId));
    TestCell caption(0, "标题", "ID-C");
    std::string filledBytes = Store(filled), photoBytes = Store(photo), captionBytes = Store(caption);

    FakeSession session;
    // While a source record is read, its cells hand their values to the view: the input its text
    // under its id, the photo cell its value by way of idValues. The caption is read too, but
    // there must be a single remembered entry.
    session.sourceReading = true;
    FakeView view;
    const forms::FormServices services(&view, &session);
    Load(filledBytes, FormArchive::kCurrentStamp, services);
    auto photoCell = Load(photoBytes, FormArchive::kCurrentStamp, services);
    Load(captionBytes, FormArchive::kCurrentStamp, services);
    ASSERT_EQ(view.remembered.size(), 1u);
    EXPECT_EQ(view.remembered[0], std::make_pair(std::string("ID-A"), std::string("去年")));
    ASSERT_EQ(view.idValues.size(), 1u);
    EXPECT_EQ(view.idValues[0].second, CObjLayerCellItem::kPhotoCellId);

    // The second half switches the same session from reading the source to filling a new record,
    // the order in which the two steps follow each other in use.
    session.sourceReading = false;
    session.freshTemplate = true;
    session.hasOwner = true;
    session.sourceId = "W-OLD";
    view.carried["ID-A"] = "去年";
    TestCell empty(1, "", "ID-A");
    auto taken = Load(Store(empty, services), FormArchive::kCurrentStamp, services);
    EXPECT_EQ(taken->m_text, "去年");
    auto again = Load(Store(empty, services), FormArchive::kCurrentStamp, services);
    // The carried value is used up by the first cell that takes it, so a second cell with the same
    // id stays empty.
    EXPECT_EQ(again->m_text, ""); // taken only once
    auto newPhoto = Load(photoBytes, FormArchive::kCurrentStamp, services);
    ASSERT_EQ(view.applied.size(), 1u);
    // For a photo the view is given the new cell itself and has to fill it; the pointer must be
    // that of the cell just loaded.
    EXPECT_EQ(view.applied[0].first, newPhoto.get());
}

TEST(CellChoices, GroupsFillTheirListsAndEmptyGroupsChangeNothing) {
    TestCell cell(5, "");
    cell.FillChoiceLists("性别");
    // This group begins with an empty choice, so the field can be left blank. The next one below
    // has no such entry and starts with its first real value.
    EXPECT_EQ(cell.m_choices, (std::vector<std::string>{"", "男", "女"}));
    EXPECT_EQ(cell.m_group, "性别");
    cell.FillChoiceLists("");
    EXPECT_EQ(cell.m_group, "性别");
    cell.FillChoiceLists("民族");
    ASSERT_EQ(cell.m_choices.size(), 56u);
    EXPECT_EQ(cell.m_choices.front(), "汉族");
    EXPECT_EQ(cell.m_choices.back(), "达斡尔");
    // An unknown group name empties the list, whereas the empty name above leaves the group as it
    // was.
    cell.FillChoiceLists("没有的组");
    EXPECT_TRUE(cell.m_choices.empty());
}

// A layer with a caption heading a block of three columns, the middle one two columns wide.
struct Block {
    CObjLayer layer;
    CObjLayerCellItem* caption = nullptr;
    // Each row needs three texts, which are read without a check. The first row becomes headings
    // of kind 0, the others input cells. The first text spans columns 2 and 3, so the next ones go
    // to columns 4 and 5. The caption covers column 1 over all rows, which ties the block to it;
    // the pointer belongs to the layer.
    Block(const std::vector<std::vector<std::string>>& rows, std::string captionText = "获奖情况") {
        ui::MessageBoxSeam seam;
        layer.SetGrid(static_cast<int>(rows.size()), 5, {20, 10, 20, 30, 20}, {});
        caption = layer.AddCell(1, 1, captionText, 0, static_cast<int>(rows.size()), 1);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            int row = static_cast<int>(r) + 1;
            layer.AddCell(row, 2, rows[r][0], r == 0 ? 0 : 1, 1, 2, "", 37);
            layer.AddCell(row, 4, rows[r][1], r == 0 ? 0 : 1);
            layer.AddCell(row, 5, rows[r][2], r == 0 ? 0 : 1);
        }
    }
};

TEST(CellBlocks, RowsAreWidthsFormatsHeadingsAndNonEmptyRows) {
    Block block({{"时间", "名称", "单位"}, {"2020", "奖", "局"}, {"", "", ""}, {"2021", "", ""}});
    std::vector<std::vector<std::string>> rows;
    block.caption->CollectBlockRows(rows);
    ASSERT_EQ(rows.size(), 5u);
    // The width is that of the column where a cell starts: 10 for the one spanning columns 2 and
    // 3, not 10 + 20.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"10", "30", "20"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"37", "5", "5"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"时间", "名称", "单位"}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"2020", "奖", "局"}));
    // A row is left out when all its texts are empty. One with a single text stays, with its gaps,
    // so the columns keep their places.
    EXPECT_EQ(rows[4], (std::vector<std::string>{"2021", "", ""}));
}

TEST(CellBlocks, AMissingCellOnTheFirstRowCollectsNothing) {
    Block block({{"时间", "名称", "单位"}, {"2020", "奖", "局"}});
    // The cells were added in the order caption, (1, 2), (1, 4), (1, 5), which makes this index 3.
    // The caption comes before it and is not moved by the erase.
    block.layer.m_cells.erase(block.layer.m_cells.begin() + 3); // (1, 5)
    std::vector<std::vector<std::string>> rows;
    block.caption->CollectBlockRows(rows);
    EXPECT_TRUE(rows.empty());
}

TEST(CellBlocks, RefreshHandsStatisticsBlocksToTheApplication) {
    FakeSession session;
    const forms::FormServices services(nullptr, &session);
    Block awards({{"时间", "名称", "单位"}, {"2020", "奖", "局"}});
    awards.caption->Refresh(services);
    Block cards({{"时间", "卡", "原因"}, {"2020", "提醒卡", "x"}}, "“三卡”预警情况");
    cards.caption->Refresh(services);
    Block other({{"a", "b", "c"}, {"1", "2", "3"}}, "其他");
    other.caption->Refresh(services);
    // Two of the three blocks arrive, because the caption "其他" does not name a statistics block.
    ASSERT_EQ(session.statTables.size(), 2u);
    EXPECT_EQ(session.statTables[0].first, "获奖情况");
    // Widths, formats and headings come before the single row of data, so a reader of this table
    // has to skip three rows.
    EXPECT_EQ(session.statTables[0].second.size(), 4u);
    EXPECT_EQ(session.statTables[1].first, "三卡预警情况");
    // The quotation marks are removed in the cell as well, not just in the name handed over, so a
    // refresh changes the caption's text.
    EXPECT_EQ(cards.caption->m_text, "三卡预警情况");
}

TEST(CellWarnings, Edition18TakesTheHighestCard) {
    FakeSession session;
    session.edition = 18;
    FakeView view;
    // The view starts with a higher level than the cards justify, to show that the result replaces
    // the old level and is not merged with it.
    view.warningLevel = 3;
    const forms::FormServices services(&view, &session);
    Block cards({{"时间", "卡", "原因"}, {"1", "提醒卡", ""}, {"2", "警示卡", ""}, {"3", "提醒卡", ""}},
                "“三卡”预警情况");
    cards.caption->ApplyWarningLinkage(services);
    // The highest card stands in the middle row, so neither the first nor the last row can have
    // decided the level.
    EXPECT_EQ(view.warningLevel, 2); // whatever the view held
    EXPECT_EQ(view.warningText, "警示卡");
    EXPECT_EQ(session.warningKindCleared, 1);
}

TEST(CellWarnings, Edition22RulesAndTheEvaluationShare) {
    struct Case {
        std::string id, text;
        std::vector<std::string> votes; // empty: not the evaluation block
        int level;
        std::string warning, computed;
    };
    // The share is the third count over all four, cut to a whole number: 3 of 40 is 7.5 and gives
    // "7%" without a warning, 6 of 40 gives "15%" and level 1. The other cases are decided by the
    // cell's id, the first of them also by its text.
    const Case cases[] = {
        {"YJ10000-0000-0000-0000-000000000LZFGKS", "不合格", {}, 1, "廉政法规开卷考试不合格", ""},
        {"YJ10000-0000-0000-0000-000000000LZFGKS", "合格", {}, 0, "", ""},
        {"YJ30000-0000-0000-0000-00000000000ZZCL", "x", {}, 3, "受到组织处理", ""},
        {"YJ30000-0000-0000-0000-00000000000JLCF", "x", {}, 3, "受到纪律处分处理", ""},
        {"YJ30000-0000-0000-0000-00000000000QTFS", "x", {}, 3, "受到其他方式处理", ""},
        {"", "", {"10", "20", "3", "7"}, 0, "", "7%"},
        {"", "", {"10", "20", "6", "4"}, 1, "年度考核测评不廉洁票占有效票15%", "15%"},
    };
    for (const auto& c : cases) {
        FakeSession session;
        session.edition = 22;
        FakeView view;
        const forms::FormServices services(&view, &session);
        TestCell computed(1, "", "CALC000-0000-0000-0000-00000000000BLJL");
        // The linkage looks for the cell that shows the share through the view, so the fake has to
        // know it before the call.
        view.cellsById.push_back(&computed);
        if (c.votes.empty()) {
            TestCell cell(5, c.text, c.id);
            cell.ApplyWarningLinkage(services);
        } else {
            ui::MessageBoxSeam seam;
            CObjLayer layer;
            layer.SetGrid(2, 6, {}, {});
            // The caption spans both rows and so heads the block: headings in the first row,
            // counts in the second, with the four values in columns 3 to 6.
            auto* caption = layer.AddCell(1, 1, "自身廉洁自律方面", 0, 2, 1);
            layer.AddCell(1, 2, "项目", 0);
            layer.AddCell(2, 2, "票数", 0);
            const char* headings[] = {"好", "较好", "一般", "差"};
            for (int i = 0; i < 4; ++i) {
                layer.AddCell(1, i + 3, headings[i], 0);
                layer.AddCell(2, i + 3, c.votes[static_cast<std::size_t>(i)], 1);
            }
            caption->ApplyWarningLinkage(services);
        }
        EXPECT_EQ(view.warningLevel, c.level) << c.id << c.text;
        EXPECT_EQ(view.warningText, c.warning);
        EXPECT_EQ(computed.m_text, c.computed);
        // The session's warning kind is cleared when a warning is raised, and left alone at level
        // 0.
        EXPECT_EQ(session.warningKindCleared, c.level > 0 ? 1 : 0);
    }
}

TEST(CellRows, CopyForTheNextRowKeepsShapeAndOnlyCaptionText) {
    CObjLayer layer;
    TestCell caption(0, "项目");
    caption.m_parent = &layer;
    caption.m_row = 2;
    caption.m_column = 3;
    caption.m_columnSpan = 2;
    caption.m_textFormat = 37;
    TestCell input(1, "值");
    auto copy = caption.CloneForNextRow();
    // The copy goes one row down from 2 to 3 and keeps its column, span, format and layer.
    EXPECT_EQ(copy->m_row, 3);
    EXPECT_EQ(copy->m_column, 3);
    EXPECT_EQ(copy->m_columnSpan, 2);
    EXPECT_EQ(copy->m_text, "项目");
    EXPECT_EQ(copy->m_textFormat, 37u);
    EXPECT_EQ(copy->m_parent, &layer);
    // The copy needs an id of its own, because values are bound, remembered and carried over by
    // id.
    EXPECT_NE(copy->m_id, caption.m_id);
    // A caption's text belongs to the form and is repeated, but an input's text is data of its own
    // row, so the new row starts empty.
    EXPECT_EQ(input.CloneForNextRow()->m_text, "");
}

} // namespace
