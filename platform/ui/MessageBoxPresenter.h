#pragma once

#include "platform/ui/core/MessageBox.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QAbstractButton;
class QFont;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace ui {

// Shows a message as a modal box with the icon, buttons and default button the flags ask for, with the
// button texts of a Chinese desktop, and answers the id of the button chosen. The text is wrapped inside
// the screen and shown whole: a box taller than the screen scrolls its text.
int PresentMessageBox(const ShownMessage& message);

// Installs PresentMessageBox as the presenter of ui::MessageBox; done once at start-up.
void InstallMessageBoxPresenter();

// Shows a window that makes room for message boxes (the wait window): while a box shows it stays hidden, and it
// comes back when the last box closes. It is forgotten when it goes.
void ShowBesideMessages(QWidget* window);
// Whether a message box shows now.
bool IsMessageShowing();

// The lines a text is shown in at the width: each paragraph broken where a line would pass the width, at a space
// where there is one, anywhere in a run of Chinese or of characters without spaces, into lines of even width (a
// character or two never stand on a line of their own). The lines joined again (a paragraph's lines without
// separators, paragraphs with "\n") give the text back without its "\r" characters.
QStringList WrapMessageLines(const QString& text, const QFont& font, int width);

// The box itself, as PresentMessageBox shows it.
class MessageWindow : public QDialog {
public:
    MessageWindow(const ShownMessage& message, QWidget* parent);

    // The message's text as given, the lines it is shown in, and the label that shows them.
    const QString& Text() const { return m_text; }
    const QStringList& Lines() const { return m_lines; }
    QLabel* TextLabel() const { return m_label; }
    // The text's scrolling area: it scrolls only when the lines are taller than the screen leaves room for.
    QScrollArea* TextArea() const { return m_area; }
    QPushButton* Button(int id) const;
    QPushButton* DefaultButton() const { return m_default; }
    const std::vector<QPushButton*>& Buttons() const { return m_buttons; }
    // The id of the button chosen; the escape button's when the box was closed otherwise.
    int Answer() const { return m_answer; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    QString m_text;
    QStringList m_lines;
    QLabel* m_label = nullptr;
    QScrollArea* m_area = nullptr;
    std::vector<QPushButton*> m_buttons;
    QPushButton* m_default = nullptr;
    QPushButton* m_escape = nullptr;
    int m_answer = 0;
};

} // namespace ui
