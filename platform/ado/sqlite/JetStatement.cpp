/*
 * Turns statements of the Access dialect into text for SQLite by editing token lists that still
 * contain the blanks. TranslateStatement replaces date literals first and then chooses by the
 * leading words: CREATE TABLE and CREATE INDEX have their own rewriters, other DDL passes nearly
 * as written, and the rest goes through RewriteTop and ApplyCollations. ParseAlterTable produces a
 * description instead of SQL and shares RewriteColumnDefinition with CREATE TABLE.
 * FromClauseOfSingleRowSelect and WithRowIdColumn expect text that is already translated. No state
 * survives a call; indices refer either to the full list or to the one without blanks, and the two
 * must not be mixed.
 */
#include "platform/ado/sqlite/JetStatement.h"

#include "platform/ado/sqlite/JetTypes.h"

#include <algorithm>
#include <optional>

namespace ado::sqlite {
namespace {

using sql::Token;
using sql::Tokens;
using Kind = Token::Kind;

// Returns i itself when that token is no blank, and an index not below t.size() when nothing
// follows, so callers test the result before they index with it.
std::size_t NextSig(const Tokens& t, std::size_t i) {
    while (i < t.size() && t[i].Is(Kind::Blank)) {
        ++i;
    }
    return i;
}

// Used both to keep a constraint word after the column name from being read as a type and to check
// that what follows the type is a constraint.
bool IsConstraintWord(const Token& t) {
    static constexpr std::string_view kWords[] = {"NOT",        "NULL",       "PRIMARY", "UNIQUE", "DEFAULT",   "CHECK",
                                                  "REFERENCES", "CONSTRAINT", "COLLATE", "WITH",   "GENERATED", "AS"};
    for (std::string_view w : kWords) {
        if (t.IsWord(w)) {
            return true;
        }
    }
    return false;
}

Tokens ReplaceDateLiterals(Tokens tokens) {
    for (Token& t : tokens) {
        if (t.Is(Kind::JetDate)) {
            // The first and last characters are the delimiters and are cut off before parsing.
            std::optional<DateTime> dt =
                sql::ParseJetDateLiteral(std::string_view(t.text).substr(1, t.text.size() - 2));
            // The result is an ordinary String token, so IsDateLiteral can recognise it later and
            // have it compared by value. A literal that does not parse becomes the empty text ''.
            t = Token{Kind::String, "'" + (dt ? dt->ToText() : std::string()) + "'"};
        }
    }
    return tokens;
}

// SELECT [DISTINCT|ALL] TOP n ... becomes SELECT ... LIMIT n, the LIMIT placed at the end of the
// SELECT's own level (the closing parenthesis of a sub-query, or the end of the statement).
Tokens RewriteTop(const Tokens& in) {
    Tokens out;
    // One entry for each open parenthesis level, the statement itself at the front; an entry holds
    // the number of a TOP found at its level until that level ends.
    std::vector<std::optional<std::string>> frames(1);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const Token& t = in[i];
        if (t.IsSymbol("(")) {
            frames.emplace_back();
        } else if (t.IsSymbol(")") && frames.size() > 1) {
            if (frames.back()) {
                out.push_back(Token{Kind::Blank, " "});
                out.push_back(Token{Kind::Word, "LIMIT " + *frames.back()});
            }
            frames.pop_back();
        } else if (t.IsWord("SELECT")) {
            out.push_back(t);
            std::size_t j = NextSig(in, i + 1);
            // Where copying resumes if no TOP follows: just behind SELECT, or behind DISTINCT or
            // ALL when one was copied.
            std::size_t afterQualifier = i + 1;
            if (j < in.size() && (in[j].IsWord("DISTINCT") || in[j].IsWord("ALL"))) {
                for (std::size_t k = i + 1; k <= j; ++k) {
                    out.push_back(in[k]);
                }
                afterQualifier = j + 1;
                j = NextSig(in, j + 1);
            }
            const std::size_t n = NextSig(in, j + 1);
            if (j < in.size() && in[j].IsWord("TOP") && n < in.size() && in[n].Is(Kind::Number)) {
                frames.back() = in[n].text;
                // Skips TOP and its number, along with the blanks before them. "SELECT DISTINCT
                // TOP 5 a FROM t" leaves "SELECT DISTINCT a FROM t" with 5 stored in the frame.
                i = n;
                continue;
            }
            // One less than the resume point because the loop adds one; the blanks looked past by
            // NextSig are then copied like other tokens.
            i = afterQualifier - 1;
            continue;
        }
        out.push_back(t);
    }
    if (frames.front()) {
        // before a closing ";" and the blanks around it
        std::size_t end = out.size();
        while (end > 0 && (out[end - 1].Is(Kind::Blank) || out[end - 1].IsSymbol(";"))) {
            --end;
        }
        out.insert(out.begin() + static_cast<long>(end), Token{Kind::Word, " LIMIT " + *frames.front()});
    }
    return out;
}

// Splits the tokens between an opening parenthesis at open and its partner into the elements
// separated by commas at that level. Returns the index of the closing parenthesis.
std::size_t SplitElements(const Tokens& t, std::size_t open, std::vector<std::pair<std::size_t, std::size_t>>& parts) {
    // Depth becomes 1 at the opening parenthesis, and only commas at depth 1 split. "(a INT, b
    // DECIMAL(10,2))" gives two parts, since the comma between 10 and 2 stands at depth 2.
    int depth = 0;
    std::size_t start = open + 1;
    for (std::size_t i = open; i < t.size(); ++i) {
        if (t[i].IsSymbol("(")) {
            ++depth;
        } else if (t[i].IsSymbol(")")) {
            if (--depth == 0) {
                parts.emplace_back(start, i);
                return i;
            }
        } else if (depth == 1 && t[i].IsSymbol(",")) {
            parts.emplace_back(start, i);
            start = i + 1;
        }
    }
    // Without a closing parenthesis the remaining tokens form the last part, and the returned size
    // makes the caller's slice after the list empty.
    parts.emplace_back(start, t.size());
    return t.size();
}

// Only the upper end is clamped; from must not lie beyond the end of the list or beyond to.
Tokens Slice(const Tokens& t, std::size_t from, std::size_t to) {
    return Tokens(t.begin() + static_cast<long>(from), t.begin() + static_cast<long>(std::min(to, t.size())));
}

bool StartsTableConstraint(const Tokens& element) {
    const Tokens sig = sql::Significant(element);
    return !sig.empty() && (sig[0].IsWord("CONSTRAINT") || sig[0].IsWord("PRIMARY") || sig[0].IsWord("UNIQUE") ||
                            sig[0].IsWord("FOREIGN") || sig[0].IsWord("CHECK"));
}

std::string TranslateCreateTable(const Tokens& t) {
    std::size_t open = 0;
    while (open < t.size() && !t[open].IsSymbol("(")) {
        ++open;
    }
    // With no parenthesis there is no column list to rewrite, so the statement goes back as it
    // came.
    if (open >= t.size()) {
        return sql::Join(t);
    }
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    const std::size_t close = SplitElements(t, open, parts);
    std::string out = sql::Join(Slice(t, 0, open + 1));
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const Tokens element = Slice(t, parts[p].first, parts[p].second);
        // The parts exclude the commas that separated them, so these are put back here.
        if (p > 0) {
            out += ",";
        }
        // Table constraints keep their text; every other element is read as a column. The
        // wellFormed flag is not consulted here, so errors in a definition are left for SQLite to
        // report.
        out += StartsTableConstraint(element) ? sql::Join(element) : RewriteColumnDefinition(element).text;
    }
    out += sql::Join(Slice(t, close, t.size()));
    return out;
}

// CREATE [UNIQUE] INDEX name ON t (cols) [WITH PRIMARY | DISALLOW NULL | IGNORE NULL]
std::string TranslateCreateIndex(const Tokens& t) {
    // Equal to t.size() while no WITH clause is found, which makes the slice below keep the whole
    // statement.
    std::size_t with = t.size();
    bool primary = false;
    int depth = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].IsSymbol("(")) {
            ++depth;
        } else if (t[i].IsSymbol(")")) {
            --depth;
        } else if (depth == 0 && t[i].IsWord("WITH")) {
            with = i;
            for (std::size_t k = i + 1; k < t.size(); ++k) {
                primary = primary || t[k].IsWord("PRIMARY");
            }
            break;
        }
    }
    // SQLite has no such clause, so everything from WITH on is cut, a closing ";" included. Of its
    // options only PRIMARY leaves a trace in the result.
    Tokens kept = Slice(t, 0, with);
    if (primary) {
        // UNIQUE is implied by a primary key; the marker after the index name tells it apart.
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (kept[i].IsWord("INDEX")) {
                const std::size_t name = NextSig(kept, i + 1);
                if (name < kept.size()) {
                    kept.insert(kept.begin() + static_cast<long>(name) + 1,
                                Token{Kind::Blank, std::string(" ") + kPrimaryKeyMarker});
                }
                // back() needs a token before INDEX; CREATE is there, as TranslateStatement calls
                // this for CREATE statements only.
                if (!sql::Significant(Slice(kept, 0, i)).back().IsWord("UNIQUE")) {
                    kept.insert(kept.begin() + static_cast<long>(i), Token{Kind::Word, "UNIQUE "});
                }
                break;
            }
        }
    }
    return sql::Join(kept);
}

// Collects names up to the first closing parenthesis and checks nothing; ParseAlterTable verifies
// the form of the list before it calls this.
std::vector<std::string> NameList(const Tokens& t, std::size_t open) {
    std::vector<std::string> names;
    for (std::size_t i = open + 1; i < t.size() && !t[i].IsSymbol(")"); ++i) {
        if (t[i].Is(Kind::Word) || t[i].Is(Kind::Quoted)) {
            names.push_back(t[i].Name());
        }
    }
    return names;
}

bool IsComparison(const Token& t) {
    return t.IsSymbol("=") || t.IsSymbol("==") || t.IsSymbol("<>") || t.IsSymbol("!=") || t.IsSymbol("<") ||
           t.IsSymbol(">") || t.IsSymbol("<=") || t.IsSymbol(">=");
}

// A text literal that writes a date: "2013-9-1", "2013/09/01 08:00:00".
bool IsDateLiteral(const Token& t) {
    // The length test leaves out '' and keeps the subtraction of the two quotes from reaching
    // zero.
    return t.Is(Kind::String) && t.text.size() > 2 &&
           DateTime::Parse(std::string_view(t.text).substr(1, t.text.size() - 2)).has_value();
}

// A place for a COLLATE clause, found by the two Mark functions and filled in by ApplyCollations.
// The index counts tokens of the full list, blanks included.
struct CollationMark {
    std::size_t after; // index of the token the COLLATE clause follows
    const char* collation;
};

// The ends of the ORDER BY terms of every level (sub-queries and window definitions included) that
// name no collation of their own.
void MarkOrderTerms(const Tokens& t, std::vector<CollationMark>& marks) {
    // State of one parenthesis level. Keeping it per level lets an ORDER BY inside a sub-query or
    // OVER (...) start and end without disturbing the term around it.
    struct Level {
        bool ordering = false;
        bool inTerm = false;
        bool termEnded = false; // after ASC, DESC or NULLS FIRST/LAST
        bool hasCollate = false;
        std::size_t last = 0;
    };
    std::vector<Level> levels(1);
    auto endTerm = [&](Level& level) {
        // Clearing inTerm below makes a second call harmless: in "a DESC NULLS LAST" both DESC and
        // NULLS end the term, yet only one mark is set after a.
        if (level.inTerm && !level.hasCollate) {
            marks.push_back({level.last, kTextCollation});
        }
        level.inTerm = false;
        level.hasCollate = false;
    };
    auto extend = [](Level& level, std::size_t i) {
        // Once a direction word has ended the term, later words such as LAST must not move its
        // end.
        if (level.ordering && !level.termEnded) {
            level.inTerm = true;
            level.last = i;
        }
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Token& token = t[i];
        if (token.Is(Kind::Blank)) {
            continue;
        }
        if (token.IsSymbol("(")) {
            // Both parentheses count towards the outer term, while what lies between them goes to
            // a new level. For "ORDER BY f(a, 2) DESC" the inner comma splits nothing and the mark
            // lands after ")".
            extend(levels.back(), i);
            levels.emplace_back();
            continue;
        }
        if (token.IsSymbol(")")) {
            if (levels.size() > 1) {
                // An ORDER BY that ran up to this parenthesis has its last term closed before its
                // level is dropped.
                endTerm(levels.back());
                levels.pop_back();
            }
            extend(levels.back(), i);
            continue;
        }
        Level& level = levels.back();
        if (level.ordering) {
            if (token.IsSymbol(",")) {
                endTerm(level);
                level.termEnded = false;
            } else if (token.IsWord("ASC") || token.IsWord("DESC") || token.IsWord("NULLS")) {
                // The mark has to precede the direction, since SQLite reads COLLATE as part of the
                // expression: "a DESC, b" is marked after a and after b, not after DESC.
                endTerm(level);
                level.termEnded = true;
            } else if (token.IsWord("LIMIT") || token.IsWord("OFFSET") || token.IsWord("ROWS") ||
                       token.IsWord("RANGE") || token.IsWord("GROUPS") || token.IsSymbol(";")) {
                endTerm(level);
                level.ordering = false;
            } else {
                level.hasCollate = level.hasCollate || token.IsWord("COLLATE");
                extend(level, i);
            }
            continue;
        }
        if (token.IsWord("ORDER")) {
            const std::size_t by = NextSig(t, i + 1);
            if (by < t.size() && t[by].IsWord("BY")) {
                // Starts from a clean state and moves past BY, so that BY itself does not become
                // the first token of a term.
                level = Level{};
                level.ordering = true;
                i = by;
            }
        }
    }
    // Closes a term that runs to the end of the text, on whatever levels are still open.
    for (Level& level : levels) {
        endTerm(level);
    }
}

// Text literals that write a date and stand next to a comparison (or as the bounds of BETWEEN).
void MarkDateComparisons(const Tokens& t, std::vector<CollationMark>& marks) {
    // Positions in t of the tokens that are not blank: neighbours are looked up through this list,
    // while the marks keep positions in t.
    std::vector<std::size_t> sig;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!t[i].Is(Kind::Blank)) {
            sig.push_back(i);
        }
    }
    for (std::size_t k = 0; k < sig.size(); ++k) {
        const Token& literal = t[sig[k]];
        if (!IsDateLiteral(literal)) {
            continue;
        }
        const Token* before = k > 0 ? &t[sig[k - 1]] : nullptr;
        const Token* after = k + 1 < sig.size() ? &t[sig[k + 1]] : nullptr;
        if (after != nullptr && after->IsWord("COLLATE")) {
            continue;
        }
        // In BETWEEN '2013-9-1' AND '2013-9-30' the upper bound follows AND, which alone could be
        // the logical operator. So the two tokens before AND must be a date literal and BETWEEN.
        const bool upperBound = before != nullptr && before->IsWord("AND") && k >= 3 && IsDateLiteral(t[sig[k - 2]]) &&
                                t[sig[k - 3]].IsWord("BETWEEN");
        if ((before != nullptr && (IsComparison(*before) || before->IsWord("BETWEEN"))) ||
            (after != nullptr && IsComparison(*after)) || upperBound) {
            // A COLLATE on one operand governs the whole comparison in SQLite, so marking the
            // literal is enough and the column stays untouched. BETWEEN makes two comparisons,
            // hence a mark on each bound.
            marks.push_back({sig[k], kDateCollation});
        }
    }
}

Tokens ApplyCollations(const Tokens& t) {
    std::vector<CollationMark> marks;
    MarkOrderTerms(t, marks);
    MarkDateComparisons(t, marks);
    if (marks.empty()) {
        return t;
    }
    // The marks come from two separate passes; the single walk below needs them in ascending order
    // or it would miss some.
    std::sort(marks.begin(), marks.end(),
              [](const CollationMark& a, const CollationMark& b) { return a.after < b.after; });
    Tokens out;
    // Each mark adds two tokens, a blank and the COLLATE clause.
    out.reserve(t.size() + 2 * marks.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        out.push_back(t[i]);
        while (next < marks.size() && marks[next].after == i) {
            out.push_back(Token{Kind::Blank, " "});
            out.push_back(Token{Kind::Word, std::string("COLLATE ") + marks[next].collation});
            ++next;
        }
    }
    return out;
}

bool IsAggregateName(const Token& t) {
    static constexpr std::string_view kNames[] = {"COUNT", "SUM", "MIN", "MAX", "AVG", "TOTAL", "GROUP_CONCAT"};
    for (std::string_view name : kNames) {
        if (t.IsWord(name)) {
            return true;
        }
    }
    return false;
}

} // namespace

ColumnDefinition RewriteColumnDefinition(const Tokens& tokens) {
    ColumnDefinition def;
    std::size_t i = NextSig(tokens, 0);
    // Nothing but blanks gives a default definition, whose wellFormed is true. ParseAlterTable
    // therefore makes sure that a token exists before it asks for a definition.
    if (i >= tokens.size()) {
        return def;
    }
    def.name = tokens[i].Name();
    std::string out = sql::Join(Slice(tokens, 0, i + 1));
    std::size_t typeStart = NextSig(tokens, i + 1);
    std::size_t rest = typeStart;
    if (typeStart < tokens.size() && tokens[typeStart].Is(Kind::Word) && !IsConstraintWord(tokens[typeStart])) {
        std::string typeName = tokens[typeStart].text;
        std::size_t j = typeStart + 1;
        // Takes in the second word of types such as DOUBLE PRECISION or CHARACTER VARYING. It is
        // consumed but not added to typeName, so SqliteColumnType sees the first word only.
        for (std::size_t k = NextSig(tokens, j);
             k < tokens.size() && (tokens[k].IsWord("PRECISION") || tokens[k].IsWord("VARYING"));
             k = NextSig(tokens, j)) {
            j = k + 1;
        }
        std::string sizeArgs;
        const std::size_t open = NextSig(tokens, j);
        if (open < tokens.size() && tokens[open].IsSymbol("(")) {
            // Gathers the arguments without blanks, so "DECIMAL (10, 2)" passes "10,2". If the
            // closing parenthesis is missing, the rest of the definition is consumed.
            std::size_t k = open + 1;
            for (; k < tokens.size() && !tokens[k].IsSymbol(")"); ++k) {
                if (!tokens[k].Is(Kind::Blank)) {
                    sizeArgs += tokens[k].text;
                }
            }
            j = k < tokens.size() ? k + 1 : k;
        }
        def.sqliteType = SqliteColumnType(typeName, sizeArgs);
        out += " " + def.sqliteType;
        rest = j;
    }
    // Constraints: kept as written but for Access's WITH COMPRESSION.
    const Tokens tail = Slice(tokens, rest, tokens.size());
    const Tokens sig = sql::Significant(tail);
    // What remains after the type must be empty or begin with a constraint word, so "a INT b"
    // fails. A comma anywhere in it fails too, even inside parentheses, which rejects "a INT, b
    // INT" as a single definition.
    def.wellFormed = (tokens[i].Is(Kind::Word) || tokens[i].Is(Kind::Quoted)) &&
                     (sig.empty() || IsConstraintWord(sig[0])) &&
                     std::none_of(sig.begin(), sig.end(), [](const Token& t) { return t.IsSymbol(","); });
    // These flags only describe the column to callers; the text of the constraints is copied
    // separately below.
    for (std::size_t k = 0; k < sig.size(); ++k) {
        if (sig[k].IsWord("NOT") && k + 1 < sig.size() && sig[k + 1].IsWord("NULL")) {
            def.notNull = true;
        } else if (sig[k].IsWord("DEFAULT")) {
            def.hasDefault = true;
        } else if (sig[k].IsWord("PRIMARY")) {
            def.primaryKey = true;
        } else if (sig[k].IsWord("UNIQUE")) {
            def.unique = true;
        }
    }
    for (std::size_t k = 0; k < tail.size(); ++k) {
        if (tail[k].IsWord("WITH")) {
            const std::size_t next = NextSig(tail, k + 1);
            if (next < tail.size() && (tail[next].IsWord("COMPRESSION") || tail[next].IsWord("COMP"))) {
                // Jumps to the second word so that the pair is left out of the text; any other
                // WITH is copied.
                k = next;
                continue;
            }
        }
        out += tail[k].text;
    }
    def.text = out;
    return def;
}

std::string TranslateStatement(std::string_view text) {
    // Done before the branches, so that a date in a DEFAULT of CREATE TABLE is converted as well
    // as one in a query.
    const Tokens tokens = ReplaceDateLiterals(sql::Lex(text));
    const Tokens sig = sql::Significant(tokens);
    if (sig.empty()) {
        return sql::Join(tokens);
    }
    if (sig[0].IsWord("CREATE")) {
        std::size_t k = 1;
        if (k < sig.size() && (sig[k].IsWord("TEMP") || sig[k].IsWord("TEMPORARY"))) {
            ++k;
        }
        if (k < sig.size() && sig[k].IsWord("TABLE")) {
            return TranslateCreateTable(tokens);
        }
        if (k < sig.size() &&
            (sig[k].IsWord("INDEX") || (sig[k].IsWord("UNIQUE") && k + 1 < sig.size() && sig[k + 1].IsWord("INDEX")))) {
            return TranslateCreateIndex(tokens);
        }
        return sql::Join(tokens);
    }
    // The Access form names the table, while SQLite finds an index by its name alone: "DROP INDEX
    // i ON t" becomes "DROP INDEX i".
    if (sig[0].IsWord("DROP") && sig.size() >= 5 && sig[1].IsWord("INDEX") && sig[3].IsWord("ON")) {
        return "DROP INDEX " + sig[2].text;
    }
    if (sig[0].IsWord("DROP") || sig[0].IsWord("ALTER") || sig[0].IsWord("PRAGMA")) {
        return sql::Join(tokens);
    }
    return sql::Join(ApplyCollations(RewriteTop(tokens)));
}

AlterTable ParseAlterTable(std::string_view text) {
    AlterTable alter;
    const Tokens tokens = ReplaceDateLiterals(sql::Lex(text));
    Tokens sig = sql::Significant(tokens);
    std::size_t sigEnd = sig.size();
    while (sigEnd > 0 && sig[sigEnd - 1].IsSymbol(";")) {
        --sigEnd;
    }
    sig.resize(sigEnd);
    // The shortest form has five tokens, as in "ALTER TABLE t DROP c". Anything shorter keeps op
    // None; from here on sig[4] exists, so each branch may read sig[k] at first without a test.
    if (sig.size() < 5 || !sig[0].IsWord("ALTER") || !sig[1].IsWord("TABLE")) {
        return alter;
    }
    alter.table = sig[2].Name();
    const Token& verb = sig[3];
    std::size_t k = 4;
    // Position in the full token list of the significant token k.
    auto fullIndex = [&](std::size_t sigIndex) {
        // Counts the non-blank tokens of the full list. The definition has to be cut from that
        // list because sig has lost the blanks that separate its words.
        std::size_t seen = 0;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (!tokens[i].Is(Kind::Blank)) {
                if (seen == sigIndex) {
                    return i;
                }
                ++seen;
            }
        }
        return tokens.size();
    };
    // The column definition up to the end of the statement (a closing ";" left out).
    auto definitionFrom = [&](std::size_t sigIndex) {
        // sig was shortened above, so the significant tokens are counted afresh: a larger count
        // means that a ";" was cut, and the definition ends at its position.
        const std::size_t end = sigEnd < sql::Significant(tokens).size() ? fullIndex(sigEnd) : tokens.size();
        return RewriteColumnDefinition(Slice(tokens, fullIndex(sigIndex), end));
    };
    auto isName = [](const Token& t) { return t.Is(Kind::Word) || t.Is(Kind::Quoted); };
    auto invalid = [&] {
        // Fields read so far, such as the table, stay filled in; callers have to go by op.
        alter.op = AlterTable::Op::Invalid;
        return alter;
    };
    if (verb.IsWord("ADD")) {
        if (sig[k].IsWord("CONSTRAINT")) {
            // Beyond CONSTRAINT there must be a name and at least two more tokens, which also
            // makes the read of sig[k] after the step of two valid.
            if (sig.size() < k + 4 || !isName(sig[k + 1])) {
                return invalid();
            }
            alter.constraintName = sig[k + 1].Name();
            k += 2;
            if (sig[k].IsWord("PRIMARY") && k + 1 < sig.size() && sig[k + 1].IsWord("KEY")) {
                alter.primaryKey = true;
                k += 2;
            } else if (sig[k].IsWord("UNIQUE")) {
                ++k;
            } else {
                return alter; // other constraints run as SQLite reads them
            }
            if (k >= sig.size() || !sig[k].IsSymbol("(")) {
                return invalid();
            }
            // ( name [, name ...] ) and nothing after it
            std::size_t close = k + 1;
            // Names and commas must alternate. After "(a, b" the flag is false, whereas "(" alone
            // or "(a," leaves it true, and the test after the loop rejects both.
            bool expectName = true;
            for (; close < sig.size() && !sig[close].IsSymbol(")"); ++close) {
                if (expectName ? !isName(sig[close]) : !sig[close].IsSymbol(",")) {
                    return invalid();
                }
                expectName = !expectName;
            }
            // Also catches a missing ")": close then equals sig.size(), and one more cannot match
            // it.
            if (close + 1 != sig.size() || expectName) {
                return invalid();
            }
            alter.keyColumns = NameList(sig, k);
            alter.op = AlterTable::Op::AddConstraint;
            return alter;
        }
        if (sig[k].IsWord("COLUMN")) {
            ++k;
        }
        if (k >= sig.size()) {
            return invalid();
        }
        alter.column = definitionFrom(k);
        // The definition is kept even when it is malformed; only op tells the two cases apart.
        alter.op = alter.column.wellFormed ? AlterTable::Op::AddColumn : AlterTable::Op::Invalid;
        return alter;
    }
    if (verb.IsWord("ALTER")) {
        if (sig[k].IsWord("COLUMN")) {
            ++k;
        }
        if (k >= sig.size()) {
            return invalid();
        }
        alter.column = definitionFrom(k);
        alter.op = alter.column.wellFormed ? AlterTable::Op::AlterColumn : AlterTable::Op::Invalid;
        return alter;
    }
    if (verb.IsWord("DROP")) {
        if (sig[k].IsWord("CONSTRAINT")) {
            if (k + 2 != sig.size() || !isName(sig[k + 1])) {
                return invalid();
            }
            alter.constraintName = sig[k + 1].Name();
            alter.op = AlterTable::Op::DropConstraint;
            return alter;
        }
        if (sig[k].IsWord("COLUMN")) {
            ++k;
        }
        // Exactly one column: a name followed by anything else would drop the wrong column.
        if (k + 1 != sig.size() || !isName(sig[k])) {
            // Also reached by DROP COLUMN without a name, where the count fails before sig[k] is
            // read.
            return invalid();
        }
        alter.columnName = sig[k].Name();
        alter.op = AlterTable::Op::DropColumn;
    }
    // Other verbs, such as RENAME, end here with op None.
    return alter;
}

std::string FromClauseOfSingleRowSelect(std::string_view translated) {
    const Tokens tokens = sql::Lex(translated);
    const Tokens sig = sql::Significant(tokens);
    if (sig.size() < 4 || !sig[0].IsWord("SELECT") || sig[1].IsWord("DISTINCT") ||
        sql::SingleSourceTable(sig).empty()) {
        return {};
    }
    int depth = 0;
    // The list's size stands for "no FROM found yet".
    std::size_t from = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.IsSymbol("(")) {
            ++depth;
        } else if (t.IsSymbol(")")) {
            --depth;
        } else if (depth == 0) {
            // Only words outside parentheses count, so a sub-query in the WHERE clause may group
            // or combine as it likes.
            if (t.IsWord("GROUP") || t.IsWord("HAVING") || t.IsWord("UNION") || t.IsWord("EXCEPT") ||
                t.IsWord("INTERSECT") || t.IsWord("WINDOW")) {
                return {};
            }
            if (from == tokens.size()) {
                if (t.IsWord("FROM")) {
                    from = i;
                } else if (IsAggregateName(t)) {
                    // The name counts as an aggregate only with a parenthesis behind it, so a
                    // column called Total does not rule the statement out.
                    const std::size_t next = NextSig(tokens, i + 1);
                    if (next < tokens.size() && tokens[next].IsSymbol("(")) {
                        return {};
                    }
                }
            }
        }
    }
    if (from == tokens.size()) {
        return {};
    }
    // Everything from FROM on is returned, with WHERE, ORDER BY and LIMIT where present.
    return sql::Join(Slice(tokens, from, tokens.size()));
}

std::string WithRowIdColumn(std::string_view translated) {
    const std::string from = FromClauseOfSingleRowSelect(translated);
    if (from.empty()) {
        return {};
    }
    // The clause must be an exact suffix of the input, so joining the lexed tokens has to
    // reproduce the text unchanged. For "SELECT a FROM t", 15 - 6 = 9 characters are kept, giving
    // "SELECT a , _rowid_ FROM t".
    return std::string(translated.substr(0, translated.size() - from.size())) + ", _rowid_ " + from;
}

bool NamesOwnCollation(std::string_view definition) {
    // Depends on the rewriter returning a text without such names character for character.
    return WithBuiltInCollations(definition) != definition;
}

std::string WithBuiltInCollations(std::string_view definition) {
    Tokens tokens = sql::Lex(definition);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("COLLATE")) {
            continue;
        }
        const std::size_t name = NextSig(tokens, i + 1);
        if (name >= tokens.size()) {
            break;
        }
        if (sql::EqualsNoCase(tokens[name].Name(), kTextCollation)) {
            // The name is replaced in place, one token for one, so the positions of the loop stay
            // valid.
            tokens[name] = Token{Kind::Word, kColumnTextCollation};
        } else if (sql::EqualsNoCase(tokens[name].Name(), kDateCollation)) {
            tokens[name] = Token{Kind::Word, "BINARY"};
        }
    }
    return sql::Join(tokens);
}

} // namespace ado::sqlite
