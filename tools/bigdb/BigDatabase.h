#pragma once

#include <functional>
#include <string>

// The database of an organisation after a few years of use, for the walk, the tests and the benches: made
// from the staged empty database, written through the program's own statements and its one archive store,
// so that its rows are the rows the program writes.
namespace bigdb {

// The named parts that the walk and the tests look for.
inline constexpr const char* kTopUnit = "江北市纪律检查委员会";
// The unit of very many persons (ordering its persons renumbers them all).
inline constexpr const char* kBigUnit = "干部信息库";
// The unit whose persons each keep a scanned archive of many pages.
inline constexpr const char* kScanUnit = "档案扫描室";
// The unit whose persons' report data goes out and comes back in.
inline constexpr const char* kReportUnit = "上报试点科";
// The one person with the long scanned archive; no other person has the name.
inline constexpr const char* kLongArchivePerson = "王长卷";
// The department that holds that person.
inline constexpr const char* kLongArchiveUnit = "案件审理室";
// The form names of the file-based kinds.
inline constexpr const char* kScanFormName = "干部档案扫描件";
inline constexpr const char* kWordFormName = "述职述廉报告";
inline constexpr const char* kExcelFormName = "个人有关事项报告表";
// A text that many stored archives hold (the full-text search finds it).
inline constexpr const char* kSearchedWord = "北京市";

// How much of everything. The default is the organisation's size; Scaled gives a small copy of the same
// shape for tests.
struct Shape {
    int branches = 10;        // units below the top unit
    int departments = 6;      // below each branch
    int sections = 2;         // below each department
    int spreadPersons = 1100; // persons over the departments and sections
    int bigUnitPersons = 20000;
    int scannedPersons = 700; // persons of the scan unit, each with one scanned archive
    int scannedPages = 20;
    int longArchivePages = 300;
    int reportPersons = 200;
    int textArchives = 2000; // form archives of the spread and report persons
    int textBytes = 20000;   // of each one's full text
    int wordArchives = 100;
    int excelArchives = 100;
    int penalties = 150;   // disciplinary records of one scanned page
    int warnings = 300;    // text archives stored with a manual warning
    int distinctPages = 6; // different page pictures, reused over all scanned pages
    int juniorPercent = 5; // persons below the deputy-section grades (batch deletion lists them)

    // A copy of the same shape with every count scaled (at least one of each, two distinct pages).
    static Shape Scaled(double factor);
};

// What was made.
struct Summary {
    int units = 0;
    int persons = 0;
    int archives = 0;
    int pages = 0;
    // Average sizes of the distinct pages: as scanned, and as the program keeps them.
    long long scannedPageBytes = 0;
    long long storedPageBytes = 0;
};

// Progress: a line of what is being done and the share done so far (0 to 100).
using Progress = std::function<void(const std::string& what, int percent)>;

// Copies the empty database to the target (replacing it) and fills it; false with the cause. The
// pictures are drawn with Qt: a QGuiApplication must exist. The files it makes on the way go to the
// program's working folder and are removed again.
bool MakeBigDatabase(const std::string& emptyDatabase, const std::string& target, const Shape& shape, Summary& summary,
                     std::string& error, const Progress& progress = {});

} // namespace bigdb
