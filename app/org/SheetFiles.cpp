#include "app/org/SheetFiles.h"

#include "platform/ui/FileDialog.h"

#include <QDir>
#include <QFileDialog>

namespace sheetfiles {
namespace {

Chooser& Override() {
    static Chooser chooser;
    return chooser;
}

const QString kFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");

} // namespace

void SetChooser(Chooser chooser) {
    Override() = std::move(chooser);
}

std::string ChooseWorkbookToOpen(QWidget* parent) {
    if (Override()) {
        return Override()(parent, false);
    }
    const QString path =
        QFileDialog::getOpenFileName(parent, QStringLiteral("打开"), ui::FileDialogStartFolder(), kFilter);
    ui::RememberFileDialogFolder(path);
    return path.toStdString();
}

std::string ChooseWorkbookToSave(QWidget* parent) {
    if (Override()) {
        return Override()(parent, true);
    }
    QString path = QFileDialog::getSaveFileName(
        parent, QStringLiteral("保存未导入的行"),
        QDir(ui::FileDialogStartFolder()).filePath(QStringLiteral("未导入的行.xlsx")), kFilter);
    ui::RememberFileDialogFolder(path);
    if (!path.isEmpty() && !path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".xlsx");
    }
    return path.toStdString();
}

} // namespace sheetfiles
