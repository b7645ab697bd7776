/*
 * Starts reading a person's list and one stored record on a worker while the archive window is
 * still being built. Begin decides whether this applies and queues the two reads; PersonList and
 * Record return callbacks that wait for their read and move its result out. The callbacks hold a
 * pointer to this object, so it must live until they have run.
 */
#include "app/archive/window/ArchiveWindowAhead.h"

#include "app/shell/CVELMApp.h"
#include "common/db/CDataAccess.h"

#include <utility>

namespace {

// The place of each read, counted from 1, in the order Begin queues them.
constexpr std::size_t kListStep = 1;
constexpr std::size_t kRecordStep = 2;

} // namespace

ArchiveWindowAhead::ArchiveWindowAhead(std::string wid, int kind) : m_wid(std::move(wid)), m_kind(kind) {}

ArchiveWindowAhead::~ArchiveWindowAhead() = default;

std::unique_ptr<ArchiveWindowAhead> ArchiveWindowAhead::Begin(CVELMApp& app, bool filesHandedIn) {
    const CArchiveContext& context = app.m_curArchive;
    const bool formKind = context.m_nKind == kArchiveForm || context.m_nKind == kArchiveScan;
    CDataAccess* db = app.m_pDataAccess;
    if (db == nullptr || db->IsRemote() || filesHandedIn || !formKind || app.m_bNewArchive != 0 ||
        app.m_bBlankFormPrint != 0 || !app.m_strSearchKeyword.empty() || context.m_strWID.empty() ||
        !context.m_strSourceWid.empty()) {
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used. The steps keep the raw pointer,
    // which stays valid when the unique_ptr is moved.
    std::unique_ptr<ArchiveWindowAhead> ahead(new ArchiveWindowAhead(context.m_strWID, context.m_nKind));
    ArchiveWindowAhead* const self = ahead.get();
    // These values are copied now, so the steps on the worker need nothing from the application
    // object.
    const std::string personId = app.GetCurrentPersonId();
    const bool sqlServer = app.m_bSQLServer != 0;
    const std::shared_ptr<forms::StoredPictures> pictures =
        context.m_nKind == kArchiveScan ? app.StoredPictures() : nullptr;
    std::vector<LongWork::Ahead::Step> steps;
    steps.emplace_back([self, personId, sqlServer](CDataAccess& lent) {
        self->m_list.read =
            archive::LoadResults(lent, archive::ListMode::Person, {}, personId, sqlServer, self->m_list.results);
        // The error is taken before the record step uses the same connection.
        self->m_list.error = self->m_list.read ? std::string() : lent.m_strError;
    });
    steps.emplace_back(
        [self, pictures](CDataAccess& lent) { self->m_record = ReadRecordToOpen(lent, self->m_wid, pictures); });
    ahead->m_reads = std::make_unique<LongWork::Ahead>(*db, std::move(steps));
    return ahead;
}

std::function<archive::ResultsRead(LongWork&)> ArchiveWindowAhead::PersonList() {
    return [this](LongWork& work) {
        m_reads->Join(work, kListStep);
        return std::move(m_list);
    };
}

RecordAhead ArchiveWindowAhead::Record() {
    return {m_wid, m_kind, [this](LongWork& work) {
                m_reads->Join(work, kRecordStep);
                return std::move(m_record);
            }};
}
