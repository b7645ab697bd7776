/*
 * Puts text on the desktop's clipboard through Qt, or hands it to a replacement writer when one is
 * set. Reading always asks the desktop, even while a writer is set.
 */
#include "platform/sys/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace sys {
namespace {

ClipboardWriter& Writer() {
    static ClipboardWriter writer;
    return writer;
}

} // namespace

void SetClipboardWriter(ClipboardWriter writer) {
    Writer() = std::move(writer);
}

bool SetClipboardText(std::string_view text) {
    if (Writer()) {
        return Writer()(text);
    }
    // The cast gives null both without an application object and with one that has no GUI.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return false;
    }
    clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return true;
}

std::string ClipboardText() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return {};
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard != nullptr ? clipboard->text().toStdString() : std::string();
}

} // namespace sys
