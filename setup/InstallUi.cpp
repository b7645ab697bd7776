/*
 * Puts setup's questions and messages into message boxes or, in the unattended variant, onto
 * standard error, where a Confirm is logged with its answer and returns true at once.
 */
#include "setup/InstallUi.h"

#include "platform/ui/core/MessageBox.h"

#include <cstdio>

namespace setup {

bool InstallUi::Confirm(const std::string& text, const std::string& title) {
    // Any answer other than IDYES counts as a refusal.
    return ui::MessageBox(text, title, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) == ui::IDYES;
}

void InstallUi::Inform(const std::string& text, const std::string& title, unsigned icon) {
    ui::MessageBox(text, title, icon);
}

bool UnattendedInstallUi::Confirm(const std::string& text, const std::string& title) {
    std::fprintf(stderr, "[%s] %s -> 是\n", title.c_str(), text.c_str());
    return true;
}

void UnattendedInstallUi::Inform(const std::string& text, const std::string& title, unsigned /*icon*/) {
    std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
}

} // namespace setup
