/*
 * Answers what drawn form items ask of the application by reading and writing the live CVELMApp it
 * refers to. No value is cached, so each call sees the current login, archive and database. Calls
 * about the archive go to m_curArchive, those about its person go on to the owner node through a
 * table of column names, and picture and row reads go to the database. The owner and the database
 * may be absent, and the calls that need them then give an empty answer.
 */
#include "app/shell/ArchiveSession.h"

#include "app/shell/CVELMApp.h"
#include "common/db/RowTexts.h"
#include "org/persons/TypedForms.h"

#include <array>
#include <utility>

namespace shell {

namespace {

using PersonMember = std::string OrgNode::*;

// Pointers to members let one table serve both reading and writing. The size must match the rows:
// a count raised without a new row leaves a last entry with an empty name and a null member, which
// a search for an empty column would then follow.
constexpr std::array<std::pair<std::string_view, PersonMember>, 21> kPersonColumns{{
    {"MC", &OrgNode::MC},     {"BZ", &OrgNode::BZ},     {"DW", &OrgNode::DW},     {"ZW", &OrgNode::ZW},
    {"ZWRQ", &OrgNode::ZWRQ}, {"JG", &OrgNode::JG},     {"ZZ", &OrgNode::ZZ},     {"DABH", &OrgNode::DABH},
    {"XB", &OrgNode::XB},     {"ZT", &OrgNode::ZT},     {"XL", &OrgNode::XL},     {"ZZMM", &OrgNode::ZZMM},
    {"MZ", &OrgNode::MZ},     {"ZJ", &OrgNode::ZJ},     {"CSRQ", &OrgNode::CSRQ}, {"CJGZSJ", &OrgNode::CJGZSJ},
    {"SFZ", &OrgNode::SFZ},   {"LXDH", &OrgNode::LXDH}, {"SJ", &OrgNode::SJ},     {"YHM", &OrgNode::YHM},
    {"YHMM", &OrgNode::YHMM},
}};

} // namespace

// The match is exact, case included: "MC" is found, "mc" is not. The pointer leads into the node
// itself, so it must not be kept beyond the node's life.
std::string* ArchiveSession::PersonField(OrgNode& node, std::string_view column) {
    for (const auto& [name, member] : kPersonColumns) {
        if (name == column) {
            return &(node.*member);
        }
    }
    return nullptr;
}

bool ArchiveSession::IsEditMode() const {
    return m_app.m_bEditable != 0;
}

// Only ever sets the flag; clearing it is not offered to the form items.
void ArchiveSession::SetArchiveModified() {
    m_app.m_bArchiveModified = 1;
}

std::string ArchiveSession::UserName() const {
    return m_app.m_strLoginUser;
}

std::string ArchiveSession::HighlightText() const {
    return m_app.m_strSearchKeyword;
}

int ArchiveSession::Edition() const {
    return m_app.m_iAppType;
}

// Filled by position, so the order left, top, right, bottom matters.
forms::PageMargins ArchiveSession::Margins() const {
    const PageInfo& p = m_app.m_tagPageInfo;
    return {p.iLeftMargin2, p.iTopMargin2, p.iRightMargin2, p.iBottomMargin2};
}

// Returning the base type copies only the JpegOptions part; the reserved values of AppJpegOptions
// stay behind.
JpegOptions ArchiveSession::JpegWriteOptions() const {
    return m_app.m_tagJpegOptions;
}

void ArchiveSession::SetDocumentStamp(std::int32_t stamp) {
    m_app.m_nDocVersion = stamp;
}

bool ArchiveSession::HasOwner() const {
    return m_app.m_curArchive.m_pOwnerNode != nullptr;
}

// An empty result may mean no owner, an unknown column or an empty field; HasOwner tells the first
// apart.
std::string ArchiveSession::OwnerField(std::string_view column) const {
    OrgNode* node = m_app.m_curArchive.m_pOwnerNode;
    const std::string* field = node != nullptr ? PersonField(*node, column) : nullptr;
    return field != nullptr ? *field : std::string();
}

// Changes the node in memory only, and does nothing without an owner or for an unknown column,
// with no sign to the caller.
void ArchiveSession::SetOwnerField(std::string_view column, const std::string& value) {
    OrgNode* node = m_app.m_curArchive.m_pOwnerNode;
    if (std::string* field = node != nullptr ? PersonField(*node, column) : nullptr) {
        // The main volume stores the person's fields as the person dialog and the import keep them.
        *field = persons::KeptField(column, value, node->IsPerson());
    }
}

bool ArchiveSession::IsSourceReading() const {
    return m_app.m_curArchive.m_bReadingSource != 0;
}

std::string ArchiveSession::SourceRecordId() const {
    return m_app.m_curArchive.m_strSourceWid;
}

bool ArchiveSession::IsFreshTemplate() const {
    return m_app.m_curArchive.m_bFreshTemplate != 0;
}

std::string ArchiveSession::TemplateId() const {
    return m_app.m_curArchive.m_strTID;
}

// Adds no separator; text that must stay apart has to bring its own.
void ArchiveSession::AppendFullText(const std::string& text) {
    m_app.m_curArchive.m_strNR += text;
}

// Both are reset to the text "0", not to an empty string.
void ArchiveSession::ClearWarningKind() {
    m_app.m_curArchive.m_strYJID = "0";
    m_app.m_curArchive.m_strFS = "0";
}

std::string ArchiveSession::FillingDate() const {
    return m_app.m_curArchive.m_strQSRQ;
}

std::string ArchiveSession::Remark() const {
    return m_app.m_curArchive.m_strBZ;
}

std::optional<std::string> ArchiveSession::ReadImageBlob(const std::string& fileId) {
    return m_app.ReadImageBlob(fileId);
}

std::optional<std::vector<std::vector<std::string>>> ArchiveSession::QueryRows(const std::string& sql) {
    // No value at all means that no database is open, which a caller can tell from a query that
    // found no rows.
    if (m_app.m_pDataAccess == nullptr) {
        return std::nullopt;
    }
    return ReadRowTexts(*m_app.m_pDataAccess, sql);
}

} // namespace shell
