#pragma once

#include "forms/model/PagePictures.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CDataAccess;

namespace archive {

// The stored pictures of scanned pages as the picture makers read them: through a connection of their own to
// the program's database, opened at the first read and kept, one read at a time whichever maker asks. The
// window thread never waits for it; Close interrupts the read under way (CDataAccess::Interrupt) and waits only
// for it to give up.
class StoredPictureReader : public forms::StoredPictures {
public:
    // open: a new connection to the program's database, made on the maker's thread; null when it cannot be had.
    using Opener = std::function<std::unique_ptr<CDataAccess>()>;
    explicit StoredPictureReader(Opener open);
    ~StoredPictureReader() override;
    StoredPictureReader(const StoredPictureReader&) = delete;
    StoredPictureReader& operator=(const StoredPictureReader&) = delete;

    forms::PictureBytes Read(const std::string& fileId, std::string& reason) override;
    // Closes the connection with the program's (the process keeps the database file from other programs only
    // while all its connections are open); reads after it fail. From any thread.
    void Close() override;

private:
    std::mutex m_mutex; // one read at a time, and the connection
    Opener m_open;
    std::unique_ptr<CDataAccess> m_db;
    // What Close looks at without waiting for the read: whether the reader is closed, and the connection a read
    // uses now.
    std::mutex m_stateMutex;
    bool m_closed = false;
    CDataAccess* m_reading = nullptr;
};

} // namespace archive
