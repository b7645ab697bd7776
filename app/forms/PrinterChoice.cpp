#include "app/forms/PrinterChoice.h"

#include "platform/ui/FileDialog.h"

#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QString>
#include <QTimer>

#include <algorithm>

namespace {

PrinterChooser g_chooser;
QString g_lastPrinter;
QString g_printFile;

// The PDF file a print run writes when no printer is installed: named after the document, in the user's
// documents folder, where the clerk looks for it (not the folder a file dialog last saw, a photo's, say).
QString DefaultPdfFile(const QPrinter& printer) {
    QString name = printer.docName().trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty()) {
        name = QStringLiteral("打印");
    }
    return QDir(ui::DocumentsFolder()).filePath(name + QStringLiteral(".pdf"));
}

// The dialog's file name box is narrow: it grows, as far as the screen allows, to show the whole path, and
// shows it from its start, so that the folder can be read.
void ShowWholeFileName(QPrintDialog& dialog) {
    auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (file == nullptr) {
        return;
    }
    const int needed = file->fontMetrics().horizontalAdvance(file->text() + QStringLiteral("MM"));
    const QScreen* screen = dialog.screen();
    const int widest = screen != nullptr ? screen->availableGeometry().width() : dialog.width();
    if (file->width() < needed) {
        dialog.resize(std::min(widest, dialog.width() + needed - file->width()), dialog.height());
    }
    file->setCursorPosition(0);
}

bool RunPrintDialog(QPrinter& printer) {
    // Without a printer the dialog opens on printing into a PDF file, which is always offered.
    if (printer.outputFileName().isEmpty() && QPrinterInfo::availablePrinterNames().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(DefaultPdfFile(printer));
    }
    QPrintDialog dialog(&printer);
    // All pages, no page numbers, no selection; copies through the printer.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintToFile);
    QTimer::singleShot(0, &dialog, [&dialog] { ShowWholeFileName(dialog); });
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

bool ChoosePrinter(QPrinter& printer) {
    if (!g_lastPrinter.isEmpty()) {
        printer.setPrinterName(g_lastPrinter);
    }
    const bool chosen = g_chooser ? g_chooser(printer) : RunPrintDialog(printer);
    if (chosen && printer.outputFormat() == QPrinter::NativeFormat) {
        g_lastPrinter = printer.printerName();
    }
    g_printFile = chosen && printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    return chosen;
}

std::string ChosenPrintFile() {
    return g_printFile.toStdString();
}

void SetPrinterChooser(PrinterChooser chooser) {
    g_chooser = std::move(chooser);
}
