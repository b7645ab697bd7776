#include "common/db/CDataAccess.h"

bool CDataAccess::DoOpenRecordset(std::string, ado::RecordsetPtr) {
    return false;
}

bool CDataAccess::DoOpenRecordsetForward(std::string strSql, ado::RecordsetPtr pRecordset) {
    return OpenRecordset(std::move(strSql), std::move(pRecordset));
}

bool CDataAccess::DoExecuteBatch(const std::vector<std::string>&) {
    return false;
}

bool CDataAccess::DoWriteBlob(std::string, const std::vector<std::uint8_t>*) {
    return false;
}

bool CDataAccess::DoWriteRecord(const RecordRows&, ui::WorkMonitor*) {
    return false;
}

bool CDataAccess::DoExecute(std::string) {
    return false;
}

std::string CDataAccess::QueryValue(std::string) {
    return {};
}

bool CDataAccess::DoRequestUpdate(std::string) {
    return false;
}
