#include "archive/store/ContextRecord.h"

#include "common/text/CFuncString.h"
#include "org/context/CArchiveContext.h"

namespace archive {
namespace {

// The warning level the row starts with; the store sets the level the record really has.
constexpr int kInitialWarningLevel = 0;

} // namespace

forms::ArchiveRecord ContextRecord(const CArchiveContext& context, const std::string& user,
                                   const std::string& warningText) {
    const std::string today = CFuncString::GetCurrentTimeString(false);
    forms::ArchiveRecord record;
    record.rid = context.m_strRID;
    record.wjm = context.m_strWJM;
    record.nr = context.m_strNR;
    record.lrr = user;
    record.qsrq = context.m_strQSRQ;
    record.zzrq = today;
    record.zt = std::to_string(kInitialWarningLevel);
    record.bjxx = warningText;
    record.bz = context.m_strBZ;
    record.lx = std::to_string(context.m_nKind);
    record.wid = context.m_strWID;
    record.tid = context.m_strTID;
    record.tcrc = context.m_strTCRC;
    // A record counts in the year it was first stored in, however often it is stored again.
    record.nf = context.m_strNF.empty() ? today.substr(0, 4) : context.m_strNF;
    record.yjid = context.m_strYJID;
    record.fs = context.m_strFS;
    record.zdjh = context.m_strZDJH;
    return record;
}

} // namespace archive
