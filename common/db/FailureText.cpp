/*
 * Turns raw error text into what a clerk may read and what the log should keep. CauseForClerk
 * takes the text line by line: it drops statement lines, strips known leads and passes the rest to
 * Said, which recognises the channel's own phrases, lets Chinese through and asks MeaningOf about
 * other words. Words without a known meaning become one general sentence. CauseWithoutStatement
 * and StatementOfFailure are the two halves of a simpler cut at the first statement mark. No state
 * is kept between calls.
 */
#include "common/db/FailureText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <regex>
#include <string_view>

namespace {

constexpr const char* kStatementMark = "\nSQL:";
constexpr std::array<std::string_view, 4> kLeads = {"错误原因:", "错误原因：", "连接失败!", "连接失败！"};
constexpr const char* kUnknown = "操作未能完成（详细原因已写入日志）";
constexpr const char* kCauseLead = "错误原因：";

// A cause that holds no Chinese is a library's own words: the clerk reads their meaning instead.
bool HoldsChinese(const std::string& text) {
    // Every character of the CJK blocks is three bytes in UTF-8, led by 0xE3..0xE9.
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Without the cast a signed char would be negative here and never reach 0xE3. Full-width
        // punctuation such as "：" starts with 0xEF, so it does not count as Chinese by itself.
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0xE3 && byte <= 0xE9;
    });
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The meaning of the database's and the system's own words that a clerk meets; empty for others.
std::string MeaningOf(const std::string& words) {
    // Only the table below searches the lowered copy. The patterns run on the original words, so a
    // table or column name is shown in its own case.
    const std::string lower = Lower(words);
    std::smatch named;
    if (std::regex_search(words, std::regex(R"(access to [A-Za-z0-9_]+\.[A-Za-z0-9_]+ is prohibited)"))) {
        return "数据库拒绝读取数据";
    }
    if (std::regex_search(words, named, std::regex(R"(no such table: (?:main\.)?([A-Za-z0-9_]+))"))) {
        return "数据库中没有数据表" + named[1].str();
    }
    if (std::regex_search(words, named, std::regex(R"(no such column: ([A-Za-z0-9_.]+))"))) {
        return "数据库中没有字段" + named[1].str();
    }
    struct Meaning {
        std::string_view words;
        const char* meaning;
    };
    // The first entry found anywhere in the text wins, so order matters when a message fits
    // several. Entries must be written in lower case, because they are compared with the lowered
    // text: "disk I/O error" is found as "disk i/o error".
    static constexpr Meaning kMeanings[] = {
        {"not authorized", "数据库拒绝了这项操作"},
        {"cannot modify", "数据库拒绝写入数据"},
        {"prohibited", "数据库拒绝了这项操作"},
        {"or disk is full", "磁盘空间不足"},
        {"no space left", "磁盘空间不足"},
        {"readonly database", "数据库文件不能写入"},
        {"read-only", "数据库文件不能写入"},
        {"database is locked", "数据库正被其他程序使用，请稍后重试"},
        {"busy", "数据库正被其他程序使用，请稍后重试"},
        {"disk i/o error", "磁盘读写错误"},
        {"input/output error", "磁盘读写错误"},
        {"file is not a database", "数据库文件已损坏"},
        {"malformed", "数据库文件已损坏"},
        {"corrupt", "数据库文件已损坏"},
        {"unable to open database", "数据库文件无法打开"},
        {"permission denied", "没有访问权限"},
        {"constraint failed", "数据与已有的记录冲突"},
        {"interrupted", "操作已中止"},
        {"out of memory", "内存不足"},
    };
    for (const Meaning& m : kMeanings) {
        if (lower.find(m.words) != std::string::npos) {
            return m.meaning;
        }
    }
    return {};
}

} // namespace

std::string CauseWithoutStatement(const std::string& error) {
    const std::size_t at = error.find(kStatementMark);
    std::string cause = at == std::string::npos ? error : error.substr(0, at);
    while (!cause.empty() && (cause.back() == '\r' || cause.back() == '\n')) {
        // For a failure that ends its cause with "\r\nSQL:", the mark takes the "\n" and this loop
        // removes the "\r" left before it.
        cause.pop_back();
    }
    return cause;
}

std::string StatementOfFailure(const std::string& error) {
    const std::size_t at = error.find(kStatementMark);
    return at == std::string::npos ? std::string() : error.substr(at + std::string(kStatementMark).size());
}

namespace {

// A cause of one line as the clerk reads it.
std::string Said(const std::string& cause) {
    // The whole line must equal the phrase; a longer line that merely contains it goes on to the
    // checks below. Trailing dots are cut so that "等待超时..." reads well inside the brackets.
    for (const char* status : {kServiceSendFailed, kServiceTimedOut, kServiceConnectionLost}) {
        if (cause == status) {
            std::string detail = status;
            while (!detail.empty() && detail.back() == '.') {
                detail.pop_back();
            }
            return "无法连接数据服务（" + detail + "）";
        }
    }
    // One Chinese character is enough to show the line unchanged, including any foreign words
    // mixed into it.
    if (cause.empty() || HoldsChinese(cause)) {
        return cause;
    }
    const std::string meaning = MeaningOf(cause);
    return meaning.empty() ? kUnknown : meaning;
}

// Cuts white space at both ends; the casts keep UTF-8 bytes from reaching isspace as negative
// values, which it does not allow.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\r' || std::isspace(static_cast<unsigned char>(text.back())))) {
        text.pop_back();
    }
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    return text.substr(start);
}

} // namespace

ClerkCause CauseForClerk(const std::string& error) {
    ClerkCause result;
    bool changed = false;
    std::size_t start = 0;
    // With "<=" the piece after a final "\n" is still visited as an empty line, and an empty error
    // makes one harmless pass. For "a" the end is 1, start becomes 2, and the loop stops.
    while (start <= error.size()) {
        const std::size_t end = std::min(error.find('\n', start), error.size());
        std::string line = Trimmed(error.substr(start, end - start));
        start = end + 1;
        if (line.rfind("SQL:", 0) == 0) {
            changed = true; // the statement is for the log
            continue;
        }
        bool led = false;
        // Repeats until a full pass over the leads removes nothing, so stacked leads in either
        // order come off: "连接失败!错误原因:x" becomes "x". However many were removed, the line gets a
        // single kCauseLead back.
        for (bool stripped = true; stripped;) {
            stripped = false;
            for (const std::string_view lead : kLeads) {
                if (line.compare(0, lead.size(), lead) == 0) {
                    line = Trimmed(line.substr(lead.size()));
                    stripped = led = true;
                }
            }
        }
        const std::string said = Said(line);
        // The comparison is with the line after its leads are gone, so a changed lead or trimmed
        // space alone does not fill the log text; replaced words do.
        changed = changed || said != line;
        if (!said.empty()) {
            result.shown += (result.shown.empty() ? "" : "\r\n") + (led ? kCauseLead + said : said);
        }
    }
    if (changed) {
        result.logged = error;
    }
    return result;
}
