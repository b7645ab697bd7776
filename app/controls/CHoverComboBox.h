#pragma once

#include "app/controls/CHoverTracker.h"
#include "platform/gdi/Dc.h"

#include <QComboBox>
#include <QLineEdit>

class CHoverComboBox;

// Styles of CHoverComboBox::Create: a list with an edit, or a list to choose from only.
inline constexpr unsigned CBS_DROPDOWN = 0x2;
inline constexpr unsigned CBS_DROPDOWNLIST = 0x3;

// The edit part of a hover combo: it keeps the combo hot while the mouse moves over it.
class CHoverComboEdit : public QLineEdit {
public:
    explicit CHoverComboEdit(CHoverComboBox* combo);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CHoverComboBox* m_pCombo;
};

// A flat combo box: a one-pixel frame that turns to the highlight colour while the mouse is over the
// combo or its edit, a flat drop button, and a drop-down list of seven items. On a docked tool bar it
// handles Enter (a command with its id to the bar) and Esc (closes the list or returns the focus to the
// main window's view) itself.
class CHoverComboBox : public QComboBox {
public:
    static constexpr int kVisibleItems = 7;
    // Width of the drop button strip and height of a border line on the screens the dialogs are drawn for.
    static constexpr int kButtonWidth = 16;
    static constexpr int kBorderHeight = 1;
    // The selection field is this much lower than the window asked for.
    static constexpr int kFieldInset = 6;

    explicit CHoverComboBox(QWidget* parent = nullptr);
    ~CHoverComboBox() override;

    // Creates the combo with the stock GUI font on the rectangle; CBS_DROPDOWN gives it an edit part.
    bool Create(unsigned style, const gdi::Rect& rect, QWidget* parent, int id);
    // Gives a combo taken over from a template its edit part.
    void SetEditable(bool editable);

    int GetSelectionFieldHeight() const { return m_nSelectionHeight; }
    int GetItemHeight() const;
    // The height the combo with its dropped list takes: the field and seven items.
    int GetDroppedHeight() const { return m_nDroppedHeight; }
    bool IsHot() const;
    bool IsDroppedDown() const { return m_bDropped; }
    CHoverTracker& Tracker() { return m_tracker; }
    CHoverComboEdit* GetEdit() const { return m_pEdit; }

    // Whether the window sits on a tool bar or dock of a main window that is docked, not floating.
    static bool IsParentControlBar(const QWidget* window);
    // Enter and Esc on a docked bar; true when the key was taken.
    bool HandleBarKey(QKeyEvent* event);

    void showPopup() override;
    void hidePopup() override;

    gdi::COLORREF m_crFrame;
    int m_nVisibleItems = kVisibleItems;
    int m_nSelectionHeight = -1;
    int m_nPendingHeight = -1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnSizeChanged();
    void PlaceEdit();
    void ClearEditSelection();

    CHoverComboEdit* m_pEdit = nullptr;
    CHoverTracker m_tracker;
    bool m_bDropped = false;
    int m_nDroppedHeight = 0;
};
