#include "app/forms/PrinterChoice.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QString>

namespace {

PrinterChooser g_chooser;
QString g_lastPrinter;

bool RunPrintDialog(QPrinter& printer) {
    QPrintDialog dialog(&printer);
    // All pages, no page numbers, no selection, no printing to a file; copies through the printer.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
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
