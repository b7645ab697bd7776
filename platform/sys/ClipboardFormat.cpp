#include "platform/sys/ClipboardFormat.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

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

// The data this program put on the clipboard under its named formats. The commands' states ask on every update
// whether the clipboard holds such data; asking the clipboard itself would, on X, ask the server and the program
// that owns the clipboard for its formats: round trips that last seconds on a busy machine. The named formats
// are this program's own, so the answer comes from what it put there, kept until the clipboard changes hands.
class OwnData : public QObject {
public:
    explicit OwnData(QClipboard* clipboard) : QObject(clipboard), m_clipboard(clipboard) {
        connect(clipboard, &QClipboard::dataChanged, this, [this] {
            if (!m_putting && !m_clipboard->ownsClipboard()) {
                m_data.clear();
            }
        });
    }

    static OwnData& Of(QClipboard* clipboard) {
        static QPointer<OwnData> own;
        if (own.isNull() || own->m_clipboard != clipboard) {
            own = new OwnData(clipboard);
        }
        return *own;
    }

    void Put(QMimeData* data) {
        m_putting = true;
        m_clipboard->setMimeData(data);
        m_putting = false;
        m_data = data;
    }
    bool Has(const QString& format) const { return !m_data.isNull() && m_data->hasFormat(format); }

private:
    QClipboard* m_clipboard;
    QPointer<QMimeData> m_data;
    bool m_putting = false;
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
    OwnData::Of(clipboard).Put(data);
    return true;
}

bool ClipboardHasFormat(std::string_view format) {
    QClipboard* clipboard = DesktopClipboard();
    return clipboard != nullptr && !format.empty() && OwnData::Of(clipboard).Has(TypeName(format));
}

std::optional<std::vector<std::uint8_t>> ClipboardFormatData(std::string_view format) {
    if (!ClipboardHasFormat(format)) {
        return std::nullopt;
    }
    const QByteArray bytes = DesktopClipboard()->mimeData()->data(TypeName(format));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace sys
