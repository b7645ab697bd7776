#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The AD02 row of one archive record as it is stored: every value a text (the database converts it),
// the document itself going to the blob column SJ. A record is never updated in place: its row is
// deleted by WID and written anew.
namespace forms {

struct ArchiveRecord {
    std::string rid;  // the person (AD01.ID)
    std::string wjm;  // name of the record as listed
    std::string nr;   // full text
    std::string lrr;  // user who stored it
    std::string qsrq; // date of the record
    std::string zzrq; // date of storing
    std::string zt;   // warning level 0-3
    std::string bjxx; // warning text
    std::string bz;   // remark
    std::string lx;   // archive kind
    std::string sbzt = "0";
    std::string wid;
    std::string tid;
    std::string tcrc; // checksum of the template the record was made from
    std::string wcrc; // checksum of the document
    std::string nf;   // year of storing
    std::string yjid = "0";
    std::string fs = "0";
    std::string zdjh;

    // The columns after SJ in their stored order, with the values.
    std::vector<std::pair<std::string_view, const std::string*>> Columns() const;
};

} // namespace forms
