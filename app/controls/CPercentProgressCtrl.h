#pragma once

#include "platform/gdi/Colour.h"

#include <QWidget>
#include <string>
#include <utility>

// A progress bar that paints itself: the filled part and the rest in two colours and, across both,
// "%d%%" of the position or a text of its own, each half of the text in the other half's colour.
class CPercentProgressCtrl : public QWidget {
public:
    explicit CPercentProgressCtrl(QWidget* parent = nullptr);
    ~CPercentProgressCtrl() override;

    // The messages of a progress bar.
    void SetRange(int lower, int upper); // 16-bit bounds
    void SetRange32(int lower, int upper);
    int SetPos(int position); // answers the previous position
    int OffsetPos(int delta);
    int SetStep(int step); // answers the previous step
    int StepIt();
    int GetRange(bool lowerWanted, std::pair<int, int>* range = nullptr) const;
    int GetPos() const { return m_nPos; }
    gdi::COLORREF SetBarColour(gdi::COLORREF colour);
    gdi::COLORREF SetTextColour(gdi::COLORREF colour);
    gdi::COLORREF SetBkColour(gdi::COLORREF colour);
    void ShowText(bool show);
    // Custom text (the window text); empty brings the percentage back.
    void SetText(const std::string& text);
    std::string GetText() const { return m_strText; }
    void SetVertical(bool vertical);

    // The text the bar shows now, and how often a position change asked for a redraw.
    std::string DisplayText() const;
    int RedrawCount() const { return m_nRedraws; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int BarWidth() const;

    gdi::COLORREF m_crText;
    int m_nPos = 0;
    int m_nStep = 1;
    int m_nMax = 100;
    int m_nMin = 0;
    std::string m_strText;
    bool m_bShowText = true;
    int m_nBarWidth = -1;
    gdi::COLORREF m_crBar;
    gdi::COLORREF m_crBk;
    bool m_bVertical = false;
    int m_nRedraws = 0;
};
