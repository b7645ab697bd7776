// Feeds arbitrary text to the expression evaluator. Whatever the text, the evaluation ends with a
// finite value or an error that has a code, a cause and a place inside the text.
#include "common/text/CExpression.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CExpression expression(text);
    expression.AddVariable(1.5, "A1");
    expression.AddVariable(-2, "ZZ99");
    expression.Evaluate();
    if (expression.HasError()) {
        if (expression.GetValue() != 0 || expression.GetErrorText().empty() ||
            expression.GetErrorPosition() > text.size()) {
            __builtin_trap();
        }
    } else if (!std::isfinite(expression.GetValue()) || !expression.GetErrorText().empty()) {
        __builtin_trap();
    }
    return 0;
}
