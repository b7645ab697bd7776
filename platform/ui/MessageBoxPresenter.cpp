#include "platform/ui/MessageBoxPresenter.h"

#include "platform/ui/ControlId.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <vector>

namespace ui {
namespace {

struct ButtonSpec {
    int id;
    const char* text;
    QMessageBox::ButtonRole role;
};

std::vector<ButtonSpec> ButtonsOf(unsigned type) {
    switch (type) {
    case MB_OKCANCEL:
        return {{IDOK, "确定", QMessageBox::AcceptRole}, {IDCANCEL, "取消", QMessageBox::RejectRole}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "中止(&A)", QMessageBox::RejectRole},
                {IDRETRY, "重试(&R)", QMessageBox::AcceptRole},
                {IDIGNORE, "忽略(&I)", QMessageBox::AcceptRole}};
    case MB_YESNOCANCEL:
        return {{IDYES, "是(&Y)", QMessageBox::YesRole},
                {IDNO, "否(&N)", QMessageBox::NoRole},
                {IDCANCEL, "取消", QMessageBox::RejectRole}};
    case MB_YESNO:
        return {{IDYES, "是(&Y)", QMessageBox::YesRole}, {IDNO, "否(&N)", QMessageBox::NoRole}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "重试(&R)", QMessageBox::AcceptRole}, {IDCANCEL, "取消", QMessageBox::RejectRole}};
    default:
        return {{IDOK, "确定", QMessageBox::AcceptRole}};
    }
}

QMessageBox::Icon IconOf(unsigned icon) {
    switch (icon) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The widest a line of a message may be before it is wrapped.
constexpr int kWidestLine = 640;

// Chinese text wraps between any two characters: a sentence a little wider than the box would leave its
// last character or two on a line of their own ("是否继" / "续？"). The box is made wide enough for its
// widest line, up to kWidestLine; a longer line is wrapped into lines of even width.
void FitTextWidth(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr) {
        return;
    }
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (QString line : box.text().split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const int lines = std::max(1, (widest + kWidestLine - 1) / kWidestLine);
    // A character's width to spare, so that rounding never pushes the last one over.
    const int width = (widest + lines - 1) / lines + metrics.horizontalAdvance(QChar(0x4E2D));
    label->setMinimumWidth(std::min(width, kWidestLine + metrics.horizontalAdvance(QChar(0x4E2D))));
}

} // namespace

int PresentMessageBox(const ShownMessage& message) {
    QCoreApplication* app = QCoreApplication::instance();
    if (qobject_cast<QApplication*>(app) == nullptr) {
        return message.DefaultButton();
    }
    // Work on a worker thread shows its messages through the UI thread, which waits in its event loop for
    // the work meanwhile.
    if (QThread::currentThread() != app->thread()) {
        int answer = message.DefaultButton();
        QMetaObject::invokeMethod(
            app, [&answer, &message] { answer = PresentMessageBox(message); }, Qt::BlockingQueuedConnection);
        return answer;
    }
    QMessageBox box(IconOf(message.Icon()), QString::fromStdString(message.title), QString::fromStdString(message.text),
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    FitTextWidth(box);
    const int defaultId = message.DefaultButton();
    QAbstractButton* escape = nullptr;
    for (const ButtonSpec& choice : ButtonsOf(message.Buttons())) {
        QPushButton* button = box.addButton(QString::fromUtf8(choice.text), choice.role);
        SetControlId(button, choice.id);
        if (choice.id == defaultId) {
            box.setDefaultButton(button);
        }
        // Escape answers Cancel where there is one, OK on a box that has only OK.
        if (choice.id == IDCANCEL || (message.Buttons() == MB_OK && choice.id == IDOK)) {
            escape = button;
        }
    }
    box.setEscapeButton(escape);
    box.exec();
    const int id = ControlId(box.clickedButton());
    return id != 0 ? id : (escape ? ControlId(escape) : defaultId);
}

void InstallMessageBoxPresenter() {
    SetPresenter(&PresentMessageBox);
}

} // namespace ui
