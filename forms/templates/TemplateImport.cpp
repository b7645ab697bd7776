/*
 * Turns a template file back into a form template row: the name comes from the path, the id from
 * the file's mark or else from the catalogue by that name, and both go to the store.
 */
#include "forms/templates/TemplateImport.h"

#include "common/file/CFuncFile.h"
#include "forms/catalogue/CTemplateCatalog.h"
#include "forms/templates/TemplateFileId.h"
#include "forms/templates/TemplateStore.h"

namespace forms {

namespace {

constexpr std::string_view kTemplateExtension = ".tmp";

} // namespace

std::string TemplateNameOfFile(const std::string& path) {
    std::string name = path.find('/') == std::string::npos ? path : CFuncFile::GetFileTitleFromPath(path, true);
    // The search starts again from the front after each removal, so pieces that join into a new
    // ".tmp" go too: "a.t.tmpmp" becomes "a.tmp", then "a".
    for (auto at = name.find(kTemplateExtension); at != std::string::npos; at = name.find(kTemplateExtension)) {
        name.erase(at, kTemplateExtension.size());
    }
    return name;
}

std::string TemplateIdOfFile(const std::string& path) {
    std::string id = ReadTemplateFileId(path);
    if (id.empty()) {
        id = CTemplateCatalog::GetTemplateIdByName(TemplateNameOfFile(path));
    }
    return id;
}

bool ImportTemplateFile(CDataAccess& db, const std::string& path, int xh, std::string& message) {
    const std::string id = TemplateIdOfFile(path);
    // Must come before the store, which deletes and inserts by this id.
    if (id.empty()) {
        message = "文件格式错误，读取文件ID失败";
        return false;
    }
    // Kind 0 is the form template, for which the store refuses an empty file.
    if (!StoreTemplateFile(db, 0, path, xh, id, TemplateNameOfFile(path), message)) {
        return false;
    }
    return true;
}

} // namespace forms
