#include "app/shell/CVELMApp.h"

#include "archive/store/BlobStore.h"
#include "common/db/CDataAccess.h"
#include "forms/templates/TemplateStore.h"

bool CVELMApp::StoreTemplateFile(int lx, const std::string& path, int xh, const std::string& tid,
                                 const std::string& tmc, std::string* reason) {
    std::string error = "数据库没有打开";
    const bool stored =
        m_pDataAccess != nullptr && forms::StoreTemplateFile(*m_pDataAccess, lx, path, xh, tid, tmc, error);
    if (reason != nullptr) {
        *reason = stored ? std::string() : error;
    }
    return stored;
}

bool CVELMApp::StoreAttachmentFile(const std::string& pid, const std::string& id, const std::string& wjm,
                                   const std::string& bz, const std::string& lrr, const std::string& wjdx,
                                   const std::string& rq, const std::string& path, std::string* reason) {
    const archive::AttachmentRow row{
        m_curArchive.m_strRID, m_curArchive.m_strWID, pid, id, wjm, bz, lrr, wjdx, rq, path};
    std::string error = "数据库没有打开";
    // Attachments are held to the same size as templates: one file at a time in memory.
    const bool stored = m_pDataAccess != nullptr &&
                        archive::StoreAttachmentFile(*m_pDataAccess, row, forms::kMaxTemplateFileBytes, error);
    if (reason != nullptr) {
        *reason = stored ? std::string() : error;
    }
    return stored;
}

std::optional<std::string> CVELMApp::ReadImageBlob(const std::string& id) {
    if (m_pDataAccess == nullptr) {
        return std::nullopt;
    }
    return archive::ReadImageBlob(*m_pDataAccess, id);
}
