#pragma once

#include "platform/gdi/Dc.h"
#include "platform/gdi/Geometry.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/Timers.h"
#include "platform/ui/core/MessageBox.h"

#include <QDialog>
#include <functional>
#include <map>
#include <string>
#include <string_view>

class QKeyEvent;

namespace ui {

// Hit-test answers of OnNcHitTest.
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;

// Size kinds of OnSize.
inline constexpr int SIZE_RESTORED = 0;

// The dialog base: built from its template (controls by id, geometry in dialog units of the template's
// font), run modally by DoModal, which answers the id that EndDialog was given (the id of the button
// that ended it), or shown modeless by Create. Buttons send their ids as commands; IDOK and IDCANCEL
// reach OnOK and OnCancel, others the handlers added with OnCommandId. Enter sends the default
// button's command and Escape IDCANCEL, unless PreTranslateMessage says otherwise.
class Dialog : public QDialog {
public:
    explicit Dialog(int templateId, QWidget* parent = nullptr);
    ~Dialog() override;

    int TemplateId() const { return m_templateId; }

    // Runs the dialog modally; -1 when its template is missing.
    virtual int DoModal();
    // Creates the dialog modeless (not shown); false when its template is missing.
    bool Create(QWidget* parent = nullptr);
    // Ends the dialog: a modal one returns the result from DoModal, a modeless one is hidden.
    void EndDialog(int result);
    // Destroys a modeless dialog's window (OnDestroy runs); the object stays.
    void DestroyWindow();
    bool IsWindowCreated() const { return m_created; }
    bool IsRunningModal() const { return m_modal; }
    // False for a window whose template says it takes no input (mouse and keys pass it by).
    bool TakesInput() const { return m_takesInput; }

    QWidget* GetDlgItem(int id) const;
    template <class T>
    T* GetDlgItemAs(int id) const {
        return dynamic_cast<T*>(GetDlgItem(id));
    }
    void SetDlgItemText(int id, std::string_view text);
    std::string GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, int value);
    int GetDlgItemInt(int id, bool* ok = nullptr) const;
    void EnableDlgItem(int id, bool enable);
    // Puts a control of the dialog's own in place of the template's control of the id: same place,
    // size, text, state and id. The dialog does not own the control. False when no control has the id.
    bool SubclassDlgItem(int id, QWidget* control);

    std::string GetWindowText() const;
    void SetWindowText(std::string_view caption);

    int GetDefID() const { return m_defId; }
    void SetDefID(int id) { m_defId = id; }

    // Commands by id.
    void OnCommandId(int id, std::function<void()> handler);
    virtual bool OnCommand(int id);
    void PostCommand(int id);

    // Timers by id.
    bool SetTimer(int id, int milliseconds) { return m_timers.Set(id, milliseconds); }
    bool KillTimer(int id) { return m_timers.Kill(id); }

    // Dialog units of the template's font.
    const DialogUnits& Units() const { return m_units; }
    gdi::Rect MapDialogRect(const gdi::Rect& units) const { return m_units.ToPixels(units); }
    gdi::Rect GetClientRect() const { return {0, 0, width(), height()}; }
    // A control's rectangle in the dialog's client coordinates.
    gdi::Rect GetControlRect(const QWidget* control) const;

protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    virtual void OnTimer(int /*id*/) {}
    virtual void OnPaint(gdi::Dc& /*dc*/) {}
    virtual void OnSize(int /*type*/, int /*cx*/, int /*cy*/) {}
    virtual void OnDestroy() {}
    virtual void OnLButtonUp(gdi::Point /*point*/) {}
    // Where a press on the dialog's own surface lands: HTCAPTION drags the window.
    virtual int OnNcHitTest(gdi::Point /*point*/) { return HTCLIENT; }
    // Sees every key press for the dialog before its target; true consumes it. The base sends Enter
    // to the default button (or the focused push button) and Escape as IDCANCEL.
    virtual bool PreTranslateMessage(QKeyEvent* event);

    // Qt events mapped onto the handlers above.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void accept() override;

private:
    bool CreateFromTemplate(QWidget* parent);
    QWidget* CreateControl(const ControlTemplate& c);
    void ConnectCommand(QWidget* control, int id);
    void RunDestroy();
    void RunSeamScript(const std::function<void(Dialog&)>& script, int depth);

    int m_templateId;
    int m_defId = IDOK;
    int m_result = -1;
    bool m_created = false;
    bool m_modal = false;
    bool m_destroyed = false;
    bool m_takesInput = true;
    DialogUnits m_units{6, 12};
    Timers m_timers;
    std::map<int, std::function<void()>> m_handlers;
};

} // namespace ui
