#include "common/db/CDataAccess.h"

bool CDataAccess::OpenRecordset(std::string, ado::RecordsetPtr) {
    return false;
}

bool CDataAccess::OpenRecordsetForward(std::string strSql, ado::RecordsetPtr pRecordset) {
    return OpenRecordset(std::move(strSql), std::move(pRecordset));
}

bool CDataAccess::ExecuteBatch(const std::vector<std::string>&) {
    return false;
}

bool CDataAccess::WriteBlob(std::string, const std::vector<std::uint8_t>*) {
    return false;
}

bool CDataAccess::WriteRecord(const RecordRows&, ui::WorkMonitor*) {
    return false;
}

bool CDataAccess::Execute(std::string) {
    return false;
}

std::string CDataAccess::QueryValue(std::string) {
    return {};
}

bool CDataAccess::RequestUpdate(std::string) {
    return false;
}
