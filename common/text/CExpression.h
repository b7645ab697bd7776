#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Evaluates an arithmetic expression given as text to a double: numbers ("1.5", ".5", "1.5E+2"),
// the operators + - * / ^ and MOD, parentheses, the functions ABS ATAN COS EXP LN ROUND SIN SQRT SQR
// TRUNC NOT BOOL LOG LOG2 SGN, and cell references (one or two letters and a number, "A1", "AB12")
// whose values come from the variable table. Names are matched without regard to case.
//
// "^" binds tighter than * and / and is right-associative; a unary minus applies to a number or a
// function call and binds tighter than "^"; MOD takes a factor on each side and may start a term
// (7 MOD 4 * 2 is (7 MOD 4) * 2) but cannot follow * or / inside one. A failed evaluation tells why
// (GetErrorCode, GetErrorText) and where (GetErrorPosition, a character index into the text).
class CExpression {
public:
    // Error codes. A math error (kMathError with HasError) stops where scanning stopped, a full stack
    // too; the others point at the start of the offending token.
    static constexpr int kNoError = 0;
    static constexpr int kMathError = 0;
    static constexpr int kStackFull = 1;
    static constexpr int kOperandExpected = 3;
    static constexpr int kOperatorExpected = 4;
    static constexpr int kOpenParenExpected = 5;
    static constexpr int kCloseParenExpected = 6;

    // Parse-stack entries beside the start entry; about 99 nested parentheses.
    static constexpr std::size_t kStackEntries = 100;
    static constexpr std::size_t kMaxVariableName = 29;

    // Token kinds, numbered as the parse table uses them.
    enum TokenKind {
        kPlus = 0,
        kMinus = 1,
        kTimes = 2,
        kDivide = 3,
        kPower = 4,
        kOpen = 5,
        kClose = 6,
        kNumber = 7,
        kFunction = 8,
        kEnd = 9,
        kOther = 10,
        kBang = 11,
        kMod = 12,
    };

    explicit CExpression(std::string text);

    // Parses and evaluates the whole text and sets the results.
    void Evaluate();
    // Reads the token at the scan position (used by Evaluate).
    void NextToken();

    // Named values for cell references; names are kept upper-cased, at most 29 characters. A name
    // added again takes the new value.
    bool AddVariable(double value, std::string_view name);
    bool LookupVariable(std::string_view name, double& value) const;

    bool HasError() const { return m_bError; }
    // The value of a successful evaluation, 0 after a failure.
    double GetValue() const { return m_dValue; }
    int GetErrorCode() const { return m_nErrorCode; }
    // Characters (not bytes) of the text before the place of the error.
    std::size_t GetErrorPosition() const;
    // Why the evaluation failed, in words for the user; empty without an error.
    std::string GetErrorText() const;

    // The current token, for the parser and for tests of the scanner.
    TokenKind GetTokenKind() const { return m_tokenKind; }
    double GetTokenValue() const { return m_tokenValue; }
    const std::string& GetTokenText() const { return m_tokenText; }
    std::size_t GetTokenStart() const { return m_tokenStart; }
    std::size_t GetScanPosition() const { return m_scanPos; }

private:
    struct StackEntry {
        int state;
        double value;
        std::string text;
    };

    void Reset();
    bool Step();
    bool ActOnOperand();
    bool Shift(int state, double value = 0, std::string text = {});
    bool Reduce(int rule);
    bool PushResult(int resultClass, double value);
    bool Fail(int code);
    bool MathError(std::string cause);
    double ApplyFunction(const std::string& name, double x, bool& ok);

    void ReadNumber();
    void ReadIdentifier();

    std::string m_strText;
    std::string m_strUpper;

    TokenKind m_tokenKind = kEnd;
    double m_tokenValue = 0;
    std::string m_tokenText;
    bool m_tokenResolved = true; // false for a cell reference that the variable table does not hold

    std::vector<StackEntry> m_stack;
    bool m_bGroupNeedsOpen = false;

    int m_nErrorCode = kNoError;
    std::string m_strMathCause;
    std::size_t m_tokenStart = 0;
    std::size_t m_scanPos = 0;
    std::size_t m_errorPos = 0;
    std::vector<std::pair<std::string, double>> m_variables;

    bool m_bError = false;
    double m_dValue = 0;
};

// The value of the expression as text, in the form database values take (VariantToString); the empty
// text when the expression is wrong. Defined with the database access (velm_common_db), beside
// VariantToString.
std::string EvaluateExpressionText(std::string_view text);
