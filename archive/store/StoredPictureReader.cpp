/*
 * Serves picture reads over one connection that the first read opens, and lets another thread end
 * them. Read holds m_mutex throughout and takes m_stateMutex only for moments inside it, so Close
 * can reach a running read through m_stateMutex, interrupt it, and then wait on m_mutex to drop
 * the connection.
 */
#include "archive/store/StoredPictureReader.h"

#include "archive/store/BlobStore.h"
#include "common/db/CDataAccess.h"

#include <vector>

namespace archive {

namespace {

constexpr const char* kNoDatabase = "数据库没有打开";

} // namespace

StoredPictureReader::StoredPictureReader(Opener open) : m_open(std::move(open)) {}

StoredPictureReader::~StoredPictureReader() = default;

forms::PictureBytes StoredPictureReader::Read(const std::string& fileId, std::string& reason) {
    reason.clear();
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Marks the connection the read uses now (none once it is over), unless the reader is closed.
    const auto mark = [this](CDataAccess* db) {
        const std::lock_guard<std::mutex> state(m_stateMutex);
        m_reading = m_closed ? nullptr : db;
        return !m_closed;
    };
    if (!mark(nullptr)) {
        reason = kNoDatabase;
        return nullptr;
    }
    if (!m_db && m_open) {
        m_db = m_open();
    }
    // Asked a second time because Close may have come while m_open was running.
    if (!m_db || !mark(m_db.get())) {
        reason = kNoDatabase;
        return nullptr;
    }
    m_db->m_strError.clear();
    forms::PictureBytes blob = ReadImageBytes(*m_db, fileId);
    mark(nullptr);
    if (!blob || blob->empty()) {
        reason = m_db->m_strError;
        return nullptr;
    }
    return blob;
}

void StoredPictureReader::Close() {
    {
        // This lock must be let go before m_mutex is taken: the read under way needs it for its
        // last mark, and the two would otherwise wait for each other.
        const std::lock_guard<std::mutex> state(m_stateMutex);
        m_closed = true;
        if (m_reading != nullptr) {
            m_reading->Interrupt();
        }
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_db.reset();
}

} // namespace archive
