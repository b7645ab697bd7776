#pragma once

#include "forms/store/ArchiveRecord.h"
#include "org/tree/OrgNode.h"

#include <functional>
#include <string>
#include <vector>

class CDataAccess;

// The automatic batch import of dropped folders and documents, without its window: what the drop holds
// (units, persons and documents, or documents alone) and the run that writes them.
//
// Folder mode: a dropped folder with sub-folders is a unit, its inner folders are sub-units and its leaf
// folders persons; the Word, Excel and PDF files of the leaf folders become the persons' archive records
// (files beside sub-folders are not taken). A dropped leaf folder is one person. Folders are compared by
// their paths as texts, so two dropped folders of one name are one unit.
// File mode: the dropped documents become archive records of the selected person.
namespace archive {

// The archive kind of a document by its file name's extension, in any case: .doc and .docx Word (3),
// .xls and .xlsx Excel (2), .pdf PDF (4); -1 for any other file.
int ArchiveKindOfFile(const std::string& path);
bool IsSupportedFile(const std::string& path);

// Appends the supported files of the folder's leaf folders, depth first, each folder's entries in name
// order. Symbolic links are not followed.
void ScanFolder(const std::string& folder, std::vector<std::string>& files);

struct AutoImportPlan {
    bool folderMode = true;
    std::vector<std::string> unitPaths;     // folder paths relative to the dropped folders' parents, "/"-joined
    std::vector<std::string> personPaths;   // likewise
    std::vector<std::string> files;         // full paths of the found documents
    std::vector<std::string> relativePaths; // of the found documents, index-aligned with files
    std::vector<std::string> directFiles;   // file mode: the dropped documents

    // Counts as the dialog shows them: units, persons, documents.
    std::size_t UnitCount() const { return folderMode ? unitPaths.size() : 0; }
    std::size_t PersonCount() const { return folderMode ? personPaths.size() : 0; }
    std::size_t FileCount() const { return folderMode ? files.size() : directFiles.size(); }
    bool IsEmpty() const { return UnitCount() + PersonCount() + FileCount() == 0; }
};

AutoImportPlan AnalyseDrop(bool folderMode, const std::vector<std::string>& dropped);

// One document to store as an archive record of a person.
struct AutoImportDocument {
    std::string path;
    int kind = 0;
    std::string wid;      // a new id
    std::string personId; // RID
    std::string name;     // the file name without its extension (WJM)
    std::string date;     // today, "%Y-%m-%d" (QSRQ)
};

// The archive record of the document as the one store of archive records writes it (forms/store), stored
// today by the user: no template, warning or full text. Its template id is an empty text, not NULL, so the
// person's archive list, which leaves out the penalty records by their template id, shows it.
forms::ArchiveRecord DocumentArchiveRecord(const AutoImportDocument& document, const std::string& user);

// What the run needs of the tree and of the archive store.
struct AutoImportHooks {
    // The number of items under the unit in the tree (the top level for an empty id).
    std::function<int(const std::string& parentId)> childCount;
    // A new unit or person is in the database: into the tree under its parent (selected there).
    std::function<void(const std::string& parentId, const OrgNode& node)> addNode;
    // Stores the document as an archive record; the cause when it was not stored, empty when it was.
    std::function<std::string(const AutoImportDocument& document)> storeDocument;
    // After every unit, person and document: steps done of all.
    std::function<void(long done, long total)> progress;
};

struct AutoImportResult {
    // A unit, person or document not imported: its folder or file as dropped, and why.
    struct Failed {
        std::string what;
        std::string cause;
    };

    int stored = 0;                     // documents stored
    int failures = 0;                   // units, persons and documents not imported (also those below a failed folder)
    std::vector<std::string> unitsMade; // the units made, by their folder paths
    std::vector<std::string> personsMade; // the persons made, by their folder paths
    std::vector<Failed> failed;           // what was not imported, in the order met
};

// Folder mode: the plan's units, persons and documents under the unit of parentId (the top level when
// empty). A unit or person whose insert fails is named with the database's error text, and everything below
// it is left out and named.
AutoImportResult RunFolderImport(CDataAccess& db, const AutoImportPlan& plan, const std::string& parentId,
                                 const AutoImportHooks& hooks);
// File mode: the dropped documents as records of the person.
AutoImportResult RunFileImport(const AutoImportPlan& plan, const std::string& personId, const AutoImportHooks& hooks);

// The closing message's first lines: success, or the number of items not imported; both with what was stored and
// made.
std::string AutoImportSummary(const AutoImportResult& result);

} // namespace archive
