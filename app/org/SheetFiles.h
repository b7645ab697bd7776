#pragma once

#include <functional>
#include <string>

class QWidget;

// The file dialogs of the import sheet: a workbook to open, a place to save the refused rows. Tests put
// their own chooser in place of the dialogs.
namespace sheetfiles {

// Answers the chosen path, "" when the user cancels.
using Chooser = std::function<std::string(QWidget* parent, bool save)>;
void SetChooser(Chooser chooser);

std::string ChooseWorkbookToOpen(QWidget* parent);
// The kinds the open dialog offers: the workbooks and .csv files the import reads, and the kinds it names with
// what to do (.xls, .et, .ods).
std::string OpenFilter();
std::string ChooseWorkbookToSave(QWidget* parent);

} // namespace sheetfiles
