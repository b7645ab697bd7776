#pragma once

#include "platform/ado/core/DateTime.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ado::sql {

// One token of an SQL statement. The text is the token exactly as written, so that joining the texts
// of all tokens gives the statement back.
struct Token {
    enum class Kind {
        Blank,   // blanks, line ends and comments
        Word,    // keyword or plain identifier
        Quoted,  // identifier in "", [] or ``
        String,  // text literal in '' (quotes inside doubled)
        Number,  // numeric literal
        JetDate, // #...# date literal whose content reads as a date
        Symbol,  // punctuation and operators
    };
    Kind kind = Kind::Blank;
    std::string text;

    bool Is(Kind k) const { return kind == k; }
    // Word comparison without regard to ASCII case.
    bool IsWord(std::string_view word) const;
    bool IsSymbol(std::string_view symbol) const { return kind == Kind::Symbol && text == symbol; }
    // The identifier named by a Word or Quoted token, without its quotes.
    std::string Name() const;
};

using Tokens = std::vector<Token>;

// Splits a statement into tokens. Never fails: an unterminated literal runs to the end of the text.
Tokens Lex(std::string_view sql);

// The statement text of the tokens.
std::string Join(const Tokens& tokens);

// The tokens without blanks and comments.
Tokens Significant(const Tokens& tokens);

// Reads the content of a #...# date literal: "y-M-d" or "y/M/d" with a four-digit year first, or the
// "M/d/y" order of the US-English form, each optionally with a time of day.
std::optional<DateTime> ParseJetDateLiteral(std::string_view content);

// The table that a SELECT statement reads from when it reads from exactly one (no join, no list of
// tables); empty otherwise.
std::string SingleSourceTable(const Tokens& significant);

// Upper-cases ASCII letters.
std::string UpperAscii(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace ado::sql
