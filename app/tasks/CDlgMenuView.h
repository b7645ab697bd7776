#pragma once

#include "platform/gdi/Dc.h"
#include "platform/gdi/Geometry.h"

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

// The task links under the tree ("快捷菜单"): a header row and numbered links with a 16 x 16 picture.
// Hovering highlights a link, a click sends its command, and links that make no sense for the tree's
// selection are drawn disabled and do nothing.
class CDlgMenuView : public QWidget {
public:
    struct LinkItem {
        int command = 0; // 0 for the header
        int picture = 0; // bitmap id, 0 for none
        std::string text;
        gdi::Rect rect; // written by every paint, used for hit-testing
    };

    static constexpr int kRowHeight = 22;
    static constexpr int kHeaderGap = 4;

    explicit CDlgMenuView(QWidget* parent = nullptr);
    ~CDlgMenuView() override;

    void AddItem(int command, int picture, std::string text);
    // Removes every item (a user with other rights gets other links).
    void RemoveAllItems();
    const std::vector<LinkItem>& Items() const { return m_items; }
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    int HotItem() const { return m_nHot; }

    // Whether a link's command may run now, and where a clicked link's command goes.
    void SetEnabledRule(std::function<bool(int)> rule) { m_enabled = std::move(rule); }
    void SetCommandTarget(std::function<void(int)> target) { m_target = std::move(target); }
    bool IsItemEnabled(const LinkItem& item) const;

    void OnDraw(gdi::Dc& dc);
    // The first link (not the header) whose row holds the point, or -1.
    int HitTest(QPoint point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<LinkItem> m_items;
    int m_nHot = -1;
    bool m_bTracking = false;
    std::function<bool(int)> m_enabled;
    std::function<void(int)> m_target;
};
