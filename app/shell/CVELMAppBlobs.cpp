// The application's door to stored files: a template file kept in AT01, a picture's bytes read from AD03, on the
// window thread or by the picture makers.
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

std::optional<std::string> CVELMApp::ReadImageBlob(const std::string& id) {
    if (m_pDataAccess == nullptr) {
        return std::nullopt;
    }
    return archive::ReadImageBlob(*m_pDataAccess, id);
}

std::shared_ptr<forms::StoredPictures> CVELMApp::StoredPictures() {
    if (m_pStoredPictures) {
        return m_pStoredPictures;
    }
    // Through the data service only the reader network mode made will do (see admin::ServicePictures).
    if (m_pDataAccess != nullptr && m_pDataAccess->IsRemote()) {
        return nullptr;
    }
    if (m_adoDatabase.IsOpen()) {
        m_pStoredPictures = std::make_shared<archive::StoredPictureReader>(
            [open = m_adoDatabase.SecondConnection()]() -> std::unique_ptr<CDataAccess> { return open(); });
    }
    return m_pStoredPictures;
}
