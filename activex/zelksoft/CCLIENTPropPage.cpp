#include "activex/zelksoft/CCLIENTPropPage.h"

#include "activex/zelksoft/ModuleState.h"
#include "platform/ui/DialogTemplate.h"

#include <mutex>

namespace {

void RegisterPageTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::DialogTemplate page = ui::DialogTemplate::Make(
            CCLIENTPropPage::kTemplateId, 250, 62, ui::kChild,
            {{ui::ControlKind::Static, 0,
              "TODO: Place controls to manipulate properties of CLIENT Control on this dialog.", 7, 20, 236, 20,
              ui::kCentre}});
        page.faceName = "MS Sans Serif";
        page.pointSize = 8;
        ui::DialogTemplates::Add(std::move(page));
    });
}

} // namespace

CCLIENTPropPage::CCLIENTPropPage(QWidget* parent) : ui::Dialog(kTemplateId, parent) {
    zelksoft::ObjectCreated();
    RegisterPageTemplate();
    Create(parent);
    setWindowTitle(QString::fromUtf8(Caption()));
}

CCLIENTPropPage::~CCLIENTPropPage() {
    zelksoft::ObjectDestroyed();
}
