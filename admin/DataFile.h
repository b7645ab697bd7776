#pragma once

#include "common/db/CAdoDatabase.h"

#include <string>

// Data files: the one format of backup (.bak), report-data (.vrx) and offline archive (.vdq) files, an
// Access-kind database (an SQLite file here) made from the empty data file the program carries, wrapped
// in the whole-file cipher under the database password.
//
// Writing never leaves a half-written file in the user's place: the image and the rows go to a new file
// beside the target, which is wrapped and renamed over the target only when complete. Reading never
// changes the user's file: a private copy is unwrapped, checked, opened and deleted afterwards.
namespace admin {

inline constexpr const char* kOpenFailed = "打开数据文件失败！";
inline constexpr const char* kNewerFile = "数据文件的版本高于本程序，请先升级程序！";

// The table list of the exchange, in the order rows are copied.
inline constexpr const char* kDataTables[] = {"AD01", "AD02", "AD03"};

// Writes the empty data file (the only image, number 166) to the path, replacing what is there; true
// when every byte was written.
bool ExtractResourceToFile(int id, const std::string& path);

// A data file opened for reading: a private copy, unwrapped from the cipher, checked, and open.
class DataFileReader {
public:
    // The copy is made in the folder (the program's private working folder when empty).
    explicit DataFileReader(std::string workFolder = {});
    ~DataFileReader();
    DataFileReader(const DataFileReader&) = delete;
    DataFileReader& operator=(const DataFileReader&) = delete;

    // Opens the data file, and with upgrade brings it to the current tables. False with the error:
    // kOpenFailed for a file that is missing, no SQLite file, damaged, holds schema objects other than
    // tables and indexes, or lacks AD01, AD02, AD03 or AS01; kNewerFile for a file with more migrations
    // or more columns than this program knows (checked before any upgrade); else the upgrade's text.
    bool Open(const std::string& path, bool upgrade);
    CAdoDatabase& Database() { return m_db; }
    // Closes the file and deletes the copy.
    void Close();
    const std::string& GetError() const { return m_strError; }

private:
    bool Fail(std::string error);
    bool Check();

    std::string m_strFolder;
    std::string m_strCopy;
    CAdoDatabase m_db;
    std::string m_strError;
};

// A new data file on its way to its place: it is written beside the target and put in place by Commit.
class DataFileWriter {
public:
    explicit DataFileWriter(std::string targetPath);
    ~DataFileWriter(); // discards what was not committed
    DataFileWriter(const DataFileWriter&) = delete;
    DataFileWriter& operator=(const DataFileWriter&) = delete;

    // The empty data file, beside the target; false when it cannot be written (nothing remains).
    bool Create();
    // Opens the new file for its rows and brings it to the current tables; false with the error text.
    bool Open(std::string& error);
    CAdoDatabase& Database() { return m_db; }
    // Closes the file, wraps it in the whole-file cipher and renames it over the target; false with the
    // error text, the target untouched.
    bool Commit(std::string& error);
    // Throws the new file away; the target stays as it was.
    void Discard();

    const std::string& TargetPath() const { return m_strTarget; }
    const std::string& TemporaryPath() const { return m_strTemporary; }

private:
    std::string m_strTarget;
    std::string m_strTemporary;
    CAdoDatabase m_db;
};

// Opens a data file's database under the fixed user and database password.
bool ConnectDataFile(CAdoDatabase& db, const std::string& path);

} // namespace admin
