/*
 * Checks the fields in the order given and stops at the first one refused, so the clerk gets one
 * warning at a time.
 */
#include "app/dialogs/StorableInput.h"

#include "common/text/StorableText.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/core/MessageBox.h"

bool CheckStorableInput(ui::Dialog& dialog, std::initializer_list<StorableField> fields) {
    for (const StorableField& field : fields) {
        if (const std::optional<std::string> message =
                storable::CheckField(field.name, dialog.GetDlgItemText(field.id))) {
            ui::MessageBox(*message, "提示", ui::MB_OK | ui::MB_ICONWARNING);
            // A control that cannot be found costs only the focus; the input is refused all the
            // same.
            if (QWidget* control = dialog.GetDlgItem(field.id)) {
                control->setFocus();
            }
            return false;
        }
    }
    return true;
}
