#include "common/db/FailureText.h"

namespace {
constexpr const char* kStatementMark = "\nSQL:";
} // namespace

std::string CauseWithoutStatement(const std::string& error) {
    const std::size_t at = error.find(kStatementMark);
    std::string cause = at == std::string::npos ? error : error.substr(0, at);
    while (!cause.empty() && (cause.back() == '\r' || cause.back() == '\n')) {
        cause.pop_back();
    }
    return cause;
}

std::string StatementOfFailure(const std::string& error) {
    const std::size_t at = error.find(kStatementMark);
    return at == std::string::npos ? std::string() : error.substr(at + std::string(kStatementMark).size());
}
