/*
 * Checks the expression evaluator in two ways: against tables of texts with the value or error
 * each must give, and against a second reading of the grammar written here. Table rows go through
 * ExpectRow, which evaluates one text and compares value, error code and position. For the second
 * way, Generator writes random texts, Reference computes them by recursive descent, and
 * CExpression must agree on whether there is a math error and on the exact value. Variables are
 * added before Evaluate, and results and errors are read after it.
 */
#include "common/text/CExpression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

constexpr int kMath = -1; // a math error: code 0 with the error flag

// One text with its outcome. The value counts only with kNone and the position only with a literal
// code, so rows of the other kinds leave them at 0.
struct Row {
    const char* text;
    double value;   // when no error is expected
    int error;      // -2 for none, kMath, or the error code
    std::size_t at; // position of a coded error
};
// Negative like kMath, so that neither marker collides with the codes 3 to 6 that the rows give
// literally.
constexpr int kNone = -2;

// Checks one of three outcomes: a value, a math error, or a coded error with its position. After
// any error the value must be 0 and the error text must not be empty. The position of a math error
// is not compared.
void ExpectRow(const Row& row) {
    CExpression expression(row.text);
    expression.Evaluate();
    // Without the trace a failure in this helper would not tell which row it came from.
    SCOPED_TRACE(row.text);
    if (row.error == kNone) {
        // A failed ASSERT leaves only this function, so the caller's loop still goes on to the
        // next row.
        ASSERT_FALSE(expression.HasError()) << expression.GetErrorText();
        EXPECT_DOUBLE_EQ(expression.GetValue(), row.value);
        return;
    }
    ASSERT_TRUE(expression.HasError());
    EXPECT_EQ(expression.GetValue(), 0);
    if (row.error == kMath) {
        EXPECT_EQ(expression.GetErrorCode(), CExpression::kMathError);
    } else {
        EXPECT_EQ(expression.GetErrorCode(), row.error);
        EXPECT_EQ(expression.GetErrorPosition(), row.at);
    }
    EXPECT_FALSE(expression.GetErrorText().empty());
}

// The rows fix how operators group. Powers group from the right: 2^3^2 is 2^9 = 512. Minus and
// division group from the left: 2-3-4 is -5. A unary minus belongs to the base, so -2^2 has the
// base -2 and is a math error. MOD binds before a following *, giving 3*2 = 6 for 7 MOD 4 * 2, but
// it is refused after a factor that follows *: 2*7 MOD 4 fails at position 4, the M.
TEST(Expression, EvaluatesAndRefusesAsTheGrammarSays) {
    // MOD rounds both sides first, and halves round downwards: 7.5 MOD 2 is 7 MOD 2 = 1, 7 MOD 2.6
    // is 7 MOD 3 = 1, and ROUND(-2.5) is -3. Blanks are skipped but a tab is not, hence the error
    // at position 2 in the row with one.
    const Row rows[] = {
        {"2+3*4", 14, kNone, 0},
        {"(1+2)*3", 9, kNone, 0},
        {"2^3^2", 512, kNone, 0},
        {"7 MOD 4 * 2", 6, kNone, 0},
        {"7 MOD 4 MOD 2", 1, kNone, 0},
        {"2*7 MOD 4", 0, 4, 4},
        {"-2^2", 0, kMath, 0},
        {"2^-2", 0.25, kNone, 0},
        {"0^2", 0, kMath, 0},
        {"-ABS(3)", -3, kNone, 0},
        {"-(3)", 0, 5, 2},
        {"1/0", 0, kMath, 0},
        {"1/0.0000001", 0, kMath, 0},
        {"7 MOD 2.6", 1, kNone, 0},
        {"7.5 MOD 2", 1, kNone, 0},
        {"-7 MOD 3", -1, kNone, 0},
        {"7 MOD 0.4", 0, kMath, 0},
        {"ROUND(2.5)", 2, kNone, 0},
        {"ROUND(2.51)", 3, kNone, 0},
        {"ROUND(-2.5)", -3, kNone, 0},
        {"TRUNC(-2.7)", -2, kNone, 0},
        {"sqrt(16)", 4, kNone, 0},
        {"SQRT(-1)", 0, kMath, 0},
        {"1.5E+2", 150, kNone, 0},
        {"1.5e-1", 0.15, kNone, 0},
        {"1.2.3", 0, 4, 3},
        {"3 4", 0, 4, 2},
        {"(3", 0, 6, 2},
        {"ABS 3", 0, 5, 4},
        {"XYZ", 0, 3, 0},
        {"2+!", 0, kMath, 0},
        {"", 0, 3, 0},
        {"   ", 0, 3, 3},
        {"1+\t2", 0, 3, 2},
        {"LOG(1000)+LOG2(8)+LN(1)", 6, kNone, 0},
        {"NOT(0.0005)+BOOL(0.0005)+SGN(-4)+SGN(2)", 2, kNone, 0},
        {"LN(0)", 0, kMath, 0},
        {"ROUND(2E9)", 0, kMath, 0},
        {"2*3^2", 18, kNone, 0},
        {"2-3-4", -5, kNone, 0},
        {"16/4/2", 2, kNone, 0},
    };
    for (const Row& row : rows) {
        ExpectRow(row);
    }
}

// A lone point is no number and is refused where it stands. In EXP(709)*EXP(709) both factors
// still fit a double and only the product overflows, so the result of an operator has to be
// checked as well as that of a function.
TEST(Expression, DecidedCasesOfTheGrammarsOpenQuestions) {
    const Row rows[] = {
        {".5", 0.5, kNone, 0},
        {"2*.5", 1, kNone, 0},
        {"-.5", -0.5, kNone, 0},
        {".", 0, 3, 0},
        {"1+.", 0, 3, 2},
        // After a unary minus a "(" is no call: the group needs its own "(" and applies nothing.
        {"-((3))", -3, kNone, 0},
        {"-((3)+1)", -4, kNone, 0},
        {"SQRT(4)+-((9))", -7, kNone, 0},
        {"-FOO(3)", 0, 3, 1},
        // Results that are no finite number are math errors.
        {"EXP(709)*EXP(709)", 0, kMath, 0},
        {"10^400", 0, kMath, 0},
        {"SQR(-4)", 0, kMath, 0},
        {"1E9999", 0, kMath, 0},
        {"SQR(16)", 4, kNone, 0},
    };
    for (const Row& row : rows) {
        ExpectRow(row);
    }
}

// The letter case differs between expression and table on purpose: A1 finds a1 and ab12 finds
// AB12, which gives 1.5*2+10 = 13.
TEST(Expression, CellReferencesTakeTheirValuesFromTheVariableTable) {
    CExpression expression("A1*2+ab12");
    EXPECT_TRUE(expression.AddVariable(1.5, "a1"));
    EXPECT_TRUE(expression.AddVariable(10, "AB12"));
    expression.Evaluate();
    ASSERT_FALSE(expression.HasError());
    EXPECT_DOUBLE_EQ(expression.GetValue(), 13);

    // A name missing from the table is an error at its first character, here 2, and the error text
    // repeats it.
    CExpression unknown("1+B7");
    unknown.Evaluate();
    EXPECT_EQ(unknown.GetErrorCode(), CExpression::kOperandExpected);
    EXPECT_EQ(unknown.GetErrorPosition(), 2u);
    EXPECT_EQ(unknown.GetErrorText(), "未知的名称：B7");
}

TEST(Expression, VariableTableMatchesNamesWithoutCase) {
    CExpression expression("0");
    double value = 0;
    EXPECT_FALSE(expression.LookupVariable("X", value));
    EXPECT_TRUE(expression.AddVariable(2, "Rate"));
    EXPECT_TRUE(expression.AddVariable(3, "RATE")); // the name again: the new value
    EXPECT_TRUE(expression.LookupVariable("rate", value));
    EXPECT_EQ(value, 3);
    // The longest name accepted has 29 characters; 30 are refused, and so is an empty name.
    EXPECT_FALSE(expression.AddVariable(1, std::string(30, 'N')));
    EXPECT_TRUE(expression.AddVariable(1, std::string(29, 'N')));
    EXPECT_FALSE(expression.AddVariable(1, ""));
}

// Division and MOD by zero share one text, while unknown names and domain errors add the name
// concerned, in the spelling of the expression. After a successful evaluation the text is empty.
TEST(Expression, ErrorTextsNameTheCause) {
    const struct {
        const char* text;
        const char* cause;
    } rows[] = {
        {"1/0", "除数为零"},
        {"5 MOD 0", "除数为零"},
        {"xyz+1", "未知的名称：xyz"},
        {"LN(-1)", "超出函数定义域：LN"},
        {"SQR(-1)", "超出函数定义域：SQR"},
        {"3 4", "此处缺少运算符"},
    };
    for (const auto& row : rows) {
        CExpression expression(row.text);
        expression.Evaluate();
        EXPECT_EQ(expression.GetErrorText(), row.cause) << row.text;
    }
    CExpression fine("1");
    fine.Evaluate();
    EXPECT_EQ(fine.GetErrorText(), "");
}

TEST(Expression, NinetyNineNestedParenthesesFitAndAHundredDoNot) {
    // A depth of 2 gives ((1)), so the two expressions below differ in nothing but their nesting.
    auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
    CExpression fits(nested(99));
    fits.Evaluate();
    ASSERT_FALSE(fits.HasError()) << fits.GetErrorText();
    EXPECT_EQ(fits.GetValue(), 1);

    CExpression deep(nested(100));
    deep.Evaluate();
    ASSERT_TRUE(deep.HasError());
    EXPECT_EQ(deep.GetErrorCode(), CExpression::kStackFull);
    EXPECT_EQ(deep.GetErrorText(), "表达式嵌套过深");
}

// The 40000 pairs put the # at position 80000; a 16-bit counter would have wrapped to 80000-65536
// = 14464.
TEST(Expression, PositionsCountCharactersAndGoBeyondSixteenBits) {
    std::string longText;
    for (int i = 0; i < 40000; ++i) {
        longText += "1+";
    }
    longText += "#";
    CExpression expression(longText);
    expression.Evaluate();
    EXPECT_EQ(expression.GetErrorCode(), CExpression::kOperandExpected);
    EXPECT_EQ(expression.GetErrorPosition(), 80000u);

    // The error names the whole Chinese character, not its first byte, and points at its start.
    CExpression chinese("1+中");
    chinese.Evaluate();
    EXPECT_EQ(chinese.GetErrorPosition(), 2u);
    EXPECT_EQ(chinese.GetErrorText(), "未知的名称：中");
}

// Math errors and syntax errors alike give an empty text, so this form does not tell the caller
// the cause.
TEST(Expression, TextFormOfTheResult) {
    EXPECT_EQ(EvaluateExpressionText("2+3*4"), "14");
    EXPECT_EQ(EvaluateExpressionText("1/4"), "0.25");
    EXPECT_EQ(EvaluateExpressionText("2^3^2"), "512");
    EXPECT_EQ(EvaluateExpressionText("1/0"), "");
    EXPECT_EQ(EvaluateExpressionText("(3"), "");
}

// A plain recursive-descent reading of the same grammar and arithmetic, to check the table-driven
// parser on many expressions:
//   sum := term {(+|-) term}; term := chain {(*|/) factor}; chain := factor {MOD factor}
//   factor := unary [^ factor]; unary := [-] primary; primary := number | ( sum ) | NAME ( sum )
class Reference {
public:
    explicit Reference(const std::string& text) : m_text(text) {}

    // false on a math error
    bool Evaluate(double& value) {
        // Sum has to run before m_ok is read, as parsing is what clears the flag. Neither m_ok nor
        // m_pos is set back, so an object serves for one evaluation.
        value = Sum();
        return m_ok && std::isfinite(value);
    }

private:
    void Blanks() {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ') {
            ++m_pos;
        }
    }
    // Moves past the token only on a match, but skips the blanks before it in either case. At the
    // end of the text m_pos equals the size, which compare still accepts and answers with a
    // mismatch.
    bool Take(const std::string& token) {
        Blanks();
        if (m_text.compare(m_pos, token.size(), token) == 0) {
            m_pos += token.size();
            return true;
        }
        return false;
    }
    // Turns an overflow into a cleared flag. From then on it gives 0, so that the rest of the
    // parse does not calculate with infinity or NaN.
    double Check(double v) {
        if (!std::isfinite(v)) {
            m_ok = false;
        }
        return m_ok ? v : 0;
    }
    double Sum() {
        double v = Term();
        for (;;) {
            if (Take("+")) {
                v = Check(v + Term());
            } else if (Take("-")) {
                v = Check(v - Term());
            } else {
                return v;
            }
        }
    }
    // The first operand is a Chain and the later ones are plain Factors, which is what keeps MOD
    // from following a factor after * or /.
    double Term() {
        double v = Chain();
        for (;;) {
            if (Take("*")) {
                v = Check(v * Factor());
            } else if (Take("/")) {
                const double d = Factor();
                // A divisor smaller than 0.000001 in size counts as zero, so 1/0.0000001 is an
                // error too. Returning leaves the rest of the term unread, but with the flag
                // cleared Evaluate gives false whatever follows.
                if (std::fabs(d) < 0.000001) {
                    m_ok = false;
                    return 0;
                }
                v = Check(v / d);
            } else {
                return v;
            }
        }
    }
    // Halves go down: 2.5 gives ceil(2.0) = 2, 2.51 gives ceil(2.01) = 3, and -2.5 gives
    // ceil(-3.0) = -3.
    static double Round(double x) { return std::ceil(x - 0.5); }
    double Chain() {
        double v = Factor();
        while (Take("MOD")) {
            const double d = Factor();
            // The second test catches divisors that only become zero by rounding: 0.4 gives
            // ceil(-0.1), which equals 0, and fmod by 0 is NaN.
            if (std::fabs(d) < 0.000001 || Round(d) == 0) {
                m_ok = false;
                return 0;
            }
            // The result of fmod takes the sign of the left side, so -7 MOD 3 is -1.
            v = Check(std::fmod(Round(v), Round(d)));
        }
        return v;
    }
    // Reading the exponent by recursion is what groups powers from the right. The base comes from
    // Unary, so its minus is applied before the power.
    double Factor() {
        const double base = Unary();
        if (!Take("^")) {
            return base;
        }
        const double exponent = Factor();
        // The order matters: the logarithm is taken only once the base is known to be positive.
        // Passing the limit does not yet mean a finite result: 10^400 gives about 921 here, and
        // exp then overflows and is caught by Check.
        if (base <= 0 || std::fabs(exponent * std::log(base)) > 11356) {
            m_ok = false;
            return 0;
        }
        // Uses exp and log rather than std::pow, whose last bits may differ, because the random
        // test compares for exact equality.
        return Check(std::exp(exponent * std::log(base)));
    }
    double Unary() { return Take("-") ? -Primary() : Primary(); }
    double Primary() {
        if (Take("(")) {
            const double v = Sum();
            Take(")");
            return v;
        }
        // Take matches prefixes, so a name that begins another one must come after it: SQR, if
        // added, would have to follow SQRT.
        for (const char* name : {"ABS", "SQRT", "LN", "EXP", "ROUND", "TRUNC", "SGN"}) {
            if (Take(name)) {
                Take("(");
                const double x = Sum();
                Take(")");
                return Apply(name, x);
            }
        }
        Blanks();
        std::size_t end = m_pos;
        while (end < m_text.size() && (std::isdigit(static_cast<unsigned char>(m_text[end])) || m_text[end] == '.')) {
            ++end;
        }
        // Expects a number at this point, since std::stod throws when there are no digits. The
        // exponent form, as in 1.5E+2, is not read here, and Generator does not write it.
        const double v = std::stod(m_text.substr(m_pos, end - m_pos));
        m_pos = end;
        return v;
    }
    double Apply(const std::string& name, double x) {
        // The value is worked out before the domain is tested, as arguments are evaluated before
        // the call. That is why the root below takes fabs and the logarithm has its own guard.
        auto domain = [this](bool inside, double v) {
            m_ok = m_ok && inside;
            return inside ? v : 0;
        };
        if (name == "ABS") {
            return std::fabs(x);
        }
        if (name == "SQRT") {
            return domain(x >= 0, std::sqrt(std::fabs(x)));
        }
        if (name == "LN") {
            return domain(x > 0, x > 0 ? std::log(x) : 0);
        }
        if (name == "EXP") {
            // Check is needed besides the domain: 1000 lies within the limit, yet its exponential
            // overflows a double.
            return Check(domain(std::fabs(x) <= 11356, std::exp(x)));
        }
        if (name == "ROUND") {
            return domain(std::fabs(x) <= 1e9, Round(x));
        }
        if (name == "TRUNC") {
            return domain(std::fabs(x) <= 1e9, std::trunc(x));
        }
        // SGN is what remains, and it gives 0 for negative numbers as well, not -1.
        return x > 0 ? 1 : 0;
    }

    std::string m_text;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Random expressions of the grammar above; a unary minus only before a number or a call.
class Generator {
public:
    // The same seed repeats the same texts with the same standard library; the standard leaves the
    // distribution's algorithm open.
    explicit Generator(unsigned seed) : m_random(seed) {}

    std::string Sum(int depth) {
        std::string s = Term(depth);
        // Adds none, one or two further terms, one being the likeliest. One operator is written
        // with blanks and the other without, so that both spacings are parsed.
        for (int n = Pick(2) + Pick(2); n > 0; --n) {
            s += Pick(2) ? " + " : "-";
            s += Term(depth);
        }
        return s;
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    std::string Term(int depth) {
        std::string s = Chain(depth);
        for (int n = Pick(2); n > 0; --n) {
            s += Pick(2) ? "*" : " / ";
            // A Factor and not a Chain, because MOD after * or / is refused by the grammar.
            s += Factor(depth);
        }
        return s;
    }
    std::string Chain(int depth) {
        std::string s = Factor(depth);
        if (Pick(6) == 0) {
            s += " MOD " + Factor(depth);
        }
        return s;
    }
    std::string Factor(int depth) {
        if (Pick(10) == 0) {
            // Powers of small positive bases, right-associative chains included.
            const std::string base = std::to_string(Pick(9) + 1);
            // Bases from 1 to 9 avoid the error for bases at or below zero, and the largest chain,
            // 9^3^2, is 9^9 = 387420489, far from overflow.
            if (Pick(4) == 0) {
                return base + "^" + std::to_string(Pick(3) + 1) + "^" + std::to_string(Pick(2) + 1);
            }
            return base + "^" + (Pick(3) == 0 ? "-" : "") + std::to_string(Pick(4));
        }
        return Unary(depth);
    }
    std::string Unary(int depth) {
        // Drawn before the primary is written, which has to know about the minus.
        const bool minus = Pick(8) == 0;
        std::string s = Primary(depth, minus);
        return minus ? "-" + s : s;
    }
    std::string Primary(int depth, bool afterMinus) {
        // Depth 0 leaves only numbers, which ends the recursion. After a minus the group, kind 2,
        // is left out, since -(3) is a syntax error.
        const int kind = depth <= 0 ? 0 : Pick(afterMinus ? 2 : 3);
        static const char* names[] = {"ABS", "SQRT", "LN", "EXP", "ROUND", "TRUNC", "SGN"};
        if (kind == 1) {
            const std::string name = names[Pick(7)];
            // Logarithms and roots mostly get an argument inside their domain.
            const bool positive = (name == "LN" || name == "SQRT") && Pick(4) != 0;
            // ABS(...)+1 is at least 1, which suits both functions. One time in four the argument
            // is left as it comes, so that domain errors occur too.
            return name + (positive ? "(ABS(" + Sum(depth - 1) + ")+1)" : "(" + Sum(depth - 1) + ")");
        }
        if (kind == 2) {
            return "(" + Sum(depth - 1) + ")";
        }
        const int whole = Pick(19) + 1;
        return Pick(3) == 0 ? std::to_string(whole) + "." + std::to_string(Pick(100)) : std::to_string(whole);
    }

    std::mt19937 m_random;
};

TEST(Expression, AgreesWithARecursiveDescentReadingOnRandomExpressions) {
    Generator generator(20240713);
    int valid = 0;
    for (int i = 0; i < 10000; ++i) {
        const std::string text = generator.Sum(2);
        double expected = 0;
        const bool ok = Reference(text).Evaluate(expected);
        CExpression expression(text);
        expression.Evaluate();
        // Both readings must agree on failure before values are compared.
        ASSERT_EQ(expression.HasError(), !ok) << text << " : " << expression.GetErrorText();
        if (ok) {
            ASSERT_EQ(expression.GetValue(), expected) << text;
            ++valid;
        } else {
            // A syntax error here would mean that the parser refuses a text which the grammar
            // allows.
            ASSERT_EQ(expression.GetErrorCode(), CExpression::kMathError) << text;
        }
    }
    // Guards the test itself: if most texts ended in errors, few values would be compared.
    EXPECT_GT(valid, 5000);
}

} // namespace
