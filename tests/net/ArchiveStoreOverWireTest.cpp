// The one store of archive records in network mode: each store is one record request, carried as a frame to
// the data service's request handling on its own database, so what the service keeps is what a client
// sent, a refusal included.
#include "archive/AutoImport.h"
#include "common/checksum/CCrc32.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/io/FormArchive.h"
#include "forms/model/CObjLayerCellItem.h"
#include "forms/store/ArchiveStore.h"
#include "forms/store/WarningLinkage.h"
#include "net/server/RequestExecutor.h"
#include "net/wire/FrameParser.h"
#include "net/wire/RecordRequest.h"
#include "platform/ado/Recordset.h"
#include "tests/net/NetTestSupport.h"

namespace {

using wire::Message;

// Handed to the StatementGuard of the executor. Only what goes through the channel reaches the
// executor; Value and the direct Execute calls on m_service go straight to the database.
const std::vector<std::string> kTables = {"AD01", "AD02", "AD03", "AS01", "AT01", "TJBGL"};

// A data channel whose requests and replies go through frames to the request handling of a service in the
// same process, and are read back as the channel reads them.
class LoopbackChannel : public CDataAccess {
public:
    // Keeps a reference only, so the executor has to outlive the channel.
    explicit LoopbackChannel(wire::RequestExecutor& executor) : m_executor(executor) {}

protected:
    // The count goes up before anything is sent, so a refused record counts too. Rows that cannot
    // be encoded fail the test and are sent as an empty body, which avoids reading an empty
    // optional.
    [[nodiscard]] bool DoWriteRecord(const RecordRows& rows, ui::WorkMonitor*) override {
        ++recordRequests;
        const std::optional<wire::Bytes> binary = wire::EncodeRecordRows(rows);
        EXPECT_TRUE(binary);
        return Succeeded(
            Send(wire::kStoreRecord, std::to_string(wire::kProtocolVersion), binary.value_or(wire::Bytes())));
    }
    [[nodiscard]] bool DoExecute(std::string strSql) override { return Succeeded(Send(wire::kExecute, strSql)); }

public:
    // The reply's argument is the value itself, so it is returned without the test for "1" that
    // Succeeded makes.
    std::string QueryValue(std::string strSql) override { return Send(wire::kQueryValue, strSql).argument; }

    int recordRequests = 0;

private:
    // Request and reply both go through Pass, so each is encoded and decoded once. If the executor
    // gives no reply, an empty message stands in for it, and Succeeded counts that as a failure.
    Message Send(int command, const std::string& argument, wire::Bytes binary = {}) {
        const Message request = Pass(Message{command, argument, std::move(binary)});
        return Pass(m_executor.Serve(request).value_or(Message{}));
    }
    // The message as the other end reads it from its frame.
    Message Pass(const Message& message) {
        std::string error;
        const std::optional<wire::Bytes> frame = wire::EncodeMessage(message, error);
        EXPECT_TRUE(frame) << error;
        if (!frame) {
            // Carries the encoding error on as the message's argument, where Succeeded will pick
            // it up.
            return Message{message.command + 1, error, {}};
        }
        wire::FrameParser parser(1u << 30);
        // The whole frame is fed at once, so a single call of Next has to yield it.
        parser.Feed(frame->data(), frame->size());
        std::optional<wire::FrameParser::Event> event = parser.Next();
        Message read;
        // The order of the conditions matters: the event must exist before it is read, and be a
        // frame before its text and binary are decoded. The binary is moved out, so the event must
        // not be used afterwards.
        EXPECT_TRUE(event && event->kind == wire::FrameParser::Event::Kind::Frame &&
                    wire::DecodeMessage(event->text, std::move(event->binary), read) == wire::DecodeResult::Ok);
        return read;
    }
    // Only "1" means success. Any other argument is the service's error text and goes to
    // m_strError, from where the tests expect it in the outcome of the store.
    bool Succeeded(const Message& reply) {
        if (reply.argument != "1") {
            m_strError = reply.argument;
            return false;
        }
        return true;
    }

    wire::RequestExecutor& m_executor;
};

class ArchiveStoreOverWire : public ::testing::Test {
protected:
    void SetUp() override {
        nettest::OpenSystemDatabase(m_service, m_folder.File("service.db"));
        // Acts on the connection, so it has to follow the open above. The local database of the
        // comparison test is opened without it.
        ASSERT_TRUE(m_service.m_pConnection->RestrictToOwnDatabase(true));
    }

    // The name contains '|' and '#', which separate the parts of a text request, so a stored name
    // that comes back whole shows the record request needs no such separators. The fields yjid and
    // fs keep their defaults, which the first test expects to arrive as 0.
    forms::ArchiveRecord Record(const std::string& wid, const std::string& tid) {
        forms::ArchiveRecord r;
        r.rid = "P1";
        r.wjm = "信访|举报#1";
        r.lrr = "admin";
        r.qsrq = "2023-04-05";
        r.zzrq = "2024-05-06";
        r.zt = "0";
        r.lx = "1";
        r.wid = wid;
        r.tid = tid;
        r.nf = "2023";
        return r;
    }
    std::string File(const std::string& name, const std::string& bytes) {
        nettest::WriteBytes(m_folder.File(name), bytes);
        return m_folder.File(name);
    }
    // Names only the picture's own id and its page, PAGE- plus the id. The wid and rid in AD03 are
    // expected to come from the record it is stored with.
    forms::AttachmentFile Picture(const std::string& id, const std::string& bytes) {
        return {"PAGE-" + id, id, id + ".jpg", "", "admin", "", "2024-05-06", File(id + ".jpg", bytes), nullptr};
    }
    // Applies the warnings as a store does and stores the record with its pictures.
    forms::StoreOutcome Store(forms::ArchiveRecord record, const std::vector<forms::AttachmentFile>& pictures) {
        // The record is a copy, so the changes made below do not reach the caller. The statements
        // that mark earlier records go into the extras and so travel in the same request as the
        // row; run separately, they would stay behind when the record is refused.
        forms::RecordExtras extras;
        extras.files = pictures;
        int level = 0;
        forms::ApplyStoreWarnings(m_channel, {forms::kWarnPetitions, 2}, record, level, extras.statements);
        // The level found by the warnings becomes the record's zt, so this has to follow
        // ApplyStoreWarnings and precede the store.
        record.zt = std::to_string(level);
        return forms::StoreArchiveRow(m_channel, record, File("doc.vrx", "document of " + record.wid), extras);
    }
    std::string Value(const std::string& sql) { return m_service.QueryValue(sql); }

    // The order of these members is needed: the executor is built on the service and the guard,
    // and the channel on the executor. The folder comes first, so it is destroyed after the
    // database whose file lies in it.
    nettest::Folder m_folder;
    CAdoDatabase m_service;
    wire::StatementGuard m_guard{kTables};
    wire::RequestExecutor m_executor{m_service, m_guard, "", 1u << 20};
    LoopbackChannel m_channel{m_executor};
};

TEST_F(ArchiveStoreOverWire, ARecordItsPicturesAndItsMarksAreOneRequestAndARefusalWritesNone) {
    ASSERT_TRUE(Store(Record("W1", templates::kPetitionsId), {Picture("F1", "one")}).Stored());
    EXPECT_EQ(m_channel.recordRequests, 1);
    EXPECT_EQ(Value("select wjm||'/'||cast(sj as text)||'/'||yjid||'/'||fs||'/'||zt from ad02 where wid='W1'"),
              "信访|举报#1/document of W1/0/0/0");
    EXPECT_EQ(Value("select wid||'/'||rid||'/'||pid||'/'||cast(sj as text) from ad03 where id='F1'"),
              "W1/P1/PAGE-F1/one");

    // The second petition of the year with two pictures: one request marks the first record as well.
    ASSERT_TRUE(Store(Record("W2", templates::kPetitionsId), {Picture("F2", "two"), Picture("F3", "three")}).Stored());
    EXPECT_EQ(m_channel.recordRequests, 2);
    // W1 was stored with 0/0/0 a moment ago, so a count of 2 proves that the request for W2
    // changed the older row as well.
    EXPECT_EQ(Value("select count(*) from ad02 where yjid=256 and fs=2 and zt=2"), "2");
    EXPECT_EQ(Value("select group_concat(cast(sj as text), ',') from (select sj from ad03 where wid='W2' order by id)"),
              "two,three");

    // A third one whose picture the service refuses: no record, no picture, no marks.
    ASSERT_TRUE(m_service.Execute("create trigger refuse_ad03 before insert on ad03 when new.id='F5' "
                                  "begin select raise(abort, 'no pictures'); end"));
    // The trigger refuses only F5, the second picture. The record and F4 can already have been
    // written when it fires, so their absence below shows that the request is undone as a whole.
    const forms::StoreOutcome refused =
        Store(Record("W3", templates::kPetitionsId), {Picture("F4", "four"), Picture("F5", "five")});
    EXPECT_EQ(refused.failure, forms::StoreFailure::Database);
    EXPECT_EQ(refused.error, "错误原因：no pictures");
    EXPECT_EQ(Value("select count(*) from ad02 where wid='W3'"), "0");
    // The three rows are F1, F2 and F3 of the earlier stores.
    EXPECT_EQ(Value("select count(*) from ad03"), "3");
    // Had the marks of the third petition stayed, the first two rows would no longer carry these
    // values.
    EXPECT_EQ(Value("select count(*) from ad02 where yjid=256 and fs=2 and zt=2"), "2");
}

// Everything of both tables as an image: equal images, equal rows.
std::string Rows(CAdoDatabase& db) {
    std::string all;
    // The sort order makes the images independent of the order in which the rows were inserted.
    for (const char* sql : {"select * from ad02 order by wid", "select * from ad03 order by wid, id"}) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        ado::Bytes image;
        // Saving is tried only on a recordset that opened. The image takes in the columns as well
        // as the values, so a null and an empty text are not mistaken for each other.
        EXPECT_TRUE(db.OpenRecordset(sql, rs) && rs->Save(image)) << db.m_strError;
        all.append(image.begin(), image.end());
    }
    return all;
}

TEST_F(ArchiveStoreOverWire, TheServiceKeepsTheRowsALocalDatabaseKeeps) {
    CAdoDatabase local;
    nettest::OpenSystemDatabase(local, m_folder.File("local.db"));
    forms::ArchiveRecord record = Record("W1", templates::kPetitionsId);
    // Empty fields are the ones most likely to be treated differently on the two routes, so they
    // are part of the comparison.
    record.qsrq.clear();
    record.yjid.clear();
    forms::RecordExtras extras;
    // The length of 4 keeps the leading zero byte, which would otherwise leave the picture empty.
    extras.files = {Picture("F1", std::string("\0one", 4)), Picture("F2", "two")};
    // The record itself has zt 0, so a 2 in the table can only come from this statement.
    extras.statements = {"update ad02 set zt=2 where rid='P1'"};
    // The element type is spelled out because the two pointers have different types and none could
    // be deduced.
    for (CDataAccess* db : std::initializer_list<CDataAccess*>{&m_channel, &local}) {
        // Both records bring pictures with the same ids. AD03 must end with 2 * 2 = 4 rows, so a
        // picture replaces nothing that belongs to another wid.
        for (const char* wid : {"W0", "W1"}) {
            record.wid = wid;
            const forms::StoreOutcome outcome =
                forms::StoreArchiveRow(*db, record, File("doc.vrx", std::string("doc\0", 4) + wid), extras);
            ASSERT_TRUE(outcome.Stored()) << outcome.error;
        }
    }
    // Only the channel counts its requests; the two stores on the local database do not show here.
    EXPECT_EQ(m_channel.recordRequests, 2);
    EXPECT_EQ(Value("select count(*) from ad03"), "4");
    EXPECT_EQ(Rows(m_service), Rows(local));
}

TEST_F(ArchiveStoreOverWire, EmptyDatesAndNumbersAreStoredAsNoValueAsOnALocalDatabase) {
    // A record opened from a row that lacks them is stored again as it was.
    forms::ArchiveRecord record = Record("W1", templates::kMainVolumeId);
    record.qsrq.clear();
    record.yjid.clear();
    record.fs.clear();
    const forms::StoreOutcome outcome =
        forms::StoreArchiveRow(m_channel, record, File("doc.vrx", "document"), {{Picture("F1", "one")}, {}});
    ASSERT_TRUE(outcome.Stored()) << outcome.error;
    // The emptied date and numbers become null, while the empty text bz stays an empty string.
    EXPECT_EQ(Value("select count(*) from ad02 where qsrq is null and yjid is null and fs is null and bz=''"), "1");
}

// An attachment cell's new file and the delete of its removed one ride in the record's request: a refused
// record leaves the service's AD03 as it was, a stored one writes the file once.
TEST_F(ArchiveStoreOverWire, AnAttachmentCellsFilesGoInWithTheRecordsRequest) {
    // OLD belongs to the cell under test and is to be deleted. KEEP belongs to another cell of the
    // same record and must survive each store.
    ASSERT_TRUE(
        m_service.Execute("insert into ad03 (rid,wid,pid,id,wjm,bz) values ('P1','W1','CELL','OLD','old.doc',''),"
                          "('P1','W1','OTHER','KEEP','other.doc','')"));
    forms::CObjLayerCellItem cell;
    cell.m_kind = forms::CObjLayerCellItem::kAttachmentList;
    // This id is the pid under which the cell's files stand in AD03.
    cell.m_secondId = "CELL";
    // The stored file removed, a new one chosen, and the cell written into the record's document.
    cell.m_attachments = {forms::AttachmentRow::Header(),
                          {{}, {}, "new|#.doc", "备注", "admin", "3B", "2024-05-06", "", File("new.doc", "new")}};
    cell.m_attachmentsDeleted = 1;
    forms::FormArchive ar;
    cell.Serialize(ar);
    // Collects the pending files and deletes afresh on each call. They stay pending after a
    // refusal, so the same cell can simply be stored again.
    auto store = [&] {
        forms::RecordExtras extras;
        cell.CollectPendingAttachments(extras.files, extras.statements);
        return forms::StoreArchiveRow(m_channel, Record("W1", ""), File("doc.vrx", "document"), extras);
    };
    // One entry per file: id/pid/wjm/bz/content. The seeded rows have no content, and without
    // ifnull the null would swallow the entire entry.
    const std::string files = "select group_concat(id||'/'||pid||'/'||wjm||'/'||bz||'/'||ifnull(cast(sj as text),''),"
                              "',') from (select * from ad03 order by wjm)";
    ASSERT_TRUE(m_service.Execute("create trigger refuse before insert on ad02 "
                                  "begin select raise(abort, 'refused'); end"));
    const forms::StoreOutcome refused = store();
    EXPECT_EQ(refused.failure, forms::StoreFailure::Database);
    EXPECT_EQ(refused.error, "错误原因：refused");
    EXPECT_EQ(m_channel.recordRequests, 1);
    // The delete of OLD was in the refused request, so it must have been undone or never run.
    EXPECT_EQ(Value(files), "OLD/CELL/old.doc//,KEEP/OTHER/other.doc//");

    ASSERT_TRUE(m_service.Execute("drop trigger refuse"));
    ASSERT_TRUE(store().Stored());
    EXPECT_EQ(m_channel.recordRequests, 2);
    // The id the new file was given; the test cannot know it beforehand and takes it from the cell
    // to build the expected text.
    const std::string id = cell.m_attachments[1].fileId;
    EXPECT_EQ(Value(files), id + "/CELL/new|#.doc/备注/new,KEEP/OTHER/other.doc//");
    // Tells the cell that its changes are stored. The store after it must then neither add the
    // file a second time nor delete anything.
    cell.AttachmentsStored();
    ASSERT_TRUE(store().Stored());
    EXPECT_EQ(Value(files), id + "/CELL/new|#.doc/备注/new,KEEP/OTHER/other.doc//");
}

TEST_F(ArchiveStoreOverWire, TheBatchImportsDocumentsAreStoredThroughTheOneStore) {
    archive::AutoImportDocument document;
    document.path = File("述职报告.docx", "word bytes");
    document.kind = 3;
    document.wid = "W1";
    document.personId = "P1";
    document.name = "述职报告";
    document.date = "2021-05-06";
    // The second round stores the same wid again and has to replace the row, which the count of 1
    // below confirms.
    for (int i = 0; i < 2; ++i) {
        // No extras are passed: a batch import has neither pictures nor marks, and the document's
        // own path is the file to store.
        const forms::StoreOutcome outcome =
            forms::StoreArchiveRow(m_channel, archive::DocumentArchiveRecord(document, "admin"), document.path);
        ASSERT_TRUE(outcome.Stored()) << outcome.error;
    }
    EXPECT_EQ(Value("select count(*) from ad02"), "1");
    // The document's kind arrives as lx and its date as qsrq. The empty place before the content
    // is tid, since an imported document has no template.
    EXPECT_EQ(Value("select rid||'/'||wjm||'/'||lx||'/'||qsrq||'/'||lrr||'/'||tid||'/'||cast(sj as text) from ad02"),
              "P1/述职报告/3/2021-05-06/admin//word bytes");
    // The checksum has to match the file on disk, although the bytes reached the service through a
    // frame.
    EXPECT_EQ(Value("select wcrc from ad02"), GetFileCrc32String(document.path));
}

} // namespace
