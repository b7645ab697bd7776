// Built into velm_common_db with VariantToString, whose number form the result takes.
#include "common/text/CExpression.h"
#include "common/text/CFuncString.h"

#include "platform/ado/core/Variant.h"

std::string EvaluateExpressionText(std::string_view text) {
    CExpression expression{std::string(text)};
    expression.Evaluate();
    if (expression.HasError()) {
        return {};
    }
    return CFuncString::VariantToString(ado::Variant(expression.GetValue()));
}
