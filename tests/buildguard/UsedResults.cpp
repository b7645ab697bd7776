// Builds: the same calls as the dropping sources, their results used.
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
    return Encrypt_FileDecrypt(path, "password").empty();
}

bool AddKeyAndLook(CSchemaBuilder& builder, const ColumnDef& def, std::vector<std::string>& statements) {
    return builder.BuildAddKeyColumn(def, statements).empty();
}
