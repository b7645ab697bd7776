#include "archive/page/LinkRule.h"

#include "archive/page/ArchiveRows.h"

namespace archive {

bool IsLinkVisible(int column, int submissionState, const LinkContext& context) {
    if (column < kViewColumn || column > kSubmitColumn) {
        return true;
    }
    // A reporting client keeps its hands off what it has submitted for a person of its own unit.
    if (context.reportClient && submissionState == kSubmitted &&
        (context.selectedPid == context.reportUnitId || context.selectedId == context.reportUnitId)) {
        return false;
    }
    if (column == kSubmitColumn) {
        // Imported archives came in from outside: there is nothing to submit or return.
        if (submissionState == kReceivedByImport) {
            return false;
        }
        if (submissionState == kNotSubmitted && !context.reportClient) {
            return false;
        }
    }
    return true;
}

const char* SubmitLinkText(int submissionState) {
    return submissionState == kSubmitted ? "打回" : "提交";
}

} // namespace archive
