// Builds: the same calls as the dropping sources, their results used.
#include "app/work/LongWork.h"
#include "common/crypto/CFileEncryptor.h"
#include "common/db/CDataAccess.h"
#include "common/db/CSchemaBuilder.h"
#include "platform/sys/files/FileBytes.h"

bool DeleteAndLook(CDataAccess& db) {
    return db.Execute("delete from AD02");
}

bool WriteAndLook(const std::string& path) {
    return sys::ReplaceFileBytes(path, "content");
}

bool DecipherAndLook(const std::string& path) {
    // An empty text is the success answer, so comparing it both reads the result and turns it into
    // the bool returned here.
    return Encrypt_FileDecrypt(path, "password").empty();
}

bool AddKeyAndLook(CSchemaBuilder& builder, const ColumnDef& def, std::vector<std::string>& statements) {
    return builder.BuildAddKeyColumn(def, statements).empty();
}

bool StoreAndLook(CDataAccess& db) {
    LongWork work("正在保存，请稍候...");
    // The statement's result leaves the lambda as the job's answer, so returning what OnDatabase
    // gives is what lets a refused delete reach the caller.
    return work.OnDatabase(db, [](ui::WorkMonitor&, CDataAccess& lent) { return lent.Execute("delete from AD02"); });
}
