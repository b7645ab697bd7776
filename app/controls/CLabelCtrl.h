#pragma once

#include "platform/gdi/Colour.h"
#include "platform/gdi/Font.h"

#include <QWidget>
#include <string>

// A transparent text label whose colour, weight, size and alignment its dialog sets at run time. The
// text is the window text; only the text is painted, so the parent's background shows around it.
class CLabelCtrl : public QWidget {
public:
    // Alignment bits of the static style: 0 left, 1 centred, 2 right (3 is read as right too).
    static constexpr int SS_LEFT = 0;
    static constexpr int SS_CENTER = 1;
    static constexpr int SS_RIGHT = 2;
    static constexpr int SS_ALIGN_MASK = 3;

    explicit CLabelCtrl(QWidget* parent = nullptr);
    ~CLabelCtrl() override;

    void SetTextColor(gdi::COLORREF colour);
    bool SetFontBold(bool bold);
    bool SetFontSize(int height);
    void SetAlignment(int alignment);
    std::string GetText() const;

    int Style() const { return m_style; }
    gdi::COLORREF TextColour() const { return m_crText; }
    const gdi::LogFont& Log() const { return m_lf; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool RebuildFont();

    gdi::Font m_font;
    gdi::COLORREF m_crText;
    gdi::LogFont m_lf;
    int m_nAlign = -1;
    int m_style = SS_LEFT;
};
