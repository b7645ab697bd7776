/*
 * Asks for the import sheet's file paths, through Qt's file dialogs or, when one is set, through a
 * chooser that replaces both of them.
 */
#include "app/org/SheetFiles.h"

#include "platform/ui/FileDialog.h"

#include <QDir>
#include <QFileDialog>

namespace sheetfiles {
namespace {

// One chooser for the whole process, empty at first; setting an empty one brings the dialogs back.
Chooser& Override() {
    static Chooser chooser;
    return chooser;
}

// What the import reads, and the kinds it names with what to do when one is chosen; the refused rows are saved
// as a workbook.
const QString kOpenFilter = QStringLiteral("表格文件 (*.xlsx *.xlsm *.csv *.xls *.et *.ods);;"
                                           "Excel 工作簿 (*.xlsx *.xlsm);;CSV 文件 (*.csv);;所有文件 (*)");
const QString kSaveFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");

} // namespace

std::string OpenFilter() {
    return kOpenFilter.toStdString();
}

void SetChooser(Chooser chooser) {
    Override() = std::move(chooser);
}

std::string ChooseWorkbookToOpen(QWidget* parent) {
    if (Override()) {
        return Override()(parent, false);
    }
    const QString path =
        QFileDialog::getOpenFileName(parent, QStringLiteral("打开"), ui::FileDialogStartFolder(), kOpenFilter);
    ui::RememberFileDialogFolder(path);
    return path.toStdString();
}

std::string ChooseWorkbookToSave(QWidget* parent) {
    // The chooser's answer is returned as it is: no folder is remembered and no ending added.
    if (Override()) {
        return Override()(parent, true);
    }
    QString path = QFileDialog::getSaveFileName(
        parent, QStringLiteral("保存未导入的行"),
        QDir(ui::FileDialogStartFolder()).filePath(QStringLiteral("未导入的行.xlsx")), kSaveFilter);
    ui::RememberFileDialogFolder(path);
    // A cancelled dialog must stay "", or it would become a file named ".xlsx". "rows" becomes
    // "rows.xlsx", while "rows.XLSX" is kept.
    if (!path.isEmpty() && !path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".xlsx");
    }
    return path.toStdString();
}

} // namespace sheetfiles
