#pragma once

#include <QFrame>

class CEditSearch;
class CPopupView;

// The drop-down list of a search box: a borderless child of the box's parent, laid under the box, that
// hosts the scrolling view of the rows.
class CPopupFrame : public QFrame {
public:
    CPopupFrame(QWidget* parent, CEditSearch* edit);
    ~CPopupFrame() override;

    CPopupView* GetView() const { return m_pView; }
    CEditSearch* GetEdit() const { return m_pEdit; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Clicks on the list stay with it and never count as clicks on the dialog.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CEditSearch* m_pEdit;
    CPopupView* m_pView;
};
