#include "app/shell/ToolkitWarmUp.h"

#include "app/controls/CAppFonts.h"

#include <QApplication>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPainter>

namespace shell {

namespace {

// Digits, Latin letters and the Chinese the windows show most, so that each font's faces for all three are
// found and opened.
constexpr const char* kSampleText = "0123456789 ABCabc 档案管理系统，人员单位：预警（）";

void ReadFileType(const QMimeType& type) {
    // Each of these reads what the file dialog asks of a file's type: its description and its icons.
    static_cast<void>(type.comment());
    static_cast<void>(type.iconName());
    static_cast<void>(type.genericIconName());
}

void ReadFileTypes() {
    const QMimeDatabase database;
    for (const QString& name : ToolkitWarmUp::FileNameSamples()) {
        for (const QMimeType& type : database.mimeTypesForFileName(name)) {
            ReadFileType(type);
        }
    }
    for (const QString& name : ToolkitWarmUp::FileTypeNames()) {
        ReadFileType(database.mimeTypeForName(name));
    }
}

void DrawWithFonts(const std::vector<QFont>& fonts) {
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    const QString text = QString::fromUtf8(kSampleText);
    for (const QFont& font : fonts) {
        painter.setFont(font);
        painter.drawText(0, 32, text);
    }
}

// The picture readers are the toolkit's plugins, opened and linked when the first picture is read: the artwork
// of the first window shown.
void OpenPictureReaders() {
    QImage sample(1, 1, QImage::Format_RGB32);
    sample.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    sample.save(&buffer, "PNG");
    QImage read;
    static_cast<void>(read.loadFromData(bytes, "PNG"));
}

} // namespace

ToolkitWarmUp::ToolkitWarmUp(std::function<std::vector<QFont>()> fonts)
    : m_thread([fonts = std::move(fonts)] {
          // The fonts first: the start waits for them before its first window.
          DrawWithFonts(fonts());
          ReadFileTypes();
          OpenPictureReaders();
      }) {}

ToolkitWarmUp::~ToolkitWarmUp() {
    Wait();
}

void ToolkitWarmUp::Wait() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::vector<QFont> ToolkitWarmUp::ProgramFonts() {
    std::vector<QFont> fonts{QApplication::font()};
    for (const gdi::Font* font : {&CAppFonts::Small(), &CAppFonts::SmallBold(), &CAppFonts::Dialog(),
                                  &CAppFonts::Large(), &CAppFonts::Title(), &CAppFonts::Subtitle()}) {
        fonts.push_back(font->QtFont());
    }
    return fonts;
}

std::vector<QString> ToolkitWarmUp::FileNameSamples() {
    std::vector<QString> names;
    for (const char* suffix :
         {"bak", "vrx",  "vdq", "tmp", "mdb", "db",  "ini", "txt", "doc",  "docx", "xls", "xlsx", "pdf",
          "jpg", "jpeg", "jpe", "png", "bmp", "dib", "gif", "tif", "tiff", "tga",  "pcx", "ico",  "zip"}) {
        names.push_back(QStringLiteral("x.") + QString::fromLatin1(suffix));
    }
    return names;
}

std::vector<QString> ToolkitWarmUp::FileTypeNames() {
    return {QStringLiteral("inode/directory"), QStringLiteral("application/octet-stream"),
            QStringLiteral("application/x-zerosize"), QStringLiteral("text/plain")};
}

} // namespace shell
