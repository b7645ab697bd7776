/*
 * Gives Qt widgets numeric ids and one way to read and set their text, whatever their class. The
 * id is kept on the widget itself as a dynamic property, so there is no table to keep in step when
 * widgets are destroyed. FindControl searches by reading that property back through ControlId.
 */
#include "platform/ui/ControlId.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace ui {
namespace {
constexpr const char* kIdProperty = "velmControlId";

QString ToQ(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

void SetControlId(QWidget* control, int id) {
    if (control != nullptr) {
        control->setProperty(kIdProperty, id);
    }
}

// 0 stands for "no id": it is the answer for a null control and for one that was never given an
// id.
int ControlId(const QWidget* control) {
    if (control == nullptr) {
        return 0;
    }
    const QVariant v = control->property(kIdProperty);
    return v.isValid() ? v.toInt() : 0;
}

// Searches children at every depth but not the window itself. An id of 0 is refused at once, since
// it would match the first child without an id. Where two children share an id, the first one
// found is returned.
QWidget* FindControl(const QWidget* window, int id) {
    if (window == nullptr || id == 0) {
        return nullptr;
    }
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (ControlId(child) == id) {
            return child;
        }
    }
    return nullptr;
}

std::string GetWindowText(const QWidget* control) {
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(control)) {
        text = b->text();
    } else if (auto* l = qobject_cast<const QLabel*>(control)) {
        text = l->text();
    } else if (auto* e = qobject_cast<const QLineEdit*>(control)) {
        text = e->text();
    } else if (auto* p = qobject_cast<const QPlainTextEdit*>(control)) {
        text = p->toPlainText();
    } else if (auto* t = qobject_cast<const QTextEdit*>(control)) {
        text = t->toPlainText();
    } else if (auto* c = qobject_cast<const QComboBox*>(control)) {
        text = c->currentText();
    } else if (auto* g = qobject_cast<const QGroupBox*>(control)) {
        text = g->title();
    } else if (control != nullptr) {
        // Comes last because every widget has a window title. A null control fails each cast and
        // gives an empty text.
        text = control->windowTitle();
    }
    return text.toStdString();
}

void SetWindowText(QWidget* control, std::string_view value) {
    const QString text = ToQ(value);
    if (auto* b = qobject_cast<QAbstractButton*>(control)) {
        b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(control)) {
        l->setText(text);
    } else if (auto* e = qobject_cast<QLineEdit*>(control)) {
        e->setText(text);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(control)) {
        p->setPlainText(text);
    } else if (auto* t = qobject_cast<QTextEdit*>(control)) {
        t->setPlainText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
        if (c->isEditable()) {
            c->setEditText(text);
        } else {
            // A fixed list can only show its own entries: findText gives -1 for a text it does not
            // hold, and that clears the selection.
            c->setCurrentIndex(c->findText(text));
        }
    } else if (auto* g = qobject_cast<QGroupBox*>(control)) {
        g->setTitle(text);
    } else if (control != nullptr) {
        control->setWindowTitle(text);
    }
}

} // namespace ui
