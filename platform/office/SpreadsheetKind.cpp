#include "platform/office/SpreadsheetKind.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace office {
namespace {

// How much of the head of a file tells its kind: the mimetype entry that an OpenDocument package stores
// first, uncompressed, ends well within it.
constexpr std::size_t kHead = 512;
constexpr std::string_view kCompoundMark = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view kOpenDocumentSheet = "mimetypeapplication/vnd.oasis.opendocument.spreadsheet";
constexpr const char* kWhatToDo = "：请用表格程序打开它，另存为.xlsx工作簿后再打开";

// The file's name ending from its last dot, in lower case ("" for none).
std::string Extension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension;
}

// Whether the head, past a byte-order mark and white space, opens markup that is an HTML or XML table.
bool IsMarkup(std::string_view head) {
    if (head.starts_with("\xEF\xBB\xBF")) {
        head.remove_prefix(3);
    }
    while (!head.empty() &&
           (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' || head.front() == '\n')) {
        head.remove_prefix(1);
    }
    std::string lower(head.substr(0, 64));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower.starts_with("<?xml") || lower.starts_with("<!doctype html") || lower.starts_with("<html") ||
           lower.starts_with("<table") || lower.starts_with("<meta");
}

} // namespace

SpreadsheetKind KindOfSpreadsheet(const std::string& path) {
    if (Extension(path) == ".csv") {
        return SpreadsheetKind::Csv;
    }
    std::ifstream in(path, std::ios::binary);
    std::string head(kHead, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (head.starts_with(kCompoundMark)) {
        return SpreadsheetKind::OldWorkbook;
    }
    if (head.starts_with("PK\x03\x04") && head.find(kOpenDocumentSheet) != std::string::npos) {
        return SpreadsheetKind::OpenDocument;
    }
    if (IsMarkup(head)) {
        return SpreadsheetKind::WebPage;
    }
    return SpreadsheetKind::Workbook;
}

std::string UnreadableKindCause(SpreadsheetKind kind, const std::string& path) {
    std::string extension = Extension(path);
    switch (kind) {
    case SpreadsheetKind::OldWorkbook:
        return "这是97-2003格式的工作簿（" + (extension.empty() ? std::string(".xls") : extension) + "）" + kWhatToDo;
    case SpreadsheetKind::OpenDocument:
        return std::string("这是OpenDocument表格（.ods）") + kWhatToDo;
    case SpreadsheetKind::WebPage:
        return "这是网页或XML格式的表格" + (extension.empty() ? std::string() : "（" + extension + "）") + kWhatToDo;
    case SpreadsheetKind::Workbook:
    case SpreadsheetKind::Csv:
        break;
    }
    return {};
}

} // namespace office
