#include "app/forms/PrinterChoice.h"

#include "platform/ui/FileDialog.h"

#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

namespace {

PrinterChooser g_chooser;
QString g_lastPrinter;

// The PDF file a print run writes when no printer is installed: named after the document, in the folder
// where the file dialogs open.
QString DefaultPdfFile(const QPrinter& printer) {
    QString name = printer.docName().trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty()) {
        name = QStringLiteral("打印");
    }
    return QDir(ui::FileDialogStartFolder()).filePath(name + QStringLiteral(".pdf"));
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
    return chosen;
}

void SetPrinterChooser(PrinterChooser chooser) {
    g_chooser = std::move(chooser);
}
