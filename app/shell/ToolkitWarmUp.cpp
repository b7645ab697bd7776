#include "app/shell/ToolkitWarmUp.h"

#include "app/controls/CAppFonts.h"
#include "forms/model/PagePictures.h"
#include "forms/model/PictureBuffers.h"
#include "forms/text/DrawTaggedText.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/ResourceModule.h"

#include <QApplication>

#include <QBuffer>
#include <QByteArray>
#include <QDBusConnection>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPainter>
#include <QTimer>

#include <chrono>
#include <utility>

namespace shell {

namespace {

// Digits, Latin letters and the Chinese the windows show most, so that each font's faces for all three are
// found and opened.
constexpr const char* kSampleText = "0123456789 ABCabc 档案管理系统，人员单位：预警（）";
// A line of a list or a header as the windows tag it: its bold and sized parts are fonts of their own.
constexpr const char* kTaggedSample = "姓名:<font color='#0000ff' bold='1' size='14'>档案</font> 共有 "
                                      "<font color='#ff0000' bold='1'>12</font> 份，2024-03-01 扫描件";
// How often the window thread looks whether the thread has made its fonts.
constexpr std::chrono::milliseconds kFontsMadeLook{20};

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

// As a window draws: on an opaque surface, as its backing store is, the plain text and a tagged line.
void DrawAsWindowsDo(const gdi::Font& font) {
    QImage canvas(256, 64, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setFont(font.QtFont());
        painter.drawText(0, 32, QString::fromUtf8(kSampleText));
    }
    gdi::Dc dc(&canvas);
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.SelectObject(font);
    forms::DrawTaggedText(dc, 0, 0, canvas.width(), canvas.height(), kTaggedSample, 0, 0);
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

// What the main window's first showing would otherwise make on the window thread: the icon loader with the icon
// engines' plugin table (read when the menu bar asks the style for its icons) and the connection to the session
// bus (the accessibility bridge connects when the event loop begins, and waits for the bus meanwhile). Both are the
// process's, shared by its threads.
void MakeIconLoaderAndSessionBus() {
    static_cast<void>(QIcon::themeName());
    static_cast<void>(QDBusConnection::sessionBus().isConnected());
}

} // namespace

ToolkitWarmUp::ToolkitWarmUp(std::function<std::vector<QFont>()> fonts)
    : m_thread([this, fonts = std::move(fonts), artwork = gdi::ResourceModule::Current()] {
          // The fonts first: the start waits for them before its first window.
          DrawWithFonts(fonts());
          {
              const std::lock_guard<std::mutex> lock(m_mutex);
              m_fontsMade = true;
          }
          MakeIconLoaderAndSessionBus();
          ReadFileTypes();
          OpenPictureReaders();
          // The windows' artwork, decoded where its memory is made: the first paints of the login and the main
          // window find it ready.
          if (artwork != nullptr) {
              for (const int id : artwork->Ids()) {
                  static_cast<void>(artwork->LoadBitmap(id));
              }
          }
          // The memory of the first page picture decoded: faulted in here, not on the way to a record's first paint.
          forms::PictureBuffers::MakeReady(forms::kPagePictureWidth, forms::kPagePictureHeight);
      }) {}

ToolkitWarmUp::~ToolkitWarmUp() {
    Wait();
}

void ToolkitWarmUp::DrawOnWindowThread(std::vector<gdi::Font> fonts, std::function<void()> done) {
    m_windowThreadFonts = std::move(fonts);
    m_drawnOnWindowThread = 0;
    m_windowThreadDone = std::move(done);
    m_windowThreadTurns = std::make_unique<QObject>();
    QTimer::singleShot(0, m_windowThreadTurns.get(), [this] { DrawNextOnWindowThread(); });
}

void ToolkitWarmUp::DrawNextOnWindowThread() {
    bool made = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        made = m_fontsMade;
    }
    if (!made) {
        QTimer::singleShot(kFontsMadeLook, m_windowThreadTurns.get(), [this] { DrawNextOnWindowThread(); });
        return;
    }
    if (m_drawnOnWindowThread == m_windowThreadFonts.size()) {
        if (m_windowThreadDone) {
            std::exchange(m_windowThreadDone, {})();
        }
        return;
    }
    DrawAsWindowsDo(m_windowThreadFonts[m_drawnOnWindowThread++]);
    QTimer::singleShot(0, m_windowThreadTurns.get(), [this] { DrawNextOnWindowThread(); });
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

std::vector<gdi::Font> ToolkitWarmUp::ProgramDrawnFonts() {
    // With the one a drawing context holds before a font is selected into it.
    std::vector<gdi::Font> fonts{gdi::Font::FromQFont(QApplication::font()), gdi::Font()};
    for (const gdi::Font* font : {&CAppFonts::Small(), &CAppFonts::SmallBold(), &CAppFonts::Dialog(),
                                  &CAppFonts::Large(), &CAppFonts::Title(), &CAppFonts::Subtitle()}) {
        fonts.push_back(*font);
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
