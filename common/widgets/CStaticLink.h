#pragma once

#include "platform/gdi/Colour.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Timers.h"

#include <QWidget>
#include <functional>
#include <string>

// A hyperlink static: blue, red under the mouse, purple once visited, with a hand cursor; a click opens
// its target with the desktop's opener.
class CStaticLink : public QWidget {
public:
    static constexpr gdi::COLORREF kNormal = 0xFF0000;
    static constexpr gdi::COLORREF kHover = 0x0000FF;
    static constexpr gdi::COLORREF kVisited = 0x800080;
    static constexpr int kHoverTimer = 1;

    // The link target: opens its text. The opener is the desktop's unless a test puts its own.
    struct Target {
        std::string text;
        bool Navigate() const;
    };
    using Opener = std::function<bool(const std::string&)>;
    static void SetOpener(Opener opener);

    explicit CStaticLink(const std::string& target = {}, bool autoDelete = false, QWidget* parent = nullptr);
    ~CStaticLink() override;

    Target m_link;
    gdi::COLORREF Colour() const { return m_color; }
    bool IsHover() const { return m_bHover; }
    bool AutoDelete() const { return m_bDeleteOnDestroy; }
    // Static alignment: 0 left, 1 centred, 2 right.
    int m_nAlign = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void OnTimer(int id);

    gdi::COLORREF m_color = kNormal;
    gdi::Font m_font;
    bool m_bFontMade = false;
    bool m_bDeleteOnDestroy;
    bool m_bVisited = false;
    bool m_bHover = false;
    ui::Timers m_timers;
};
