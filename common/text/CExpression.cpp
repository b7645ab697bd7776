/*
 * Evaluates an arithmetic formula with functions and cell-like variables in one pass, by a
 * table-driven shift-reduce parse that computes values as it goes. Evaluate resets the state and
 * calls Step until it returns false; Step looks at the state on top of the stack and the one token
 * read ahead, then shifts the token or reduces finished entries to a single value. NextToken feeds
 * Shift, while Reduce computes and PushResult finds the following state. Fail and MathError record
 * the cause and position of an error and end the loop.
 */
#include "common/text/CExpression.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

constexpr double kTinyDivisor = 0.000001;
constexpr double kMaxExponentLog = 11356;
constexpr double kMaxTrigArgument = 9e18;
constexpr double kMaxSqrArgument = 1e246;
constexpr double kMaxRoundArgument = 1e9;
constexpr double kTruthBand = 0.001;
constexpr int kMaxExponentDigits = 4;

// Result classes of the reductions.
enum ResultClass { kSum, kTerm, kFactor, kUnary, kSimple, kPrimary };

// This list and the branches of ApplyFunction must agree: a name found only here would return its
// argument unchanged, and a branch for a name not listed would not be reached.
constexpr std::string_view kFunctionNames[] = {"ABS", "ATAN",  "COS", "EXP",  "LN",  "ROUND", "SIN", "SQRT",
                                               "SQR", "TRUNC", "NOT", "BOOL", "LOG", "LOG2",  "SGN"};

// The states in which an operand is expected.
bool IsOperandState(int state) {
    // State 0 is the start, 9 follows an opening parenthesis, 12 to 16 follow + - * / and ^, 20
    // follows the parenthesis of a call, and 40 follows MOD. State 5, after a unary minus, is left
    // out because Step handles it by itself.
    switch (state) {
    case 0:
    case 9:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 20:
    case 40:
        return true;
    default:
        return false;
    }
}

// The state after a reduction: from the class of the result and the state of the entry below it;
// -1 where the table has no entry (never met while the table drives the parse).
int GotoState(int resultClass, int below) {
    // The entry below tells where the finished part belongs. A sum on the bottom entry gives 1,
    // where the text may end; inside a group it gives 19 and inside a call 28, where a closing
    // parenthesis must still come.
    switch (resultClass) {
    case kSum:
        return below == 0 ? 1 : below == 9 ? 19 : below == 20 ? 28 : -1;
    case kTerm:
        return below == 0 || below == 9 || below == 20 ? 2 : below == 12 ? 21 : below == 13 ? 22 : -1;
    case kFactor:
        switch (below) {
        case 0:
        case 9:
        case 12:
        case 13:
        case 20:
            return 3;
        case 14:
            return 23;
        case 15:
            return 24;
        case 16:
            return 25;
        case 40:
            return 80;
        default:
            return -1;
        }
    case kUnary:
        return IsOperandState(below) ? 4 : -1;
    // After a unary minus the value goes to 17, which negates it, instead of 6, which passes it
    // on.
    case kSimple:
        return below == 5 ? 17 : IsOperandState(below) ? 6 : -1;
    case kPrimary:
        return below == 5 || IsOperandState(below) ? 8 : -1;
    default:
        return -1;
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

// Changes only ASCII letters and keeps the length, so an index into the result is valid in the
// source too. The scanner relies on this: it finds tokens in m_strUpper and cuts their original
// spelling out of m_strText.
std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

// One or two letters followed by digits only: a cell reference such as A1 or AB12.
bool IsCellReference(std::string_view name) {
    std::size_t letters = 0;
    while (letters < name.size() && IsLetter(name[letters])) {
        ++letters;
    }
    // A1 and AB12 pass. ABC1 has too many letters, AB has no digits, and A1B fails in the digit
    // check that follows.
    if (letters == 0 || letters > 2 || letters == name.size()) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(letters), name.end(), IsDigit);
}

// The length of the UTF-8 sequence that starts with the byte (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Rounds to the nearer integer; a tie goes to the smaller one.
double RoundTieDown(double x) {
    // 2.5 gives ceil(2.0) = 2, 2.6 gives ceil(2.1) = 3, and -2.5 gives ceil(-3.0) = -3.
    return std::ceil(x - 0.5);
}

} // namespace

CExpression::CExpression(std::string text) : m_strText(std::move(text)) {}

// Clears what an earlier evaluation left but keeps m_variables, so one expression can be evaluated
// again after its variables have changed.
void CExpression::Reset() {
    m_strUpper = UpperAscii(m_strText);
    m_stack.clear();
    // Two places beyond the limit: one for the bottom entry, one for a closing parenthesis, which
    // Shift lets in even when the stack is full.
    m_stack.reserve(kStackEntries + 2);
    m_bGroupNeedsOpen = false;
    m_nErrorCode = kNoError;
    m_strMathCause.clear();
    m_tokenStart = 0;
    m_scanPos = 0;
    m_errorPos = 0;
    m_tokenKind = kEnd;
    m_tokenValue = 0;
    m_tokenText.clear();
    m_tokenResolved = true;
    m_bError = false;
    m_dValue = 0;
}

// For 2+3*4, the 2 climbs to a sum in state 1, + is shifted, and 3 becomes a term in state 21.
// There * is shifted before the addition is done, so 3*4 is reduced to 12 first and then 2+12 to
// 14, which state 1 accepts at the end of the text.
void CExpression::Evaluate() {
    Reset();
    m_stack.push_back({0, 0, {}});
    NextToken();
    while (Step()) {
    }
}

// Leaves m_tokenStart on the first byte of the token and m_scanPos just behind it; error positions
// are taken from one or the other. Only blanks are skipped, so a tab becomes a kOther token.
void CExpression::NextToken() {
    if (m_strUpper.size() != m_strText.size()) {
        m_strUpper = UpperAscii(m_strText);
    }
    const std::string& text = m_strUpper;
    while (m_scanPos < text.size() && text[m_scanPos] == ' ') {
        ++m_scanPos;
    }
    m_tokenStart = m_scanPos;
    m_tokenValue = 0;
    m_tokenText.clear();
    m_tokenResolved = true;
    if (m_scanPos >= text.size()) {
        m_tokenKind = kEnd;
        return;
    }
    const char c = text[m_scanPos];
    const char next = m_scanPos + 1 < text.size() ? text[m_scanPos + 1] : '\0';
    switch (c) {
    case '+':
        m_tokenKind = kPlus;
        break;
    case '-':
        m_tokenKind = kMinus;
        break;
    case '*':
        m_tokenKind = kTimes;
        break;
    case '/':
        m_tokenKind = kDivide;
        break;
    case '^':
        m_tokenKind = kPower;
        break;
    case '(':
        m_tokenKind = kOpen;
        break;
    case ')':
        m_tokenKind = kClose;
        break;
    case '!':
        m_tokenKind = kBang;
        break;
    default:
        // A point starts a number only when a digit follows: .5 is a number, a lone point is a
        // kOther token.
        if (IsDigit(c) || (c == '.' && IsDigit(next))) {
            ReadNumber();
            return;
        }
        if (IsLetter(c)) {
            ReadIdentifier();
            return;
        }
        m_tokenKind = kOther;
        // Takes a whole UTF-8 character, so that an error text does not show half of one; the
        // minimum keeps a sequence cut off at the end of the text within bounds.
        const std::size_t length = std::min(SequenceLength(static_cast<unsigned char>(c)), text.size() - m_scanPos);
        m_tokenText = m_strText.substr(m_scanPos, length);
        m_scanPos += length;
        return;
    }
    m_tokenText.assign(1, c);
    ++m_scanPos;
}

void CExpression::ReadNumber() {
    const std::string& text = m_strUpper;
    std::size_t pos = m_scanPos;
    bool point = false;
    // A second point ends the number: 1.2.3 reads as 1.2 and then .3, which the parser refuses for
    // the missing operator.
    while (pos < text.size() && (IsDigit(text[pos]) || (text[pos] == '.' && !point))) {
        point = point || text[pos] == '.';
        ++pos;
    }
    // The E belongs to the number only when a digit follows, with or without a sign: 2E3 is 2000,
    // while in 2E the letter is left for the next token. No more than four exponent digits are
    // taken.
    if (pos < text.size() && text[pos] == 'E') {
        std::size_t digits = pos + 1;
        if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) {
            ++digits;
        }
        std::size_t end = digits;
        while (end < text.size() && end - digits < kMaxExponentDigits && IsDigit(text[end])) {
            ++end;
        }
        if (end > digits) {
            pos = end;
        }
    }
    // A number written with its point first reads as if a 0 stood before it.
    const std::string number = (text[m_scanPos] == '.' ? "0" : "") + text.substr(m_scanPos, pos - m_scanPos);
    // Plain strtod follows the program's locale and would read 1.5 as 1 where the decimal sign is
    // a comma. The locale object is made once and kept while the program runs.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    const double value = strtod_l(number.c_str(), nullptr, cLocale);
    m_tokenKind = kNumber;
    m_tokenValue = value;
    m_tokenText = m_strText.substr(m_scanPos, pos - m_scanPos);
    m_scanPos = pos;
}

void CExpression::ReadIdentifier() {
    const std::string& text = m_strUpper;
    std::size_t pos = m_scanPos;
    while (pos < text.size() && (IsLetter(text[pos]) || IsDigit(text[pos]) || text[pos] == '_')) {
        ++pos;
    }
    std::string name = text.substr(m_scanPos, pos - m_scanPos);
    m_scanPos = pos;
    if (std::find(std::begin(kFunctionNames), std::end(kFunctionNames), name) != std::end(kFunctionNames)) {
        m_tokenKind = kFunction;
    } else if (name == "MOD") {
        m_tokenKind = kMod;
    } else if (IsCellReference(name)) {
        m_tokenKind = kNumber;
        // An unknown cell reference still becomes a number token, only marked unresolved. The
        // error is raised when the parser wants to use it as an operand, so in "2 A1" the missing
        // operator is reported first.
        m_tokenResolved = LookupVariable(name, m_tokenValue);
    } else {
        m_tokenKind = kOther;
    }
    // A function travels by its upper-case name; anything else keeps the spelling the user wrote.
    m_tokenText = m_tokenKind == kFunction || m_tokenKind == kMod ? std::move(name)
                                                                  : m_strText.substr(m_tokenStart, pos - m_tokenStart);
}

// Names are kept in upper case, and adding a known name again replaces its value. Inside an
// expression only names shaped like cell references are looked up.
bool CExpression::AddVariable(double value, std::string_view name) {
    if (name.empty() || name.size() > kMaxVariableName) {
        return false;
    }
    std::string upper = UpperAscii(name);
    for (auto& [known, knownValue] : m_variables) {
        if (known == upper) {
            knownValue = value;
            return true;
        }
    }
    m_variables.emplace_back(std::move(upper), value);
    return true;
}

bool CExpression::LookupVariable(std::string_view name, double& value) const {
    const std::string upper = UpperAscii(name);
    for (const auto& [known, knownValue] : m_variables) {
        if (known == upper) {
            value = knownValue;
            return true;
        }
    }
    return false;
}

// One action of the parse table; false when the parse has ended (accepted or failed).
bool CExpression::Step() {
    // The top state sums up all that was read so far, so together with the token ahead it is
    // enough to choose the action.
    const int state = m_stack.back().state;
    if (m_bGroupNeedsOpen) {
        // A "(" right after a unary minus is no call: it opens a group that itself starts with "(".
        if (m_tokenKind != kOpen) {
            return Fail(kOpenParenExpected);
        }
        m_bGroupNeedsOpen = false;
    }
    if (IsOperandState(state)) {
        return ActOnOperand();
    }
    switch (state) {
    case 1:
        // The end of the text is accepted only here, with one sum above the bottom entry; its
        // value is the result.
        if (m_tokenKind == kEnd) {
            m_bError = false;
            m_dValue = m_stack.back().value;
            return false;
        }
        return m_tokenKind == kPlus ? Shift(12) : m_tokenKind == kMinus ? Shift(13) : Fail(kOperatorExpected);
    case 2:
        return m_tokenKind == kTimes ? Shift(14) : m_tokenKind == kDivide ? Shift(15) : Reduce(3);
    // MOD is taken while the left side is still a factor, so it binds tighter than *: 7 MOD 4 * 2
    // is 3 * 2 = 6. A chain goes from the left: 17 MOD 10 MOD 4 is 7 MOD 4 = 3.
    case 3:
        return m_tokenKind == kMod ? Shift(40) : Reduce(6);
    // State 16 expects a complete factor on the right, so powers group from the right: 2^3^2 is
    // 2^9 = 512.
    case 4:
        return m_tokenKind == kPower ? Shift(16) : Reduce(8);
    // The minus is applied before a following ^ is looked at, so -2^2 takes -2 as its base, which
    // Reduce refuses.
    case 5:
        switch (m_tokenKind) {
        case kNumber:
            return m_tokenResolved ? Shift(10, m_tokenValue) : Fail(kOperandExpected);
        case kOpen:
            m_bGroupNeedsOpen = true;
            return Shift(9);
        case kOther:
            return Fail(kOperandExpected);
        default:
            // Any other token stands as the name of a call; only a real function name applies anything.
            return Shift(11, 0, m_tokenKind == kFunction ? m_tokenText : std::string());
        }
    case 11:
        return m_tokenKind == kOpen ? Shift(20) : Fail(kOpenParenExpected);
    // A group and a call share these actions, but the closing parenthesis leads to 27 or 29, so
    // that Reduce knows whether three or four entries belong together.
    case 19:
    case 28:
        return m_tokenKind == kPlus    ? Shift(12)
               : m_tokenKind == kMinus ? Shift(13)
               : m_tokenKind == kClose ? Shift(state == 19 ? 27 : 29)
                                       : Fail(kCloseParenExpected);
    // A term to the right of + or - waits here while * or / follows; this is what gives
    // multiplication its precedence.
    case 21:
    case 22:
        return m_tokenKind == kTimes ? Shift(14) : m_tokenKind == kDivide ? Shift(15) : Reduce(state == 21 ? 1 : 2);
    case 6:
        return Reduce(10);
    case 8:
        return Reduce(12);
    case 10:
        return Reduce(15);
    case 17:
        return Reduce(9);
    case 23:
        return Reduce(4);
    case 24:
        return Reduce(5);
    case 25:
        return Reduce(7);
    case 27:
        return Reduce(14);
    case 29:
        return Reduce(16);
    case 80:
        return Reduce(100);
    default:
        return Fail(kOperatorExpected);
    }
}

bool CExpression::ActOnOperand() {
    switch (m_tokenKind) {
    case kMinus:
        return Shift(5);
    case kOpen:
        return Shift(9);
    case kNumber:
        return m_tokenResolved ? Shift(10, m_tokenValue) : Fail(kOperandExpected);
    case kFunction:
        return Shift(11, 0, m_tokenText);
    case kBang:
        return MathError("“!”不能用作运算数");
    default:
        return Fail(kOperandExpected);
    }
}

bool CExpression::Shift(int state, double value, std::string text) {
    // A closing parenthesis is reduced at once and takes no place of its own.
    const bool reducedAtOnce = state == 27 || state == 29;
    // The bottom entry is not counted, hence the 1 taken off.
    if (!reducedAtOnce && m_stack.size() - 1 >= kStackEntries) {
        m_nErrorCode = kStackFull;
        m_errorPos = m_scanPos;
        m_bError = true;
        return false;
    }
    // Catches a literal too large for a double, such as 1E999, and a variable whose value is
    // infinite or not a number.
    if (state == 10 && !std::isfinite(value)) {
        return MathError("结果超出数值范围");
    }
    // The entry must be stored before NextToken runs, which overwrites the current token. The text
    // comes by value for the same reason: callers pass m_tokenText.
    m_stack.push_back({state, value, std::move(text)});
    NextToken();
    return true;
}

bool CExpression::Reduce(int rule) {
    // Entry 0 is the top. Operators take up entries too, so the operands of a binary rule are at 2
    // and 0, with the operator at 1.
    auto at = [this](std::size_t fromTop) -> StackEntry& { return m_stack[m_stack.size() - 1 - fromTop]; };
    double value = 0;
    int resultClass = kSum;
    std::size_t removed = 1;
    switch (rule) {
    case 1:
    case 2:
        value = rule == 1 ? at(2).value + at(0).value : at(2).value - at(0).value;
        removed = 3;
        resultClass = kSum;
        break;
    // Rules 3, 6, 8, 10, 12 and 15 carry the value unchanged to the next class, which is how a
    // plain number climbs from kPrimary up to kSum.
    case 3:
        value = at(0).value;
        resultClass = kSum;
        break;
    case 4:
        value = at(2).value * at(0).value;
        removed = 3;
        resultClass = kTerm;
        break;
    case 5:
        // Any divisor closer to zero than 0.000001 counts as zero, so 1/0.0000005 is an error
        // although its result would be finite.
        if (std::fabs(at(0).value) < kTinyDivisor) {
            return MathError("除数为零");
        }
        value = at(2).value / at(0).value;
        removed = 3;
        resultClass = kTerm;
        break;
    case 6:
        value = at(0).value;
        resultClass = kTerm;
        break;
    case 7: {
        const double base = at(2).value;
        const double exponent = at(0).value;
        // The power is computed through the logarithm of the base, which exists only above zero;
        // 0^2 is therefore an error as well.
        if (base <= 0) {
            return MathError("乘方的底数必须大于零");
        }
        const double power = exponent * std::log(base);
        // Written as a negated range so that a value that is not a number fails too. A power
        // within the range can still overflow in exp, and the check after the switch catches that.
        if (!(power >= -kMaxExponentLog && power <= kMaxExponentLog)) {
            return MathError("结果超出数值范围");
        }
        value = std::exp(power);
        removed = 3;
        resultClass = kFactor;
        break;
    }
    case 8:
        value = at(0).value;
        resultClass = kFactor;
        break;
    case 100: {
        // Both sides become whole numbers first: 7.5 MOD 2.6 is 7 MOD 3 = 1. A divisor such as 0.4
        // rounds to 0, hence the second test below. The result takes the sign of the left side: -7
        // MOD 3 is -1.
        const double left = RoundTieDown(at(2).value);
        const double right = RoundTieDown(at(0).value);
        if (std::fabs(at(0).value) < kTinyDivisor || right == 0) {
            return MathError("除数为零");
        }
        value = std::fmod(left, right);
        removed = 3;
        resultClass = kFactor;
        break;
    }
    case 9:
        value = -at(0).value;
        removed = 2;
        resultClass = kUnary;
        break;
    case 10:
        value = at(0).value;
        resultClass = kUnary;
        break;
    case 12:
        value = at(0).value;
        resultClass = kSimple;
        break;
    case 14:
        // The value lies between its parentheses, at 1; the call in rule 16 has the same layout
        // with the function's name below it, at 3.
        value = at(1).value;
        removed = 3;
        resultClass = kPrimary;
        break;
    case 15:
        value = at(0).value;
        resultClass = kPrimary;
        break;
    case 16: {
        bool ok = true;
        value = ApplyFunction(at(3).text, at(1).value, ok);
        if (!ok) {
            return MathError("超出函数定义域：" + at(3).text);
        }
        removed = 4;
        resultClass = kPrimary;
        break;
    }
    default:
        return Fail(kOperatorExpected);
    }
    if (!std::isfinite(value)) {
        return MathError("结果超出数值范围");
    }
    // The entries go only after the value is computed and the errors are ruled out, because at()
    // refers into the stack. Removing them uncovers the state from which PushResult finds the next
    // one.
    m_stack.resize(m_stack.size() - removed);
    return PushResult(resultClass, value);
}

bool CExpression::PushResult(int resultClass, double value) {
    const int state = GotoState(resultClass, m_stack.back().state);
    if (state < 0) {
        return Fail(kOperatorExpected);
    }
    m_stack.push_back({state, value, {}});
    return true;
}

double CExpression::ApplyFunction(const std::string& name, double x, bool& ok) {
    ok = true;
    // Sets ok as a side effect. The 0 that a function returns outside its limit is not used, since
    // Reduce looks at ok first.
    const auto within = [&ok, x](double limit) {
        ok = x >= -limit && x <= limit;
        return ok;
    };
    if (name == "ABS") {
        return std::fabs(x);
    }
    if (name == "ATAN") {
        return std::atan(x);
    }
    if (name == "COS") {
        return within(kMaxTrigArgument) ? std::cos(x) : 0;
    }
    if (name == "SIN") {
        return within(kMaxTrigArgument) ? std::sin(x) : 0;
    }
    if (name == "EXP") {
        // The limit lets through arguments such as 1000 whose result overflows a double; Reduce
        // then reports the infinite value.
        return within(kMaxExponentLog) ? std::exp(x) : 0;
    }
    if (name == "LN" || name == "LOG" || name == "LOG2") {
        ok = x > 0;
        return !ok ? 0 : name == "LN" ? std::log(x) : name == "LOG" ? std::log10(x) : std::log2(x);
    }
    if (name == "SQRT") {
        ok = x >= 0;
        return ok ? std::sqrt(x) : 0;
    }
    if (name == "SQR") {
        // A negative argument has no real root.
        ok = within(kMaxSqrArgument) && x >= 0;
        return ok ? std::sqrt(x) : 0;
    }
    if (name == "ROUND") {
        return within(kMaxRoundArgument) ? RoundTieDown(x) : 0;
    }
    if (name == "TRUNC") {
        return within(kMaxRoundArgument) ? std::trunc(x) : 0;
    }
    if (name == "NOT") {
        // Values strictly between -0.001 and 0.001 count as false: for 0.0005 NOT gives 1 and BOOL
        // gives 0, while 0.001 itself already counts as true.
        return x > -kTruthBand && x < kTruthBand ? 1 : 0;
    }
    if (name == "BOOL") {
        return x > -kTruthBand && x < kTruthBand ? 0 : 1;
    }
    if (name == "SGN") {
        return x > 0 ? 1 : 0;
    }
    // Reached with the empty name that state 5 stores for a token that is no function: in -+(3)
    // the call hands back 3 and the minus makes it -3.
    return x;
}

// Points at the start of the token that did not fit. Returning false lets callers end the parse
// with a single return statement.
bool CExpression::Fail(int code) {
    m_nErrorCode = code;
    m_errorPos = m_tokenStart;
    m_bError = true;
    m_dValue = 0;
    return false;
}

bool CExpression::MathError(std::string cause) {
    m_nErrorCode = kMathError;
    m_strMathCause = std::move(cause);
    // A math error shows only when a value is shifted or reduced, so it is placed at the end of
    // the last token read and not at the operand that caused it.
    m_errorPos = m_scanPos;
    m_bError = true;
    m_dValue = 0;
    return false;
}

std::size_t CExpression::GetErrorPosition() const {
    // Turns the byte offset into a count of characters by skipping UTF-8 continuation bytes: an
    // offset of 3 behind one three-byte character gives 1.
    const std::size_t end = std::min(m_errorPos, m_strText.size());
    return static_cast<std::size_t>(
        std::count_if(m_strText.begin(), m_strText.begin() + static_cast<std::ptrdiff_t>(end),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string CExpression::GetErrorText() const {
    if (!m_bError) {
        return {};
    }
    switch (m_nErrorCode) {
    case kMathError:
        return m_strMathCause;
    case kStackFull:
        return "表达式嵌套过深";
    case kOperandExpected:
        // The scan stopped at the failing token, so the token fields still describe it and tell an
        // unknown name from a missing operand.
        if (m_tokenKind == kOther || (m_tokenKind == kNumber && !m_tokenResolved)) {
            return "未知的名称：" + m_tokenText;
        }
        return "此处缺少运算数";
    case kOperatorExpected:
        return "此处缺少运算符";
    case kOpenParenExpected:
        return "函数名后缺少“(”";
    case kCloseParenExpected:
        return "此处缺少“)”或运算符";
    default:
        return {};
    }
}
