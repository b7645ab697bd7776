#include "platform/ui/MessageBoxPresenter.h"

#include "platform/ui/ControlId.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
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
