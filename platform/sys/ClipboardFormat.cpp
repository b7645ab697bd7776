#include "platform/sys/ClipboardFormat.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace sys {
namespace {

QClipboard* DesktopClipboard() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    return QGuiApplication::clipboard();
}

QString TypeName(std::string_view format) {
    return QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size()));
}

} // namespace

bool SetClipboardFormatData(std::string_view format, const std::vector<std::uint8_t>& bytes) {
    QClipboard* clipboard = DesktopClipboard();
    if (clipboard == nullptr || format.empty()) {
        return false;
    }
    auto* data = new QMimeData;
    data->setData(TypeName(format),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    clipboard->setMimeData(data);
    return true;
}

bool ClipboardHasFormat(std::string_view format) {
    QClipboard* clipboard = DesktopClipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    return data != nullptr && !format.empty() && data->hasFormat(TypeName(format));
}

std::optional<std::vector<std::uint8_t>> ClipboardFormatData(std::string_view format) {
    if (!ClipboardHasFormat(format)) {
        return std::nullopt;
    }
    const QByteArray bytes = DesktopClipboard()->mimeData()->data(TypeName(format));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace sys
