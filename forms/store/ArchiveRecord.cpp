/*
 * Pairs the lower-case column names with pointers to the record's texts, so a writer can walk the
 * row without naming its fields.
 */
#include "forms/store/ArchiveRecord.h"

namespace forms {

// The pointers lead into this record and are valid only while it lives.
std::vector<std::pair<std::string_view, const std::string*>> ArchiveRecord::Columns() const {
    return {{"rid", &rid},   {"wjm", &wjm},   {"nr", &nr},     {"lrr", &lrr},   {"qsrq", &qsrq},
            {"zzrq", &zzrq}, {"zt", &zt},     {"bjxx", &bjxx}, {"bz", &bz},     {"lx", &lx},
            {"sbzt", &sbzt}, {"wid", &wid},   {"tid", &tid},   {"tcrc", &tcrc}, {"wcrc", &wcrc},
            {"nf", &nf},     {"yjid", &yjid}, {"fs", &fs},     {"zdjh", &zdjh}};
}

} // namespace forms
