/*
 * Turns dropped files or folders into archive documents in two steps. AnalyseDrop reads the disk
 * and makes a plan without touching the database; RunFolderImport or RunFileImport then carries it
 * out, handing each document to the storeDocument hook. A folder run inserts the units, then the
 * persons, then stores the files, and relies on the plan's order: a parent folder stands before
 * its children, and relativePaths matches files index by index. An item that fails is recorded
 * with its cause and the run goes on, so AutoImportSummary can word a partial result.
 */
#include "archive/AutoImport.h"

#include "archive/store/ContextRecord.h"
#include "org/context/CArchiveContext.h"
#include "org/persons/TypedForms.h"
#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "common/text/Identifiers.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace archive {
namespace {

namespace fs = std::filesystem;

// PID, ID and MC stand inside quotes and need escaped text; LX and XH go in as bare numbers. The
// state is a literal here, apart from the node's ZT that addNode is given.
constexpr const char* kInsertNode =
    "insert into AD01 (PID,ID,MC,LX,ZT,XH) values ('#PID#','#ID#','#MC#',#LX#,'在职',#XH#)";

// Changes only A to Z, so the bytes of multi-byte UTF-8 characters pass through untouched.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// A slash left at the end would make AnalyseDrop cut after the folder's own name and lose it. The
// path "/" itself stays as it is.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The folder part of a "/"-joined path; empty for a path without "/".
std::string FolderPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string LastPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the order of first sight, which puts parents before children in the plan's lists.
void AddOnce(std::vector<std::string>& list, const std::string& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) {
        list.push_back(value);
    }
}

void Progress(const AutoImportHooks& hooks, long& done, long total) {
    ++done;
    if (hooks.progress) {
        hooks.progress(done, total);
    }
}

// Each call draws a new wid, so a file listed twice becomes two documents. The name loses only its
// last extension: "a.b.docx" gives "a.b".
AutoImportDocument DocumentOf(const std::string& path, const std::string& personId) {
    AutoImportDocument document;
    document.path = path;
    document.kind = ArchiveKindOfFile(path);
    document.wid = NewGuidString();
    document.personId = personId;
    document.name = fs::path(path).stem().string();
    document.date = CFuncString::GetCurrentTimeString(false);
    return document;
}

} // namespace

// Goes by the extension alone, in either case: "X.PDF" gives 4. The content is not looked at, and
// -1 marks a file the import leaves out.
int ArchiveKindOfFile(const std::string& path) {
    const std::string extension = Lower(fs::path(path).extension().string());
    if (extension == ".doc" || extension == ".docx") {
        return 3;
    }
    if (extension == ".xls" || extension == ".xlsx") {
        return 2;
    }
    if (extension == ".pdf") {
        return 4;
    }
    return -1;
}

bool IsSupportedFile(const std::string& path) {
    return ArchiveKindOfFile(path) >= 0;
}

// Files count only in folders that have no subfolder: with a/x.pdf and a/b/y.pdf, only y.pdf is
// listed. Results are appended, so the caller's earlier entries stay. A folder that cannot be
// opened adds nothing.
void ScanFolder(const std::string& folder, std::vector<std::string>& files) {
    std::vector<fs::path> folders;
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        // The link itself is examined, not its target: a symbolic link is neither folder nor
        // regular file here, so it is skipped and cannot lead the recursion in a circle.
        const fs::file_status status = it->symlink_status(ec);
        if (fs::is_directory(status)) {
            folders.push_back(it->path());
        } else if (fs::is_regular_file(status)) {
            entries.push_back(it->path());
        }
    }
    // The directory iterator promises no order; sorting makes the plan the same on each run.
    std::sort(folders.begin(), folders.end());
    std::sort(entries.begin(), entries.end());
    if (!folders.empty()) {
        for (const fs::path& sub : folders) {
            ScanFolder(sub.string(), files);
        }
        return;
    }
    for (const fs::path& file : entries) {
        if (IsSupportedFile(file.string())) {
            files.push_back(file.string());
        }
    }
}

AutoImportPlan AnalyseDrop(bool folderMode, const std::vector<std::string>& dropped) {
    AutoImportPlan plan;
    plan.folderMode = folderMode;
    if (!folderMode) {
        for (const std::string& path : dropped) {
            if (IsSupportedFile(path)) {
                plan.directFiles.push_back(path);
            }
        }
        return plan;
    }
    for (const std::string& droppedPath : dropped) {
        const std::string folder = WithoutTrailingSlashes(droppedPath);
        // The relative paths begin with the dropped folder's own name.
        const std::size_t cut = folder.rfind('/');
        // ScanFolder appends to the files of the folders dropped before; only those from here on
        // belong to this one.
        const std::size_t first = plan.files.size();
        ScanFolder(folder, plan.files);
        for (std::size_t i = first; i < plan.files.size(); ++i) {
            const std::string relative = cut == std::string::npos ? plan.files[i] : plan.files[i].substr(cut + 1);
            plan.relativePaths.push_back(relative);
            const std::string personPath = FolderPart(relative);
            // Dropping /home/D with /home/D/E/F/x.pdf gives the relative path D/E/F/x.pdf. Its
            // prefixes come outermost first: D and D/E become units, and D/E/F, the folder that
            // holds the file, becomes the person.
            for (std::size_t slash = relative.find('/'); slash != std::string::npos;
                 slash = relative.find('/', slash + 1)) {
                const std::string prefix = relative.substr(0, slash);
                AddOnce(prefix == personPath ? plan.personPaths : plan.unitPaths, prefix);
            }
        }
    }
    return plan;
}

namespace {

constexpr const char* kParentLeftOut = "所在的文件夹未能导入";

// The hook's store of the document: its cause when not stored.
std::string Store(const AutoImportHooks& hooks, const AutoImportDocument& document) {
    // An empty answer means stored; without a hook each document counts as failed.
    return hooks.storeDocument ? hooks.storeDocument(document) : std::string("没有保存档案的方法");
}

} // namespace

AutoImportResult RunFolderImport(CDataAccess& db, const AutoImportPlan& plan, const std::string& parentId,
                                 const AutoImportHooks& hooks) {
    AutoImportResult result;
    const long total = static_cast<long>(plan.unitPaths.size() + plan.personPaths.size() + plan.files.size());
    long done = 0;
    std::map<std::string, std::string> created; // folder path -> id of its unit or person
    const auto fail = [&result](const std::string& what, const std::string& cause) {
        ++result.failures;
        result.failed.push_back({what, cause});
    };
    // A path without a slash hangs under parentId; a deeper one needs its parent in created. A
    // folder that fails never gets there, so what lies below it fails too, with kParentLeftOut as
    // the cause.
    const auto insert = [&](const std::string& path, int kind) {
        std::string parent = parentId;
        if (path.find('/') != std::string::npos) {
            const auto found = created.find(FolderPart(path));
            if (found == created.end()) {
                fail("文件夹 " + path, kParentLeftOut);
                return;
            }
            parent = found->second;
        }
        OrgNode node;
        node.ID = NewGuidString();
        node.PID = parent;
        node.MC = LastPart(path);
        node.LX = kind;
        // A folder's name with a stray space is kept as a typed name is, so that the look-ups find it.
        persons::KeepTypedForms(node);
        node.ZT = kStateInService;
        // Next place among the parent's children: a count of 2 gives 3. Without the hook each node
        // gets 1.
        node.XH = (hooks.childCount ? hooks.childCount(parent) : 0) + 1;
        const std::string sql = FillSqlTemplate(kInsertNode, {{"PID", SqlEscapeText(node.PID)},
                                                              {"ID", SqlEscapeText(node.ID)},
                                                              {"MC", SqlEscapeText(node.MC)},
                                                              {"LX", std::to_string(kind)},
                                                              {"XH", std::to_string(node.XH)}});
        if (!db.Execute(sql)) {
            fail("文件夹 " + path, db.m_strError);
            return;
        }
        // Entered only once the row is in, and under the path as scanned, not the name
        // KeepTypedForms may have changed, so the children's look-ups still match.
        created[path] = node.ID;
        (kind == 0 ? result.unitsMade : result.personsMade).push_back(path);
        if (hooks.addNode) {
            hooks.addNode(parent, node);
        }
    };
    // Units go before persons, since a person's parent is looked up among the units already made.
    for (const std::string& unit : plan.unitPaths) {
        insert(unit, 0);
        Progress(hooks, done, total);
    }
    for (const std::string& person : plan.personPaths) {
        insert(person, 1);
        Progress(hooks, done, total);
    }
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const auto owner = created.find(FolderPart(plan.relativePaths[i]));
        if (owner == created.end()) {
            fail("文件 " + plan.files[i], kParentLeftOut);
        } else if (const std::string cause = Store(hooks, DocumentOf(plan.files[i], owner->second)); cause.empty()) {
            ++result.stored;
        } else {
            fail("文件 " + plan.files[i], cause);
        }
        // Failed files count as well, so done reaches total at the end.
        Progress(hooks, done, total);
    }
    return result;
}

// Makes no units or persons: the files go to a person whose id the caller supplies, and the
// summary leaves that part out.
AutoImportResult RunFileImport(const AutoImportPlan& plan, const std::string& personId, const AutoImportHooks& hooks) {
    AutoImportResult result;
    const long total = static_cast<long>(plan.directFiles.size());
    long done = 0;
    for (const std::string& file : plan.directFiles) {
        if (const std::string cause = Store(hooks, DocumentOf(file, personId)); cause.empty()) {
            ++result.stored;
        } else {
            ++result.failures;
            result.failed.push_back({"文件 " + file, cause});
        }
        Progress(hooks, done, total);
    }
    return result;
}

// Only the document's fields are carried over; the file is not opened here, and its path does not
// go into the context.
forms::ArchiveRecord DocumentArchiveRecord(const AutoImportDocument& document, const std::string& user) {
    CArchiveContext context;
    context.m_strRID = document.personId;
    context.m_strWJM = document.name;
    context.m_strQSRQ = document.date;
    context.m_nKind = document.kind;
    context.m_strWID = document.wid;
    return ContextRecord(context, user);
}

std::string AutoImportSummary(const AutoImportResult& result) {
    std::string made = "导入档案 " + std::to_string(result.stored) + " 份";
    if (!result.unitsMade.empty() || !result.personsMade.empty()) {
        made += "，新增单位 " + std::to_string(result.unitsMade.size()) + " 个、人员 " +
                std::to_string(result.personsMade.size()) + " 人";
    }
    if (result.failures == 0) {
        return "自动批量导入文件成功！\r\n" + made;
    }
    // Failures count folders and files alike: a person folder that could not be inserted, with two
    // files in it, makes 3.
    return "自动批量导入部分失败，" + std::to_string(result.failures) + " 项未导入！\r\n" + made;
}

} // namespace archive
