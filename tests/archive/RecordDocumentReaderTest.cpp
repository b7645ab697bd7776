// Stored documents of a list of records, read a batch at a time.
#include "archive/store/RecordDocumentReader.h"
#include "archive/store/RecordLookup.h"
#include "common/db/SqlText.h"
#include "tests/archive/ArchiveDatabase.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

using Reader = archive::RecordDocumentReader;

// The program's database with a count of the runs of the queries that read records, on either road: kept (the
// query prepared once and run again) or as text (each run a statement of its own, as the data service gets
// it). A run the test says no to is refused.
class CountedReadsDb : public CDataAccess {
public:
    CountedReadsDb(CAdoDatabase& inner, bool kept) : m_inner(inner), m_kept(kept) {}

    int runs = 0;
    std::function<bool(const std::string& sql, const std::vector<ado::Variant>& values)> refuse;

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        const bool ok = m_inner.OpenRecordset(sql, rs);
        m_strError = m_inner.m_strError;
        return ok;
    }
    std::unique_ptr<PreparedRead> DoPrepareRead(std::string sql) override {
        return std::make_unique<CountedRead>(*this, sql,
                                             m_kept ? m_inner.PrepareRead(sql) : CDataAccess::DoPrepareRead(sql));
    }

private:
    class CountedRead : public PreparedRead {
    public:
        CountedRead(CountedReadsDb& db, std::string sql, std::unique_ptr<PreparedRead> read)
            : m_db(db), m_sql(std::move(sql)), m_read(std::move(read)) {}
        bool Run(const std::vector<ado::Variant>& values) override {
            ++m_db.runs;
            if (m_db.refuse && m_db.refuse(m_sql, values)) {
                m_read->Finish();
                m_db.m_strError = "连接已断开";
                return false;
            }
            const bool ok = m_read->Run(values);
            if (!ok && m_db.m_kept) {
                m_db.m_strError = m_db.m_inner.m_strError;
            }
            return ok;
        }
        bool IsEOF() const override { return m_read->IsEOF(); }
        bool MoveNext() override { return m_read->MoveNext(); }
        void Finish() override { m_read->Finish(); }
        ado::Variant Value(long column) override { return m_read->Value(column); }
        ado::Variant::Kind KindOf(long column) override { return m_read->KindOf(column); }
        std::string_view Bytes(long column) override { return m_read->Bytes(column); }

    private:
        CountedReadsDb& m_db;
        std::string m_sql;
        std::unique_ptr<PreparedRead> m_read;
    };

    CAdoDatabase& m_inner;
    bool m_kept;
};

bool Asks(const std::vector<ado::Variant>& values, const std::string& wid) {
    return std::any_of(values.begin(), values.end(), [&](const ado::Variant& v) {
        return v.GetKind() == ado::Variant::Kind::Text && v.AsText() == wid;
    });
}

// What a reader handed over: the owner and document of each record, in order.
struct Handed {
    std::vector<std::string> order;
    std::map<std::string, std::pair<std::string, std::string>> records;
    int twice = 0;
};

class RecordDocuments : public archivetest::ArchiveDatabase {
protected:
    // Records W0 ... W<n-1> of owners P<i>, each with the document "DOC-<i>"; W5 has none, W7 is W'7 and holds
    // 100,000 bytes (more than a page of the database).
    void StoreRecords(int n) {
        for (int i = 0; i < n; ++i) {
            const std::string wid = IdOf(i);
            std::string hex;
            for (unsigned char c : DocumentOf(i)) {
                static const char digits[] = "0123456789ABCDEF";
                hex += digits[c >> 4];
                hex += digits[c & 15];
            }
            Record(i == 7 ? "W''7" : wid, "P" + std::to_string(i), "f", ",lx,sj",
                   ",0," + (hex.empty() ? std::string("NULL") : "X'" + hex + "'"));
        }
        std::string error;
        ASSERT_TRUE(archive::ListRecordIds(m_db, m_wids, error)) << error;
        ASSERT_EQ(m_wids.size(), static_cast<std::size_t>(n));
    }
    static std::string IdOf(int i) { return i == 7 ? "W'7" : "W" + std::to_string(i); }
    static std::string DocumentOf(int i) {
        return i == 5 ? std::string() : i == 7 ? std::string(100000, 'x') : "DOC-" + std::to_string(i);
    }
    // Reads to the end (or to a refusal); at is told of each record as it comes, before the next is asked for.
    static Reader::Step ReadAll(Reader& reader, Handed& handed, const std::function<void(std::size_t)>& at = {}) {
        for (;;) {
            std::string error;
            const Reader::Step step = reader.Next(error);
            if (step != Reader::Step::Record) {
                EXPECT_EQ(step == Reader::Step::Refused, !error.empty()) << error;
                return step;
            }
            EXPECT_GE(reader.Settled(), handed.order.size() + 1);
            handed.twice += handed.records.count(reader.Id()) != 0 ? 1 : 0;
            handed.order.push_back(reader.Id());
            handed.records[reader.Id()] = {reader.Owner(), std::string(reader.Document())};
            if (at) {
                at(handed.order.size());
            }
        }
    }
    // Every record of 0 ... n-1 but those left out came once, with its own owner and document.
    static void ExpectEach(const Handed& handed, int n, const std::vector<int>& leftOut = {}) {
        EXPECT_EQ(handed.twice, 0);
        EXPECT_EQ(handed.records.size(), static_cast<std::size_t>(n) - leftOut.size());
        for (int i = 0; i < n; ++i) {
            const bool out = std::find(leftOut.begin(), leftOut.end(), i) != leftOut.end();
            const auto found = handed.records.find(IdOf(i));
            if (out) {
                EXPECT_EQ(found, handed.records.end()) << IdOf(i);
            } else if (found == handed.records.end()) {
                ADD_FAILURE() << IdOf(i) << " never came";
            } else {
                EXPECT_EQ(found->second.first, "P" + std::to_string(i));
                EXPECT_EQ(found->second.second, DocumentOf(i)) << IdOf(i);
            }
        }
    }

    std::vector<std::string> m_wids;
};

// 70 records come in three statements, each once with its own owner and document, on both roads; a batch cut
// short by its time (here: after every record) hands the rest of its records to the next, none lost or doubled.
// The whole batches are given an hour: a busy machine (or the sanitizers) cuts none of them short.
TEST_F(RecordDocuments, EveryRecordComesOnceAFewDozenToAStatement) {
    StoreRecords(70);
    const struct {
        const char* name;
        bool kept;
        std::chrono::milliseconds batchTime;
        int runs;
    } cases[] = {
        {"kept", true, std::chrono::hours(1), 3},
        {"text", false, std::chrono::hours(1), 3},
        {"kept, a record a batch", true, std::chrono::milliseconds(0), 70},
        {"text, a record a batch", false, std::chrono::milliseconds(0), 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountedReadsDb db(m_db, c.kept);
        Reader reader(db, m_wids, c.batchTime);
        Handed handed;
        EXPECT_EQ(ReadAll(reader, handed), Reader::Step::End);
        ExpectEach(handed, 70);
        EXPECT_EQ(db.runs, c.runs);
        EXPECT_EQ(reader.Settled(), 70u);
    }
}

// A pause in the middle of a batch (for a write) loses nothing: the records of the batch not handed over come with
// the next one. A record deleted meanwhile, whether it was left over from the paused batch or not yet asked for,
// is passed over and still counts as done.
TEST_F(RecordDocuments, APauseOrADeletionInTheMiddleLosesNoOtherRecord) {
    StoreRecords(70);
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept" : "text");
        CountedReadsDb db(m_db, kept);
        Reader reader(db, m_wids, std::chrono::hours(1)); // no batch cut short by a busy machine
        Handed handed;
        std::vector<std::string> deleted;
        const Reader::Step end = ReadAll(reader, handed, [&](std::size_t count) {
            if (count != 10) {
                return;
            }
            reader.Pause();
            EXPECT_TRUE(reader.Document().empty());
            // One of the first batch not handed over yet, and the last of the list: moved out of the way, to be
            // put back for the other road.
            for (std::size_t i = 0; i < Reader::kBatchRecords && deleted.empty(); ++i) {
                if (handed.records.count(m_wids[i]) == 0) {
                    deleted.push_back(m_wids[i]);
                }
            }
            deleted.push_back(m_wids.back());
            for (std::size_t i = 0; i < deleted.size(); ++i) {
                ASSERT_TRUE(m_db.Execute("update ad02 set wid='gone" + std::to_string(i) +
                                         "' where wid=" + SqlQuoteText(deleted[i])));
            }
        });
        EXPECT_EQ(end, Reader::Step::End);
        ASSERT_EQ(deleted.size(), 2u);
        std::vector<int> leftOut;
        for (int i = 0; i < 70; ++i) {
            if (std::find(deleted.begin(), deleted.end(), IdOf(i)) != deleted.end()) {
                leftOut.push_back(i);
            }
        }
        ExpectEach(handed, 70, leftOut);
        EXPECT_EQ(reader.Settled(), 70u);
        EXPECT_LE(db.runs, 4) << "the paused batch's rest and the next records share a statement";
        for (std::size_t i = 0; i < deleted.size(); ++i) {
            ASSERT_TRUE(m_db.Execute("update ad02 set wid=" + SqlQuoteText(deleted[i]) + " where wid='gone" +
                                     std::to_string(i) + "'"));
        }
    }
}

// A batch the database refuses is read again record by record, so that the record it refuses is the one told; the
// records before it in the list come, and once the database reads again the rest follow.
TEST_F(RecordDocuments, ARefusedBatchIsReadOneByOneAndTheRecordRefusedIsTold) {
    StoreRecords(40);
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept" : "text");
        CountedReadsDb db(m_db, kept);
        bool refusing = true;
        const std::string refused = m_wids[3];
        db.refuse = [&](const std::string& sql, const std::vector<ado::Variant>& values) {
            return refusing && (sql.find(" in (") != std::string::npos || Asks(values, refused));
        };
        Reader reader(db, m_wids);
        Handed handed;
        std::string error;
        EXPECT_EQ(ReadAll(reader, handed), Reader::Step::Refused);
        EXPECT_EQ(handed.order, std::vector<std::string>(m_wids.begin(), m_wids.begin() + 3));
        EXPECT_EQ(reader.Settled(), 3u);
        refusing = false;
        EXPECT_EQ(ReadAll(reader, handed), Reader::Step::End);
        ExpectEach(handed, 40);
    }
    // A database closed under the reader refuses it.
    Reader reader(m_db, m_wids);
    m_db.Close();
    std::string error;
    EXPECT_EQ(reader.Next(error), Reader::Step::Refused);
    EXPECT_FALSE(error.empty());
}

} // namespace
