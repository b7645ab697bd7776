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
// The one person whose form archives keep files in their attachment cells, and nothing else.
inline constexpr const char* kAttachmentPerson = "赵附件";
// The department that holds those persons.
inline constexpr const char* kLongArchiveUnit = "案件审理室";
// The form names of the file-based kinds.
inline constexpr const char* kScanFormName = "干部档案扫描件";
inline constexpr const char* kWordFormName = "述职述廉报告";
inline constexpr const char* kExcelFormName = "个人有关事项报告表";
// A text that many stored archives hold (the full-text search finds it).
inline constexpr const char* kSearchedWord = "北京市";

// How much of everything. The default is the organisation's size; Crowded is an organisation of another
// shape (one unit of 40,000 persons with long names, units six deep, many short scanned archives); Scaled
// gives a small copy of a shape for tests.
struct Shape {
    int branches = 10;        // units below the top unit
    int departments = 6;      // below each branch
    int sections = 2;         // below each department
    int depth = 4;            // levels of units, the top unit's included: below the sections, working groups
    int spreadPersons = 1100; // persons over the departments and sections
    int bigUnitPersons = 20000;
    bool longNames = false;   // the persons of the big unit are named with 18 to 24 characters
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
    int attachedForms = 3; // form archives of the attachment person, with a file in each attachment cell
    int distinctPages = 6; // different page pictures, reused over all scanned pages
    int juniorPercent = 5; // persons below the deputy-section grades (batch deletion lists them)

    // A copy of the shape with every count scaled (at least one of each, two distinct pages).
    static Shape Scaled(double factor, const Shape& from);
    static Shape Scaled(double factor); // of the default shape
    // 44,000 persons: 40,000 of them in the big unit with names of 18 to 24 characters (an eighth of them below
    // the deputy-section grades: 35,000 stay after the batch deletion), units six deep, 3,000 scanned archives of 10
    // pages, one of 400 pages, 8,000 form archives and 500 warnings.
    static Shape Crowded();
};

// What was made.
struct Summary {
    int units = 0;
    int persons = 0;
    int archives = 0;
    int pages = 0;
    int attachments = 0; // files in the attachment cells of form archives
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
