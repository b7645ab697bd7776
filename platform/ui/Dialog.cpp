/*
 * Builds a live Qt dialog from a registered template and maps Qt events onto overridable handlers.
 * DoModal and Create both pass through CreateFromTemplate, which makes the controls once, and then
 * call OnInitDialog; DoModal goes on to run the event loop until EndDialog stores the result, and
 * finishes with RunDestroy. Button clicks, posted commands, Escape and Qt's own accept and reject
 * meet in OnCommand, which asks m_handlers before the built-in OK and cancel. Keys come in through
 * an application-wide event filter that is installed on show and removed on hide.
 */
#include "platform/ui/Dialog.h"

#include "platform/gdi/Font.h"
#include "platform/sys/StallWatch.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/core/WorkRunner.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <cmath>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace ui {
namespace {

// How often a test script that waits for long work to end looks again.
constexpr int kSeamRetryMs = 5;

// typeid on a reference to a polymorphic object gives the derived dialog's type, not Dialog. The
// demangler allocates its result with malloc, hence the free; if it fails, the mangled name is
// used.
std::string ClassName(const Dialog& dialog) {
    const char* mangled = typeid(dialog).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
    std::free(demangled);
    return name;
}

// The size is passed along because a string_view need not end in a null character.
QString ToQ(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Point size to the pixel height of a font at the screen's 96 dots per inch.
int PointsToPixels(int points) {
    // 9 points give 9 * 96 / 72 = 12 pixels.
    return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

bool IsEnter(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

} // namespace

// The timers call back through a lambda so that a derived class's OnTimer override is reached.
Dialog::Dialog(int templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId), m_timers(this, [this](int id) { OnTimer(id); }) {}

Dialog::~Dialog() {
    // A dialog deleted while visible is hidden by QDialog's destructor, when this class's
    // hideEvent no longer runs, so the filter is taken off here too.
    qApp->removeEventFilter(this);
}

bool Dialog::CreateFromTemplate(QWidget* parent) {
    // A second DoModal or Create reuses the controls with the contents they were left with, and
    // its parent argument has no effect.
    if (m_created) {
        return true;
    }
    const DialogTemplate* tpl = DialogTemplates::Find(m_templateId);
    if (tpl == nullptr) {
        return false;
    }
    if (parent != nullptr && parent != parentWidget()) {
        setParent(parent, windowFlags());
    }
    const gdi::Font font(tpl->faceName, -PointsToPixels(tpl->pointSize));
    setFont(font.QtFont());
    // The units come from the same font the controls inherit, and must be set before any size or
    // position below is converted.
    m_units = DialogUnits(font.QtFont());

    Qt::WindowFlags flags = Qt::Dialog;
    // kChild wins over the frame styles, and a dialog with none of the three styles tested here
    // gets the title bar.
    if (tpl->style & kChild) {
        flags = Qt::Widget;
    } else if (tpl->style & (kPopup | kThinBorder)) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    }
    setWindowFlags(flags);
    if (tpl->style & kThinBorder) {
        setStyleSheet(QStringLiteral("ui--Dialog, QDialog { border: 1px solid #646464; }"));
    }
    setWindowTitle(ToQ(tpl->caption));
    resize(m_units.ToPixelsX(tpl->cx), m_units.ToPixelsY(tpl->cy));
    if (tpl->style & kDisabledDialog) {
        // Takes no input, yet its texts keep their normal look.
        setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // Has to be cleared before the controls are made, because CreateControl reads it to shut
        // each of them off from input.
        m_takesInput = false;
    }
    for (const ControlTemplate& c : tpl->controls) {
        CreateControl(c);
        // With several default buttons the last one counts; with none, m_defId keeps its value,
        // IDOK unless SetDefID changed it.
        if (c.kind == ControlKind::DefButton) {
            m_defId = c.id;
        }
    }
    if (tpl->style & kCentred) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // The available area leaves out task bars and the like. An area of 1920 by 1040 at the
            // origin has its centre at (959, 519), so a 400 by 300 dialog goes to (759, 369).
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    m_created = true;
    m_destroyed = false;
    return true;
}

// Picks the Qt widget for the kind, then applies what all kinds share: place, id, state and
// command. The widget is a child of the dialog, which therefore deletes it.
QWidget* Dialog::CreateControl(const ControlTemplate& c) {
    QWidget* w = nullptr;
    const QString text = ToQ(c.text);
    switch (c.kind) {
    case ControlKind::Static:
    case ControlKind::Picture: {
        auto* label = new QLabel(text, this);
        // kCentre wins when kRight is set as well.
        Qt::Alignment align = (c.style & kCentre)  ? Qt::AlignHCenter
                              : (c.style & kRight) ? Qt::AlignRight
                                                   : Qt::AlignLeft;
        align |= (c.style & kVCentre) ? Qt::AlignVCenter : Qt::AlignTop;
        label->setAlignment(align);
        label->setWordWrap(c.kind == ControlKind::Static && !(c.style & kVCentre));
        if (c.style & kBorder) {
            label->setFrameShape(QFrame::Box);
        }
        w = label;
        break;
    }
    case ControlKind::Edit:
        if (c.style & kMultiLine) {
            auto* edit = new QPlainTextEdit(text, this);
            edit->setReadOnly(c.style & kReadOnly);
            w = edit;
        } else {
            auto* edit = new QLineEdit(text, this);
            edit->setReadOnly(c.style & kReadOnly);
            if (c.style & kPassword) {
                edit->setEchoMode(QLineEdit::Password);
            }
            edit->setFrame(true);
            w = edit;
        }
        break;
    case ControlKind::Button:
    case ControlKind::DefButton: {
        auto* button = new QPushButton(text, this);
        // Qt makes push buttons in a dialog auto-default, which would give it its own idea of what
        // Enter presses; PreTranslateMessage decides that here.
        button->setAutoDefault(false);
        w = button;
        break;
    }
    case ControlKind::CheckBox:
        w = new QCheckBox(text, this);
        break;
    case ControlKind::Radio:
        w = new QRadioButton(text, this);
        break;
    case ControlKind::GroupBox:
        w = new QGroupBox(text, this);
        break;
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(this);
        combo->setEditable(c.style & kEditable);
        w = combo;
        break;
    }
    case ControlKind::ListBox:
        w = new QListWidget(this);
        break;
    case ControlKind::ListView: {
        auto* list = new QTreeWidget(this);
        list->setRootIsDecorated(false);
        list->setHeaderLabels({QString()});
        w = list;
        break;
    }
    case ControlKind::TreeView:
        w = new QTreeWidget(this);
        break;
    case ControlKind::Progress: {
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        w = bar;
        break;
    }
    case ControlKind::Custom:
        w = new QWidget(this);
        w->setWindowTitle(text);
        break;
    }
    // The corners are converted, not the width, so controls that share an edge in units share it
    // in pixels. With a base width of 6, x = 7 and cx = 7 give left 11 (10.5 rounded) and right
    // 21, a width of 10, though 7 units alone would round to 11.
    const gdi::Rect r = m_units.ToPixels({c.x, c.y, c.x + c.cx, c.y + c.cy});
    w->setGeometry(r.left, r.top, r.Width(), r.Height());
    SetControlId(w, c.id);
    if (c.style & kDisabled) {
        w->setEnabled(false);
    }
    if (c.style & kNoTabStop) {
        w->setFocusPolicy(Qt::NoFocus);
    }
    w->setVisible(!(c.style & kHidden));
    if (!m_takesInput) {
        w->setFocusPolicy(Qt::NoFocus);
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    ConnectCommand(w, c.id);
    return w;
}

// Push buttons, check boxes and radio buttons send commands; other kinds are passed over. The
// clicked signal does not fire when code calls setChecked, so setting a state sends no command.
void Dialog::ConnectCommand(QWidget* control, int id) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    }
}

int Dialog::DoModal() {
    if (!CreateFromTemplate(parentWidget())) {
        return -1;
    }
    // Resetting these two lets the same object be run again: no old result remains, and RunDestroy
    // will call OnDestroy once more.
    m_result = -1;
    m_destroyed = false;
    const sys::StallWatch::Place place(
        [this] { return "对话框 " + ClassName(*this) + " \"" + GetWindowText() + "\""; });
    OnInitDialog();
    m_modal = true;
    if (DialogSeam* seam = DialogSeam::Active()) {
        DialogSeam::Script script = seam->TakeScript();
        // Measured before the loop starts, so long work that was already running when the dialog
        // opened does not hold the script back.
        const int depth = LongWorkDepth();
        // A zero timer fires only once exec is processing events, by which time the dialog is
        // shown.
        QTimer::singleShot(0, this, [this, script, depth] { RunSeamScript(script, depth); });
        exec();
        // The seam is used again after the loop, so it must outlive the run. A dialog opened by
        // the script is recorded before this one, since its own loop ends first.
        seam->Record({m_templateId, GetWindowText(), m_result});
    } else {
        exec();
    }
    m_modal = false;
    RunDestroy();
    return m_result;
}

void Dialog::RunSeamScript(const std::function<void(Dialog&)>& script, int depth) {
    // The script stands for the clerk at this dialog: while long work begun after the dialog opened runs,
    // the dialog takes no input, so the script waits for the work to end, as the clerk would.
    if (LongWorkDepth() > depth) {
        QTimer::singleShot(kSeamRetryMs, this, [this, script, depth] { RunSeamScript(script, depth); });
        return;
    }
    script(*this);
    // EndDialog clears m_modal, so if it is still set the script has left the dialog open.
    if (m_modal) {
        EndDialog(-1);
    }
}

bool Dialog::Create(QWidget* parent) {
    if (!CreateFromTemplate(parent)) {
        return false;
    }
    // Arms RunDestroy again for a dialog that was destroyed and is now created anew.
    m_destroyed = false;
    OnInitDialog();
    return true;
}

// DoModal returns m_result, not what exec gives. m_modal is cleared before done, so a further
// EndDialog call during closing does not enter done again. A modeless dialog is only hidden: its
// timers run on and OnDestroy waits for DestroyWindow.
void Dialog::EndDialog(int result) {
    m_result = result;
    if (m_modal) {
        m_modal = false;
        done(result);
    } else {
        hide();
    }
}

void Dialog::RunDestroy() {
    if (!m_destroyed) {
        // Set first, so that an OnDestroy that calls DestroyWindow does not run itself again.
        m_destroyed = true;
        m_timers.KillAll();
        OnDestroy();
    }
}

// The controls are kept, so their texts can still be read and a later Create only runs
// OnInitDialog again.
void Dialog::DestroyWindow() {
    if (!m_created) {
        return;
    }
    hide();
    RunDestroy();
}

QWidget* Dialog::GetDlgItem(int id) const {
    return FindControl(this, id);
}

void Dialog::SetDlgItemText(int id, std::string_view text) {
    ui::SetWindowText(GetDlgItem(id), text);
}

std::string Dialog::GetDlgItemText(int id) const {
    return ui::GetWindowText(GetDlgItem(id));
}

void Dialog::SetDlgItemInt(int id, int value) {
    SetDlgItemText(id, std::to_string(value));
}

// Blanks around the number are allowed: " 42 " gives 42. Empty text, "4a" or a number too large
// for int gives 0 with ok false, so only ok tells a real 0 from a failure.
int Dialog::GetDlgItemInt(int id, bool* ok) const {
    bool converted = false;
    const int value = QString::fromStdString(GetDlgItemText(id)).trimmed().toInt(&converted);
    if (ok != nullptr) {
        *ok = converted;
    }
    return converted ? value : 0;
}

void Dialog::EnableDlgItem(int id, bool enable) {
    if (QWidget* w = GetDlgItem(id)) {
        w->setEnabled(enable);
    }
}

bool Dialog::SubclassDlgItem(int id, QWidget* control) {
    QWidget* old = GetDlgItem(id);
    if (old == nullptr || control == nullptr || old == control) {
        // Asking again for a control that is already in place counts as success.
        return old != nullptr && old == control;
    }
    // The control becomes a Qt child, which the dialog's destructor would delete if it were still
    // there. A control held as a member of a derived dialog is destroyed before that and leaves
    // the parent by itself.
    control->setParent(old->parentWidget());
    control->setGeometry(old->geometry());
    control->setFont(old->font());
    ui::SetWindowText(control, ui::GetWindowText(old));
    control->setEnabled(old->isEnabled());
    control->setFocusPolicy(old->focusPolicy());
    SetControlId(control, id);
    // The old control gives up the id, so a lookup can find only the new one.
    SetControlId(old, 0);
    // Putting the new control right after the old one lets it inherit the tab position once the
    // old one is deleted.
    QWidget::setTabOrder(old, control);
    // isHidden tells whether the control itself was hidden; isVisible would be false for every
    // control while the dialog is not yet shown.
    control->setVisible(!old->isHidden());
    control->stackUnder(old);
    ConnectCommand(control, id);
    delete old;
    return true;
}

std::string Dialog::GetWindowText() const {
    return windowTitle().toStdString();
}

void Dialog::SetWindowText(std::string_view caption) {
    setWindowTitle(ToQ(caption));
}

gdi::Rect Dialog::GetControlRect(const QWidget* control) const {
    if (control == nullptr) {
        return {};
    }
    // mapTo also works for a control nested in another one, but the control must be a descendant
    // of this dialog.
    const QPoint topLeft = control->mapTo(this, QPoint(0, 0));
    return {topLeft.x(), topLeft.y(), topLeft.x() + control->width(), topLeft.y() + control->height()};
}

// A second handler for the same id replaces the first. One for IDOK or IDCANCEL runs instead of
// OnOK or OnCancel, since OnCommand looks here first.
void Dialog::OnCommandId(int id, std::function<void()> handler) {
    m_handlers[id] = std::move(handler);
}

bool Dialog::OnCommand(int id) {
    auto it = m_handlers.find(id);
    if (it != m_handlers.end()) {
        it->second();
        return true;
    }
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

// Runs the command from the event loop after the current handler has returned; it is dropped if
// the dialog is destroyed before then.
void Dialog::PostCommand(int id) {
    QMetaObject::invokeMethod(
        this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

bool Dialog::PreTranslateMessage(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        OnCommand(IDCANCEL);
        return true;
    }
    if (!IsEnter(event)) {
        return false;
    }
    QWidget* focus = QApplication::focusWidget();
    // In a multi-line edit Enter has to reach the control to start a new line.
    if (qobject_cast<QPlainTextEdit*>(focus) != nullptr) {
        return false;
    }
    // Id 0 means the button has none, so Enter goes to the default button instead.
    if (auto* button = qobject_cast<QPushButton*>(focus); button != nullptr && ControlId(button) != 0) {
        button->click();
        return true;
    }
    // A disabled default button blocks Enter, yet the key is still consumed. When no control has
    // the id the command is sent all the same, so a dialog without an OK button still reaches
    // OnOK.
    QWidget* def = GetDlgItem(m_defId);
    if (def == nullptr || def->isEnabled()) {
        OnCommand(m_defId);
    }
    return true;
}

void Dialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    gdi::Dc dc(this);
    if (dc.IsValid()) {
        OnPaint(dc);
    }
}

void Dialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    OnSize(SIZE_RESTORED, width(), height());
}

void Dialog::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Only a press on bare surface can drag; one over a child control is left to Qt. window()
    // makes a child panel move the window it sits in. If the platform cannot start the move, the
    // press is handled as usual.
    if (event->button() == Qt::LeftButton && childAt(p) == nullptr && OnNcHitTest({p.x(), p.y()}) == HTCAPTION) {
        if (QWindow* handle = window()->windowHandle(); handle != nullptr && handle->startSystemMove()) {
            return;
        }
    }
    QDialog::mousePressEvent(event);
}

// Qt sends the release to the widget that took the press, so the point can lie outside the dialog.
void Dialog::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        OnLButtonUp({p.x(), p.y()});
    }
    QDialog::mouseReleaseEvent(event);
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape are the dialog's through PreTranslateMessage; what reaches here was passed on.
    if (IsEnter(event) || event->key() == Qt::Key_Escape) {
        // QDialog would answer Escape with reject and Enter with its own default button, so
        // neither may reach it.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Dialog::timerEvent(QTimerEvent* event) {
    if (!m_timers.Handle(event)) {
        QDialog::timerEvent(event);
    }
}

void Dialog::showEvent(QShowEvent* event) {
    // Installing a filter that is already there only moves it to the front, so repeated shows do
    // not make it run twice.
    qApp->installEventFilter(this);
    QDialog::showEvent(event);
}

void Dialog::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    // An open combo box list is a window of its own, so its Enter and Escape stay with it. A child
    // panel never matches either, and its keys belong to the dialog around it.
    if (widget->window() != this) {
        return false;
    }
    // A key travels up from the focused control; the dialog sees it once, at its first receiver.
    QWidget* focus = QApplication::focusWidget();
    if (widget != (focus != nullptr && focus->window() == this ? focus : this)) {
        return false;
    }
    // Swallows the key, so a dialog that takes no input ignores it even when its window is active.
    if (!m_takesInput) {
        return true;
    }
    return PreTranslateMessage(static_cast<QKeyEvent*>(event));
}

// Qt also calls this when the title bar's close button is pressed. The dialog stays open if
// OnCancel or a handler does not call EndDialog.
void Dialog::reject() {
    OnCommand(IDCANCEL);
}

void Dialog::accept() {
    OnCommand(IDOK);
}

} // namespace ui
