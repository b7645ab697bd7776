#include "platform/sys/ClipboardFormat.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QStringList>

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

// The formats the clipboard offers. On X they are asked of the program that owns the clipboard, a round trip
// that lasts as long as that program takes to answer (a second when it is busy), and the commands' states ask
// on every update: they are asked once after each change of the clipboard and kept until the next.
class OfferedFormats : public QObject {
public:
    explicit OfferedFormats(QClipboard* clipboard) : QObject(clipboard), m_clipboard(clipboard) {
        connect(clipboard, &QClipboard::dataChanged, this, [this] { m_known = false; });
    }

    static OfferedFormats& Of(QClipboard* clipboard) {
        static QPointer<OfferedFormats> formats;
        if (formats.isNull() || formats->m_clipboard != clipboard) {
            formats = new OfferedFormats(clipboard);
        }
        return *formats;
    }

    bool Has(const QString& format) {
        if (!m_known) {
            const QMimeData* data = m_clipboard->mimeData();
            m_formats = data != nullptr ? data->formats() : QStringList();
            m_known = true;
        }
        return m_formats.contains(format);
    }
    void Forget() { m_known = false; }

private:
    QClipboard* m_clipboard;
    QStringList m_formats;
    bool m_known = false;
};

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
    OfferedFormats::Of(clipboard).Forget();
    return true;
}

bool ClipboardHasFormat(std::string_view format) {
    QClipboard* clipboard = DesktopClipboard();
    return clipboard != nullptr && !format.empty() && OfferedFormats::Of(clipboard).Has(TypeName(format));
}

std::optional<std::vector<std::uint8_t>> ClipboardFormatData(std::string_view format) {
    if (!ClipboardHasFormat(format)) {
        return std::nullopt;
    }
    const QByteArray bytes = DesktopClipboard()->mimeData()->data(TypeName(format));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace sys
