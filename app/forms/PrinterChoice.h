#pragma once

#include <functional>
#include <string>

class QPrinter;

// The print dialog of a print run: it sets up the printer and answers false when the user cancels. It
// always offers printing into a PDF file, and opens on it when no printer is installed. The printer
// chosen is remembered for the rest of the program's run. Tests put in a chooser of their own.
using PrinterChooser = std::function<bool(QPrinter& printer)>;

bool ChoosePrinter(QPrinter& printer);
// The PDF file that the printer last chosen prints into; empty when it is a printer.
std::string ChosenPrintFile();
// An empty chooser brings the print dialog back.
void SetPrinterChooser(PrinterChooser chooser);
