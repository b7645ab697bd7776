/*
 * Wraps one Qt text widget in a frame and puts checks between the user's input and the text. Keys
 * and input-method commits are tested by the event filter before the widget sees them; text that
 * arrives another way is tested in OnTextChanged, which can put back the last accepted text.
 * m_bSettingText separates the program's writes from the user's and is cleared by the change it
 * was set for. The frame's window title mirrors the text in both directions.
 */
#include "app/controls/CCellEdit.h"

#include "common/text/StorableText.h"
#include "forms/hooks/FormServices.h"
#include "platform/text/Gbk.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/core/MessageBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The character a paste would type; a filtering edit refuses it as it refuses any other.
constexpr char32_t kPasteChar = 0x16;

// A COLORREF keeps red in its lowest byte, so kNormalBack 0xFEF5F1 becomes red 0xF1, green 0xF5,
// blue 0xFE: a light blue.
QColor ColourOf(gdi::COLORREF c) {
    return QColor(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c));
}

std::string Utf8Of(char32_t ch) {
    std::string out;
    text::AppendUtf8(out, ch);
    return out;
}

// A paste refused for a character the form document cannot keep says so, and which character where: else it
// looks as if the paste never happened, and many such characters cannot be seen.
void TellRefusedPaste(const std::string& text, const storable::Refused& refused) {
    ui::MessageBox(text + "中的第" + std::to_string(refused.place) + "个字" + refused.readable + "无法保存，没有粘贴！",
                   "提示", ui::MB_OK | ui::MB_ICONWARNING);
}

} // namespace

CCellEdit::CCellEdit(QWidget* parent, unsigned style) : QFrame(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Qt::Alignment align = (style & ui::kCentre)  ? Qt::AlignHCenter
                          : (style & ui::kRight) ? Qt::AlignRight
                                                 : Qt::AlignLeft;
    QWidget* editor = nullptr;
    if (style & ui::kMultiLine) {
        m_pText = new QPlainTextEdit(this);
        m_pText->setFrameShape((style & ui::kBorder) ? QFrame::StyledPanel : QFrame::NoFrame);
        // Tab moves on to the next field, as in a one-line edit, instead of typing a tab into the
        // text.
        m_pText->setTabChangesFocus(true);
        m_pText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        QTextOption option = m_pText->document()->defaultTextOption();
        option.setAlignment(align);
        m_pText->document()->setDefaultTextOption(option);
        connect(m_pText, &QPlainTextEdit::textChanged, this, &CCellEdit::OnTextChanged);
        editor = m_pText;
    } else {
        m_pLine = new QLineEdit(this);
        m_pLine->setFrame((style & ui::kBorder) != 0);
        m_pLine->setAlignment(align | Qt::AlignVCenter);
        connect(m_pLine, &QLineEdit::textChanged, this, &CCellEdit::OnTextChanged);
        editor = m_pLine;
    }
    layout->addWidget(editor);
    editor->installEventFilter(this);
    // Focus given to the frame goes to the inner widget, so callers can treat the frame as the
    // control.
    setFocusProxy(editor);
    setFocusPolicy(editor->focusPolicy());
    // Needs the widget in place, as it switches and colours whichever of m_pText and m_pLine was
    // created.
    SetReadOnly((style & ui::kReadOnly) != 0);
}

CCellEdit::~CCellEdit() = default;

QWidget* CCellEdit::Editor() const {
    return m_pText != nullptr ? static_cast<QWidget*>(m_pText) : static_cast<QWidget*>(m_pLine);
}

bool CCellEdit::SetText(const std::string& text) {
    const QString value = QString::fromStdString(text);
    // An unchanged text raises no change, so the flag would outlive this call.
    if (value != QString::fromStdString(GetText())) {
        m_bSettingText = true;
        SetEditorText(value);
    }
    return true;
}

void CCellEdit::SetEditorText(const QString& text) {
    if (m_pText != nullptr) {
        m_pText->setPlainText(text);
    } else {
        m_pLine->setText(text);
    }
}

std::string CCellEdit::GetText() const {
    return (m_pText != nullptr ? m_pText->toPlainText() : m_pLine->text()).toStdString();
}

void CCellEdit::SelectAll() {
    if (m_pText != nullptr) {
        m_pText->selectAll();
        m_pText->ensureCursorVisible();
    } else {
        m_pLine->selectAll();
    }
}

gdi::COLORREF CCellEdit::GetBackColor() const {
    return IsReadOnly() ? kReadOnlyBack : 0xFFFFFF;
}

bool CCellEdit::IsReadOnly() const {
    return m_pText != nullptr ? m_pText->isReadOnly() : m_pLine->isReadOnly();
}

void CCellEdit::SetReadOnly(bool readOnly) {
    if (m_pText != nullptr) {
        m_pText->setReadOnly(readOnly);
    } else {
        m_pLine->setReadOnly(readOnly);
    }
    ApplyColours();
}

void CCellEdit::ApplyColours() {
    QWidget* editor = Editor();
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, ColourOf(IsReadOnly() ? kReadOnlyBack : kNormalBack));
    editor->setPalette(palette);
}

void CCellEdit::OnTextChanged() {
    if (!m_bSettingText) {
        // A paste from the edit's own menu or a drop passes no key filter: it is taken back here.
        if (const std::optional<storable::Refused> refused = storable::FirstRefused(GetText())) {
            // The flag makes the nested OnTextChanged, raised by putting the old text back, skip
            // the check, record the restored text and clear the flag. The archive is therefore not
            // marked modified by a change that was taken back.
            m_bSettingText = true;
            SetEditorText(QString::fromStdString(m_strAccepted));
            TellRefusedPaste("粘贴后的文字", *refused);
            return;
        }
    }
    m_strAccepted = GetText();
    // Changing the title raises WindowTitleChange during the call; the flag keeps event() from
    // taking the edit's own title for a text set from outside.
    m_bSyncingTitle = true;
    setWindowTitle(QString::fromStdString(GetText()));
    m_bSyncingTitle = false;
    if (m_bSettingText) {
        m_bSettingText = false;
    } else if (m_pSession != nullptr) {
        m_pSession->SetArchiveModified();
    }
}

bool CCellEdit::event(QEvent* event) {
    // The window text of an edit is its contents: a text set from outside goes into the edit.
    if (event->type() == QEvent::WindowTitleChange && !m_bSyncingTitle) {
        const QString title = windowTitle();
        if (title != QString::fromStdString(GetText())) {
            // Unless the caller has set m_bSettingText, a text that arrives by the title runs
            // through OnTextChanged like a user's change: it is checked and marks the archive
            // modified.
            SetEditorText(title);
        }
    }
    return QFrame::event(event);
}

// True means the key is swallowed, since eventFilter returns this answer to Qt; false lets the
// widget handle it.
bool CCellEdit::FilterKey(QKeyEvent* event) const {
    if (event->matches(QKeySequence::Paste)) {
        // The paste character is neither a digit nor a date character, so numeric and date edits
        // refuse a paste; a plain edit refuses it once its text has reached the maximum length.
        if (!AcceptsChar(kPasteChar, GetText())) {
            return true;
        }
        // A pasted text is refused whole when it holds a character the form document cannot keep.
        const std::optional<storable::Refused> refused =
            storable::FirstRefused(QGuiApplication::clipboard()->text().toStdString());
        if (refused) {
            TellRefusedPaste("粘贴的文字", *refused);
        }
        return refused.has_value();
    }
    const QString typed = event->text();
    // Keys without text, such as the arrows, and Backspace go through even when the edit is full,
    // so the user can still move and delete.
    if (typed.isEmpty() || event->key() == Qt::Key_Backspace) {
        return false;
    }
    const QList<uint> chars = typed.toUcs4();
    // Control characters such as Enter, Escape and Delete (0x7F) are commands to the widget and
    // not text, so the filter leaves them alone.
    if (chars.front() < 0x20 || chars.front() == 0x7F) {
        return false;
    }
    // Grows with each accepted character, so a key that types several is measured as a whole. With
    // a maximum of 4 and "abc" present, "de" passes for "d" but fails for "e", and the whole key
    // is dropped.
    std::string current = GetText();
    for (uint ch : chars) {
        if (!AcceptsChar(static_cast<char32_t>(ch), current)) {
            return true;
        }
        current += Utf8Of(static_cast<char32_t>(ch));
    }
    return false;
}

// Unlike FilterKey, this keeps the accepted beginning of the input and cuts the rest. With a
// maximum of 4 and an empty edit, a commit of three Chinese characters of two GBK bytes each keeps
// the first two.
void CCellEdit::FilterInputMethod(QInputMethodEvent* event) const {
    if (event->commitString().isEmpty()) {
        return;
    }
    std::string current = GetText();
    QString accepted;
    for (uint ch : event->commitString().toUcs4()) {
        if (!AcceptsChar(static_cast<char32_t>(ch), current)) {
            break;
        }
        const std::string utf8 = Utf8Of(static_cast<char32_t>(ch));
        current += utf8;
        accepted += QString::fromStdString(utf8);
    }
    if (accepted != event->commitString()) {
        // The replacement range is passed on because setCommitString would otherwise reset it to
        // 0.
        event->setCommitString(accepted, event->replacementStart(), event->replacementLength());
    }
}

bool CCellEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Editor()) {
        return QFrame::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress:
        return FilterKey(static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod:
        // The event itself is edited, and false then lets the widget insert the shortened commit.
        FilterInputMethod(static_cast<QInputMethodEvent*>(event));
        return false;
    case QEvent::FocusOut:
        ui::SendMessage(parentWidget(), kFocusLostMessage, static_cast<ui::WPARAM>(ui::ControlId(this)), 0);
        return false;
    default:
        return false;
    }
}
