#include "common/db/WriteProbe.h"

#include "common/db/CAdoDatabase.h"

#include <unistd.h>

#include <filesystem>

std::string WriteFailure(CAdoDatabase& db, const std::string& path) {
    ado::Connection* connection = db.m_pConnection.get();
    if (connection == nullptr) {
        return {};
    }
    if (!connection->Execute("BEGIN IMMEDIATE")) {
        return CAdoDatabase::ErrorCause(connection->GetLastError());
    }
    // Nothing was written; a probe whose lock cannot be given back is a database this start cannot write to.
    if (!connection->Execute("ROLLBACK")) {
        return CAdoDatabase::ErrorCause(connection->GetLastError());
    }
    if (::access(path.c_str(), W_OK) != 0) {
        return "数据库文件是只读的，不能写入（请检查数据库文件的写权限，或磁盘是否只读）。";
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "数据库文件所在的文件夹“" + folder + "”不可写，不能保存修改。";
    }
    return {};
}
