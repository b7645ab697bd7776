/*
 * Shows the program's message boxes as Qt dialogs and answers with the id of the chosen button.
 * PresentMessageBox moves a call from a worker thread to the application's thread, picks a parent
 * window, hides the windows registered with ShowBesideMessages, and runs a MessageWindow until it
 * is answered. The window wraps its own text with WrapMessageLines so that it knows its exact size
 * before it is shown. A count of open boxes, shared by these functions, makes the registered
 * windows leave with the first box and return after the last.
 */
#include "platform/ui/MessageBoxPresenter.h"

#include "platform/ui/ControlId.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {
namespace {

// One button of a box. The text is UTF-8 and is turned into a QString when the button is made; the
// id is both the control id and the answer.
struct ButtonSpec {
    int id;
    const char* text;
    bool escape; // the answer of Escape and of the window's close button
};

// Each set marks exactly one button for Escape, which MessageWindow::reject relies on. An unknown
// type gets the single OK button, so a box always has a way out.
std::vector<ButtonSpec> ButtonsOf(unsigned type) {
    switch (type) {
    case MB_OKCANCEL:
        return {{IDOK, "确定", false}, {IDCANCEL, "取消", true}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "中止(&A)", true}, {IDRETRY, "重试(&R)", false}, {IDIGNORE, "忽略(&I)", false}};
    case MB_YESNOCANCEL:
        return {{IDYES, "是(&Y)", false}, {IDNO, "否(&N)", false}, {IDCANCEL, "取消", true}};
    case MB_YESNO:
        return {{IDYES, "是(&Y)", false}, {IDNO, "否(&N)", true}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "重试(&R)", false}, {IDCANCEL, "取消", true}};
    default:
        return {{IDOK, "确定", true}};
    }
}

// The flag carries the case of no icon, because the return type has no value for it; the pixmap
// returned with none = true must not be used.
QStyle::StandardPixmap IconOf(unsigned icon, bool& none) {
    none = false;
    switch (icon) {
    case MB_ICONERROR:
        return QStyle::SP_MessageBoxCritical;
    case MB_ICONQUESTION:
        return QStyle::SP_MessageBoxQuestion;
    case MB_ICONWARNING:
        return QStyle::SP_MessageBoxWarning;
    case MB_ICONINFORMATION:
        return QStyle::SP_MessageBoxInformation;
    default:
        none = true;
        return QStyle::SP_MessageBoxInformation;
    }
}

// The widest a line of a message may be before it is wrapped, where the screen has the room.
constexpr int kWidestLine = 640;
// Room kept beside and above the box on the screen: the window's frame and title bar, and a little air.
constexpr int kScreenMarginX = 48;
constexpr int kScreenMarginY = 96;
// The margin and the spacing serve both the layout and the sums for the room left to the text, so
// a change here keeps the two in step.
constexpr int kMargin = 16;
constexpr int kSpacing = 12;

// Lets Qt find the line breaks for a width and copies out each line's piece of the paragraph.
// Breaks fall between words where possible, else inside one, so a long path still fits.
QStringList LayoutLines(const QString& paragraph, const QFont& font, int width) {
    QStringList lines;
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << paragraph.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// The windows that step aside while a box shows, and how many boxes show.
struct AsideWindow {
    QPointer<QWidget> window;
    bool hiddenForBox = false;
};
// PresentMessageBox touches both only on the application's thread, so they have no lock. An entry
// stays registered until its window is destroyed; the QPointer then turns null and StepAside drops
// it.
std::vector<AsideWindow> g_aside;
int g_boxes = 0;

// The window must not be null: the entry of a destroyed window holds null and would match it.
bool IsAside(const QWidget* window) {
    return std::any_of(g_aside.begin(), g_aside.end(), [window](const AsideWindow& a) { return a.window == window; });
}

void StepAside() {
    g_aside.erase(std::remove_if(g_aside.begin(), g_aside.end(), [](const AsideWindow& a) { return !a.window; }),
                  g_aside.end());
    for (AsideWindow& aside : g_aside) {
        // Only windows in sight are hidden and marked, so one that the program had hidden itself
        // does not appear when the box closes.
        if (aside.window->isVisible()) {
            aside.window->hide();
            aside.hiddenForBox = true;
        }
    }
}

void ComeBack() {
    for (AsideWindow& aside : g_aside) {
        if (aside.window && aside.hiddenForBox) {
            aside.hiddenForBox = false;
            aside.window->show();
            aside.window->raise();
        }
    }
}

// The window a box shows over: the active one, but never one that steps aside for it.
QWidget* BoxParent() {
    QWidget* parent = QApplication::activeWindow();
    while (parent != nullptr && IsAside(parent)) {
        // Climbs to the window that owns the one stepping aside. Without an owner the box gets no
        // parent and is centred on the primary screen.
        parent = parent->parentWidget() != nullptr ? parent->parentWidget()->window() : nullptr;
    }
    return parent;
}

QRect AvailableScreen(QWidget* parent) {
    QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    // With no screen to ask, a plain 1024 by 768 area keeps the later sums meaningful.
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// Splits the text at its own line breaks, then wraps each paragraph by itself, so blank lines in
// the message are kept. Carriage returns go first, or a Windows line ending would leave one at the
// end of each line.
QStringList WrapMessageLines(const QString& text, const QFont& font, int width) {
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    const QFontMetrics metrics(font);
    const int character = metrics.horizontalAdvance(QChar(0x4E2D));
    // On a very small screen the caller's width can come out tiny or even negative; room for two
    // full-width characters is the least that is used.
    width = std::max(width, 2 * character);
    QStringList lines;
    for (const QString& paragraph : plain.split(QLatin1Char('\n'))) {
        QStringList wrapped = LayoutLines(paragraph, font, width);
        if (wrapped.size() > 1) {
            // Lines of even width: the narrowest width that keeps the count; a character's width to spare, so
            // that rounding never pushes the last one over.
            const int count = static_cast<int>(wrapped.size());
            // For a paragraph 1000 pixels wide, a limit of 640 and a character of 14, the first
            // wrap gives two lines and this gives 1001 / 2 + 14 = 514. If that needs a third line,
            // the width grows by 14 at a time; at the full 640 the first wrap returns, so the loop
            // ends.
            int even = std::min(width, (metrics.horizontalAdvance(paragraph) + count - 1) / count + character);
            QStringList evened = LayoutLines(paragraph, font, even);
            while (evened.size() > count && even < width) {
                even = std::min(width, even + character);
                evened = LayoutLines(paragraph, font, even);
            }
            wrapped = evened;
        }
        if (wrapped.isEmpty()) {
            wrapped << QString();
        }
        lines << wrapped;
    }
    return lines;
}

// The order matters: the icon fixes the width left for the text, the text is wrapped to it, the
// buttons give the height left over, and only then can the box be sized and placed. m_text keeps
// the message unwrapped for copying.
MessageWindow::MessageWindow(const ShownMessage& message, QWidget* parent)
    : QDialog(parent), m_text(QString::fromStdString(message.text)) {
    setObjectName(QStringLiteral("velm_message_box"));
    setWindowTitle(QString::fromStdString(message.title));
    setModal(true);
    const QRect screen = AvailableScreen(parent);

    bool noIcon = false;
    const QStyle::StandardPixmap standard = IconOf(message.Icon(), noIcon);
    QLabel* icon = nullptr;
    int iconWidth = 0;
    if (!noIcon) {
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon = new QLabel(this);
        icon->setPixmap(style()->standardIcon(standard, nullptr, this).pixmap(size, size));
        icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        iconWidth = size + kSpacing;
    }

    // The label takes its place first: the lines are measured in the font it shows them in there.
    m_area = new QScrollArea(this);
    m_label = new QLabel;
    m_area->setWidget(m_label);
    m_label->ensurePolished();
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(false);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_label->setContextMenuPolicy(Qt::DefaultContextMenu);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The scroll bar's width is set aside even if none is needed, since the height is known only
    // after wrapping. On a screen 640 wide with an icon of 32 and a bar of 16 this is 640 - 96 -
    // 32 - 44 - 16 = 452; wide screens stop at 640.
    const int room = std::min(kWidestLine, screen.width() - 2 * kScreenMarginX - 2 * kMargin - iconWidth - scrollBar);
    m_lines = WrapMessageLines(m_text, m_label->font(), room);
    m_label->setText(m_lines.join(QLatin1Char('\n')));
    m_label->adjustSize();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const int defaultId = message.DefaultButton();
    for (const ButtonSpec& choice : ButtonsOf(message.Buttons())) {
        auto* button = new QPushButton(QString::fromUtf8(choice.text), this);
        SetControlId(button, choice.id);
        button->setAutoDefault(true);
        if (choice.id == defaultId) {
            button->setDefault(true);
            m_default = button;
        }
        if (choice.escape) {
            m_escape = button;
        }
        // The id is captured by value because the loop's entry is gone by the time of a click. The
        // answer is stored before done() ends the box.
        QObject::connect(button, &QPushButton::clicked, this, [this, id = choice.id] {
            m_answer = id;
            done(id);
        });
        buttons->addWidget(button);
        m_buttons.push_back(button);
    }
    // The message may name a default id that its button set does not contain; the first button
    // then takes Enter and the focus.
    if (m_default == nullptr && !m_buttons.empty()) {
        m_default = m_buttons.front();
        m_default->setDefault(true);
    }
    const int buttonHeight = m_buttons.empty() ? 0 : m_buttons.front()->sizeHint().height();

    // The text scrolls only when its lines are taller than the screen leaves room for; every line is whole.
    const QSize text = m_label->sizeHint();
    // On a screen 768 high with buttons of 24 this leaves 768 - 192 - 32 - 12 - 24 = 508 pixels
    // for the text, and at least three lines on a very low one.
    const int tallest = std::max(3 * QFontMetrics(m_label->font()).height(),
                                 screen.height() - 2 * kScreenMarginY - 2 * kMargin - kSpacing - buttonHeight);
    const bool scrolls = text.height() > tallest;
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_area->setWidgetResizable(false);
    m_area->setBackgroundRole(QPalette::Window);
    m_area->viewport()->setAutoFillBackground(false);
    m_label->setAutoFillBackground(false);
    m_area->setFixedSize(text.width() + (scrolls ? scrollBar : 0), scrolls ? tallest : text.height());

    auto* body = new QHBoxLayout;
    body->setSpacing(kSpacing);
    if (icon != nullptr) {
        body->addWidget(icon, 0, Qt::AlignTop);
    }
    body->addWidget(m_area, 1, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kSpacing + kSpacing / 2);
    layout->addLayout(body);
    layout->addLayout(buttons);
    // Ties the window to the size its content asks for, so the user cannot resize it and spoil the
    // measured lines.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->activate();

    // Over its window, and wholly on the screen.
    const QSize size = sizeHint();
    QPoint at = parent != nullptr ? parent->window()->frameGeometry().center() : screen.center();
    at -= QPoint(size.width() / 2, size.height() / 2);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. A box wider than the screen then starts at its left edge, and likewise at the top
    // for the height.
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - size.width())));
    at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() - size.height())));
    move(at);
    if (m_default != nullptr) {
        m_default->setFocus();
    }
}

QPushButton* MessageWindow::Button(int id) const {
    for (QPushButton* button : m_buttons) {
        if (ControlId(button) == id) {
            return button;
        }
    }
    return nullptr;
}

// Copies the message as it was given, without the breaks put in by wrapping. Other keys go on to
// QDialog, which turns Escape into reject().
void MessageWindow::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        // The clerk may hand the whole message on, as the desktop's message boxes allow.
        QGuiApplication::clipboard()->setText(m_text);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Does not call the base class, which would close the box without an answer. With Abort, Retry and
// Ignore the answer is Abort.
void MessageWindow::reject() {
    // Escape and the close button answer Cancel, No or the only button; a box without such an answer stays.
    if (m_escape != nullptr) {
        m_answer = ControlId(m_escape);
        done(m_answer);
    }
}

// Registers the window once, however often it is called, and shows it now or after the open boxes.
// Null is ignored.
void ShowBesideMessages(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    if (!IsAside(window)) {
        g_aside.push_back({window, false});
    }
    if (g_boxes > 0) {
        // It shows when the box is answered.
        window->hide();
        // StepAside ran when the first box opened and did not see this window, so it is marked
        // here; without the mark ComeBack would leave it hidden.
        for (AsideWindow& aside : g_aside) {
            if (aside.window == window) {
                aside.hiddenForBox = true;
            }
        }
        return;
    }
    window->show();
    window->raise();
}

bool IsMessageShowing() {
    return g_boxes > 0;
}

// Can be called from any thread and returns once the box is answered. Without a QApplication no
// widget can be made, so the default button's answer is given at once.
int PresentMessageBox(const ShownMessage& message) {
    QCoreApplication* app = QCoreApplication::instance();
    if (qobject_cast<QApplication*>(app) == nullptr) {
        return message.DefaultButton();
    }
    // Work on a worker thread shows its messages through the UI thread, which waits in its event loop for
    // the work meanwhile.
    if (QThread::currentThread() != app->thread()) {
        int answer = message.DefaultButton();
        // The call blocks until the box is closed, which is why the lambda may use these locals by
        // reference. The application's thread must be running its event loop meanwhile, or both
        // would wait for each other.
        QMetaObject::invokeMethod(
            app, [&answer, &message] { answer = PresentMessageBox(message); }, Qt::BlockingQueuedConnection);
        return answer;
    }
    // The parent is chosen before any window is hidden, since hiding can change which one is
    // active.
    QWidget* parent = BoxParent();
    // Boxes can nest. A second one raises the count from 1 to 2 and hides nothing; closing it goes
    // back to 1, and only the step to 0 brings the windows back.
    if (g_boxes++ == 0) {
        StepAside();
    }
    int answer = 0;
    {
        // The inner scope destroys the box before the other windows are shown again.
        MessageWindow box(message, parent);
        box.exec();
        answer = box.Answer();
    }
    if (--g_boxes == 0) {
        ComeBack();
    }
    // An answer of 0 means that no button was chosen, and the default button's id stands in for
    // it.
    return answer != 0 ? answer : message.DefaultButton();
}

void InstallMessageBoxPresenter() {
    SetPresenter(&PresentMessageBox);
}

} // namespace ui
