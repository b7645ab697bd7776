#pragma once

#include <string>

class CDataAccess;
struct OrgNode;

// Archive kinds, stored as AD02.LX and AT01.LX.
inline constexpr int kArchiveForm = 0;
inline constexpr int kArchiveScan = 1;
inline constexpr int kArchiveExcel = 2;
inline constexpr int kArchiveWord = 3;
inline constexpr int kArchivePdf = 4;

// The archive record being created, opened or stored: the dialogs that start work on a record clear it
// and fill it, the archive window and the form view read and complete it. One instance, held by the
// application object. The owner node belongs to the tree panel; after the tree is rebuilt it must be
// filled again before use.
class CArchiveContext {
public:
    CArchiveContext();

    // Every text empty, YJID and FS "0", no owner node, kind and flags 0.
    void Clear();
    // Writes the owner node's person fields (not its name) to its AD01 row; false without an owner node
    // or when the statement fails (the database keeps the error text).
    [[nodiscard]] bool SavePersonRow(CDataAccess& db) const;
    // The statement SavePersonRow runs, for a store that writes it with the record; empty without an owner node.
    std::string PersonRowStatement() const;

    int m_nKind = kArchiveForm;
    OrgNode* m_pOwnerNode = nullptr;
    int m_bReadingSource = 0;   // 1 while the form view reads the source archive's values
    std::string m_strSourceWid; // WID of an earlier archive whose values a new one takes over
    std::string m_strRID;       // the person (AD01.ID)
    std::string m_strWJM;       // name of the record as listed
    std::string m_strNR;        // full text of the record
    std::string m_strZDJH;      // packed particulars of a penalty record
    std::string m_strQSRQ;      // date of the record
    std::string m_strBZ;        // remark
    std::string m_strWID;       // id of the record
    std::string m_strTID;       // template id
    std::string m_strTCRC;      // checksum of the template stored with the record
    std::string m_strNF;        // year
    std::string m_strYJID;      // warning kind: "0" manual, 256, 512, 65536
    std::string m_strFS;        // count kept with the record
    int m_bFreshTemplate = 0;   // 1 while a new archive is read from its template
};
