/*
 * Cuts SQL text into tokens and answers simple questions about the result. Lex makes one
 * left-to-right pass in which each branch moves the position forward and stores the slice it
 * covered, so the tokens lie end to end with no gap. Significant then drops the blanks and
 * comments, and SingleSourceTable walks that shorter list by neighbouring positions.
 * ParseJetDateLiteral also serves Lex itself, deciding whether text between two # signs is a date.
 * Keyword tests go through EqualsNoCase, which folds ASCII letters only.
 */
#include "platform/ado/sql/SqlLexer.h"

#include "platform/ado/core/DateTime.h"

namespace ado::sql {
namespace {

// Bytes from 0x80 up count as letters, so a UTF-8 name stays in one word. The parameter must be
// unsigned, since a signed char would make those bytes negative.
bool IsWordStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsWordChar(unsigned char c) {
    return IsWordStart(c) || (c >= '0' && c <= '9') || c == '$';
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool Token::IsWord(std::string_view word) const {
    // The kind is tested too, so a quoted identifier such as [FROM] never passes for the keyword.
    return kind == Kind::Word && EqualsNoCase(text, word);
}

std::string Token::Name() const {
    // A lone opening quote at the end of the text has nothing to strip and comes back as it
    // stands.
    if (kind != Kind::Quoted || text.size() < 2) {
        return text;
    }
    const char close = text.back();
    std::string inner = text.substr(1, text.size() - 2);
    // Doubled quotes shrink to one: "a""b" has the inner text a""b and gives a"b. Bracketed names
    // skip this step.
    if (close == '"' || close == '`') {
        std::string out;
        for (std::size_t i = 0; i < inner.size(); ++i) {
            out += inner[i];
            if (inner[i] == close && i + 1 < inner.size() && inner[i + 1] == close) {
                ++i;
            }
        }
        return out;
    }
    return inner;
}

Tokens Lex(std::string_view sql) {
    Tokens out;
    std::size_t i = 0;
    const std::size_t n = sql.size();
    // Takes the text from start up to the current i, so a branch must move i past its token before
    // calling this.
    auto push = [&](Token::Kind kind, std::size_t start) {
        out.push_back(Token{kind, std::string(sql.substr(start, i - start))});
    };
    while (i < n) {
        const std::size_t start = i;
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            while (i < n && (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\r' || sql[i] == '\n' || sql[i] == '\f' ||
                             sql[i] == '\v')) {
                ++i;
            }
            push(Token::Kind::Blank, start);
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // Stops in front of the line end, which then opens the next Blank token.
            while (i < n && sql[i] != '\n') {
                ++i;
            }
            push(Token::Kind::Blank, start);
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
            push(Token::Kind::Blank, start);
        } else if (c == '\'') {
            ++i;
            while (i < n) {
                if (sql[i] == '\'') {
                    // A doubled quote belongs to the literal, so 'it''s' stays one token. A
                    // backslash has no special meaning here.
                    if (i + 1 < n && sql[i + 1] == '\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(Token::Kind::String, start);
        } else if (c == '"' || c == '`') {
            ++i;
            while (i < n) {
                if (static_cast<unsigned char>(sql[i]) == c) {
                    if (i + 1 < n && static_cast<unsigned char>(sql[i + 1]) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(Token::Kind::Quoted, start);
        } else if (c == '[') {
            const std::size_t end = sql.find(']', i + 1);
            i = end == std::string_view::npos ? n : end + 1;
            push(Token::Kind::Quoted, start);
        } else if (c == '#') {
            const std::size_t end = sql.find('#', i + 1);
            // The # signs form a date only if the text between them parses as one. Otherwise just
            // the first # is taken, as a Symbol, and what follows is lexed normally: #temp gives #
            // and temp.
            if (end != std::string_view::npos && ParseJetDateLiteral(sql.substr(i + 1, end - i - 1))) {
                i = end + 1;
                push(Token::Kind::JetDate, start);
            } else {
                ++i;
                push(Token::Kind::Symbol, start);
            }
        } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(static_cast<unsigned char>(sql[i + 1])))) {
            while (i < n && (IsDigit(static_cast<unsigned char>(sql[i])) || sql[i] == '.')) {
                ++i;
            }
            if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
                // Looks ahead with j and moves i only once a digit is found, so 1e+5 is one number
                // while 1e+x gives 1, e, + and x.
                std::size_t j = i + 1;
                if (j < n && (sql[j] == '+' || sql[j] == '-')) {
                    ++j;
                }
                if (j < n && IsDigit(static_cast<unsigned char>(sql[j]))) {
                    i = j;
                    while (i < n && IsDigit(static_cast<unsigned char>(sql[i]))) {
                        ++i;
                    }
                }
            }
            push(Token::Kind::Number, start);
        } else if (IsWordStart(c)) {
            while (i < n && IsWordChar(static_cast<unsigned char>(sql[i]))) {
                ++i;
            }
            push(Token::Kind::Word, start);
        } else {
            static constexpr std::string_view kPairs[] = {"<=", ">=", "<>", "!=", "==", "||"};
            // Takes one character unless a pair matches. At the end of the text substr yields a
            // single character, which equals no pair.
            i += 1;
            for (std::string_view pair : kPairs) {
                if (sql.substr(start, 2) == pair) {
                    i = start + 2;
                    break;
                }
            }
            push(Token::Kind::Symbol, start);
        }
    }
    return out;
}

std::optional<DateTime> ParseJetDateLiteral(std::string_view content) {
    if (std::optional<DateTime> iso = DateTime::Parse(content)) {
        return iso;
    }
    // M/d/y [time]: move the year to the front and read it the usual way.
    const std::size_t s1 = content.find('/');
    // A missing first slash passes npos on, so the one check below covers both slashes.
    const std::size_t s2 = s1 == std::string_view::npos ? s1 : content.find('/', s1 + 1);
    if (s2 == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t yearEnd = s2 + 1;
    while (yearEnd < content.size() && IsDigit(static_cast<unsigned char>(content[yearEnd]))) {
        ++yearEnd;
    }
    // The year must have exactly four digits. For 3/5/2024 10:30, s2 is 3 and yearEnd is 8, so 8 -
    // 3 - 1 = 4 and the reordered text is 2024/3/5 10:30. With 3/5/24 the count is 2 and nothing
    // is returned.
    if (yearEnd - s2 - 1 != 4) {
        return std::nullopt;
    }
    std::string reordered(content.substr(s2 + 1, 4));
    reordered += '/';
    reordered += content.substr(0, s2);
    reordered += content.substr(yearEnd);
    return DateTime::Parse(reordered);
}

// Expects the output of Significant, because the next token is read as the next meaningful one.
std::string SingleSourceTable(const Tokens& sig) {
    if (sig.empty() || !sig[0].IsWord("SELECT")) {
        return {};
    }
    int depth = 0;
    for (std::size_t i = 0; i < sig.size(); ++i) {
        const Token& t = sig[i];
        if (t.IsSymbol("(")) {
            ++depth;
        } else if (t.IsSymbol(")")) {
            --depth;
        } else if (depth == 0 && t.IsWord("FROM")) {
            // Only a FROM outside parentheses gets here, so SELECT (SELECT MAX(x) FROM b) FROM a
            // finds a. A subquery as the source starts with a parenthesis and gives an empty
            // result.
            if (i + 1 >= sig.size() || !(sig[i + 1].Is(Token::Kind::Word) || sig[i + 1].Is(Token::Kind::Quoted))) {
                return {};
            }
            std::size_t j = i + 1;
            std::string table = sig[j].Name();
            // owner.table names the table after the dot
            while (j + 2 < sig.size() && sig[j + 1].IsSymbol(".")) {
                j += 2;
                table = sig[j].Name();
            }
            ++j;
            if (j < sig.size() && sig[j].IsWord("AS")) {
                // Skips AS and the alias together; j may pass the end, which the size check below
                // handles.
                j += 2;
            } else if (j < sig.size() && sig[j].Is(Token::Kind::Word) && !sig[j].IsWord("WHERE") &&
                       !sig[j].IsWord("ORDER") && !sig[j].IsWord("GROUP") && !sig[j].IsWord("HAVING") &&
                       !sig[j].IsWord("INNER") && !sig[j].IsWord("LEFT") && !sig[j].IsWord("RIGHT") &&
                       !sig[j].IsWord("JOIN") && !sig[j].IsWord("UNION") && !sig[j].IsWord("LIMIT") &&
                       !sig[j].IsWord("CROSS") && !sig[j].IsWord("FULL") && !sig[j].IsWord("OUTER")) {
                ++j; // alias
            }
            if (j >= sig.size()) {
                return table;
            }
            const Token& next = sig[j];
            if (next.IsSymbol(";") || next.IsWord("WHERE") || next.IsWord("ORDER") || next.IsWord("GROUP") ||
                next.IsWord("HAVING") || next.IsWord("LIMIT")) {
                return table;
            }
            // Reached for a comma or a join word, as in FROM a x, b.
            return {};
        }
    }
    return {};
}

std::string Join(const Tokens& tokens) {
    std::string out;
    for (const Token& t : tokens) {
        // No separator is added, since the Blank tokens carry the spacing. Joining the output of
        // Significant would run words together.
        out += t.text;
    }
    return out;
}

Tokens Significant(const Tokens& tokens) {
    Tokens out;
    for (const Token& t : tokens) {
        if (!t.Is(Token::Kind::Blank)) {
            out.push_back(t);
        }
    }
    return out;
}

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // Bytes outside a to z pass unchanged, so UTF-8 sequences and the length stay intact
        // whatever the locale.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Equal lengths are what allow the loop to index b with a's positions.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 'a' + 'A');
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

} // namespace ado::sql
