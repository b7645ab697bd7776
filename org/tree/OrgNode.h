#pragma once

#include <string>

class QTreeWidgetItem;

// One row of AD01 as the tree holds it: a unit (LX 0) or a person (LX 1). A plain record; the tree
// panel owns every record it was handed. Texts are the stored column texts; ZWRQ keeps the stored post
// date whole, so writing a person back never loses the day, and ShortPostDate gives the form that is
// shown and evaluated.
struct OrgNode {
    QTreeWidgetItem* item = nullptr; // the node's tree item; none until inserted
    std::string ID;
    std::string MC;
    std::string PID;
    std::string BZ;
    std::string DW;
    std::string ZW;
    std::string ZWRQ;
    std::string JG;
    std::string ZZ;
    std::string DABH;
    std::string XB;
    std::string ZT;
    std::string XL;
    std::string ZZMM;
    std::string MZ;
    std::string ZJ;
    std::string CSRQ;
    int age = 0; // nominal age in years; 0 when the birth date is too short
    std::string CJGZSJ;
    std::string SFZ;
    std::string LXDH;
    std::string SJ;
    std::string YHM;
    std::string YHMM;
    int warningLevel = 0; // 0 none, 1 yellow, 2 orange, 3 red
    std::string warningText;
    int LX = 0; // 0 unit, 1 person
    int XH = 0; // order number among the siblings

    bool IsPerson() const { return LX != 0; }
    // The post date without its day: "2010-05-12" reads "2010-05"; "2010.05.12" and short texts stay.
    std::string ShortPostDate() const { return ShortenPostDate(ZWRQ); }

    static std::string ShortenPostDate(const std::string& postDate);
    // Current year - the year in the first four characters + 1; 0 for fewer than four characters.
    static int AgeFromBirthDate(const std::string& birthDate, int currentYear);
};

// Employment states counted in the status bar.
inline constexpr const char* kStateInService = "在职";
inline constexpr const char* kStateTransferred = "调离";
inline constexpr const char* kStateLeft = "离职";
inline constexpr const char* kStateRetired = "退休";
