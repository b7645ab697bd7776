#pragma once

#include "common/db/CAdoDatabase.h"
#include "platform/sys/files/HeldFolder.h"
#include "platform/sys/files/ReplacementFile.h"

#include <string>

// Data files: the one format of backup (.bak), report-data (.vrx) and offline archive (.vdq) files, an
// Access-kind database (an SQLite file here) made from the empty data file the program carries, wrapped
// in the whole-file cipher under the database password.
//
// Writing never leaves a half-written file in the user's place, nor the plain archive anywhere but in the
// user's private folder: the image and the rows go to a private copy, which is enciphered into a new file
// beside the target, renamed over the target only when complete. Reading never changes the user's file: it
// is deciphered into one private copy, checked, opened and deleted afterwards.
//
// The private copies live on disk, not in the runtime folder (often a small memory file system): each in a
// folder of its own below PrivateCopyFolder(), held by the program that made it while it is in use, so that
// a later start can tell the copies of a program that was killed and remove them (sys::HeldFolder).
namespace admin {

inline constexpr const char* kOpenFailed = "打开数据文件失败！";
inline constexpr const char* kNewerFile = "数据文件的版本高于本程序，请先升级程序！";

// The table list of the exchange, in the order rows are copied.
inline constexpr const char* kDataTables[] = {"AD01", "AD02", "AD03"};

// Writes the empty data file (the only image, number 166) to the path, replacing what is there; true
// when every byte was written.
[[nodiscard]] bool ExtractResourceToFile(int id, const std::string& path);

// The user's private folder (mode 0700) of data-file copies: "DataFiles" in $XDG_CACHE_HOME/VELM (or
// ~/.cache/VELM), ending in "/"; not made here.
std::string PrivateCopyFolder();

// Removes the copies in the folder (the private folder when empty) that no running program holds: those
// of a program that was killed in the middle of a backup, a restore or a report. Run at start-up.
void RemoveStalePrivateCopies(const std::string& folder = {});

// One private copy: a held folder of its own (sys::HeldFolder), held by this program until Remove.
class PrivateCopy {
public:
    PrivateCopy() = default;
    ~PrivateCopy();
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    // Makes the copy's folder below root (made private when missing) and an empty file of mode 0600 for
    // it; false with the reason.
    [[nodiscard]] bool Make(const std::string& root, std::string& error);
    // The copy's file; empty before Make.
    const std::string& File() const { return m_strFile; }
    // Deletes the folder with all in it (the copy, a journal) and lets it go.
    void Remove();

private:
    sys::HeldFolder m_folder;
    std::string m_strFile;
};

// A data file opened for reading: a private copy, unwrapped from the cipher, checked, and open.
class DataFileReader {
public:
    // The copy is made below the folder (the private folder of copies when empty).
    explicit DataFileReader(std::string copyFolder = {});
    // Opens the file into the caller's database object (the program's own, when it shows an offline
    // archive), which must outlive the reader.
    DataFileReader(CAdoDatabase& database, std::string copyFolder);
    ~DataFileReader();
    DataFileReader(const DataFileReader&) = delete;
    DataFileReader& operator=(const DataFileReader&) = delete;

    // Opens the data file, and with upgrade brings it to the current tables. False with the error:
    // kOpenFailed for a missing file; kOpenFailed followed by the cause for a file that is no data file of
    // ours (not SQLite, or enciphered under another password), one that is damaged or lacks AD01, AD02,
    // AD03 or AS01, one that holds schema objects other than tables and indexes (a view, a trigger, a
    // virtual table), one with a document larger than the record store takes (the row named), and when
    // the private copy cannot be made (no room on the disk, say); kNewerFile for a file with more
    // migrations or more columns than this program knows (checked before any upgrade); else the upgrade's
    // text. The copy is gone after a failure.
    [[nodiscard]] bool Open(const std::string& path, bool upgrade);
    CAdoDatabase& Database() { return *m_db; }
    // Closes the file and deletes the copy.
    void Close();
    const std::string& GetError() const { return m_strError; }

private:
    bool Fail(std::string error);
    bool Check();

    std::string m_strFolder;
    PrivateCopy m_copy;
    CAdoDatabase m_ownDb;
    CAdoDatabase* m_db = &m_ownDb;
    std::string m_strError;
};

// A new data file on its way to its place: it is written as a private copy and put in place, enciphered,
// by Commit.
class DataFileWriter {
public:
    // The copy is made below copyFolder (the private folder of copies when empty).
    explicit DataFileWriter(std::string targetPath, std::string copyFolder = {});
    ~DataFileWriter(); // discards what was not committed
    DataFileWriter(const DataFileWriter&) = delete;
    DataFileWriter& operator=(const DataFileWriter&) = delete;

    // The empty data file as a private copy; false when it cannot be written (nothing remains), the cause in
    // CreateError.
    [[nodiscard]] bool Create();
    const std::string& CreateError() const { return m_strCreateError; }
    // Opens the new file for its rows and brings it to the current tables; false with the error text.
    [[nodiscard]] bool Open(std::string& error);
    CAdoDatabase& Database() { return m_db; }
    // Closes the file and writes it, wrapped in the whole-file cipher, beside the target, then renames it
    // over the target; false with the error text, the target untouched. The private copy is gone either way.
    [[nodiscard]] bool Commit(std::string& error);
    // Throws the new file away; the target stays as it was.
    void Discard();
    // Tests put in a writer of the enciphered file that fails or stops part-way.
    void SetWriter(sys::ReplacementFile::WriteFunction writer) { m_writer = std::move(writer); }

    const std::string& TargetPath() const { return m_strTarget; }
    const std::string& TemporaryPath() const { return m_strTemporary; }

private:
    std::string m_strTarget;
    std::string m_strFolder;
    PrivateCopy m_copy;
    std::string m_strTemporary;
    std::string m_strCreateError;
    CAdoDatabase m_db;
    sys::ReplacementFile::WriteFunction m_writer;
};

// Opens a data file's database under the fixed user and database password.
[[nodiscard]] bool ConnectDataFile(CAdoDatabase& db, const std::string& path);

} // namespace admin
