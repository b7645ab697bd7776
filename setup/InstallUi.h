#pragma once

#include <string>

// What the installation steps ask of their window: questions, messages, the progress strip and the
// wait cursor. The wizard shows them; a run without a user answers every question Yes and writes the
// messages to standard error.
namespace setup {

class InstallUi {
public:
    virtual ~InstallUi() = default;
    // A Yes/No question with No as the default button; true for Yes.
    virtual bool Confirm(const std::string& text, const std::string& title);
    // A message with its icon (ui::MB_ICONERROR, ...).
    virtual void Inform(const std::string& text, const std::string& title, unsigned icon);
    virtual void SetProgressTotal(int /*total*/) {}
    virtual void StepProgress() {}
    virtual void SetBusy(bool /*busy*/) {}
};

class UnattendedInstallUi : public InstallUi {
public:
    bool Confirm(const std::string& text, const std::string& title) override;
    void Inform(const std::string& text, const std::string& title, unsigned icon) override;
};

} // namespace setup
