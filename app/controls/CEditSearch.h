#pragma once

#include "app/controls/ISearchDropDown.h"
#include "app/controls/SearchRowSet.h"
#include "platform/ui/Messages.h"

#include <QLineEdit>
#include <QPointer>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

class CDataAccess;
class CPopupFrame;

// The type-ahead picker of the dialogs: an edit box with a drop button at its right edge that reads the
// rows of its owner's statement once, and shows under the box the rows whose cell text or pinyin
// initials hold the typed text. Typed letters become capitals, like the letters of the initials.
// Choosing a row puts its display column's value into the box and posts the owner (the box's parent)
// kChoiceMessage with the box's control id and, as lParam, the address of the result column's value;
// emptying the box posts the empty text. The text travels with the message and is valid while the
// owner handles it.
class CEditSearch : public QLineEdit, public ISearchDropDown {
public:
    static constexpr unsigned kChoiceMessage = ui::WM_USER + 101;
    static constexpr int kDropButtonWidth = 17;
    static constexpr int kDropButtonBitmap = 266;
    static constexpr int kDefaultListHeight = 220;
    // The longest filter text kept, in GBK bytes.
    static constexpr std::size_t kMaxFilterText = 254;

    explicit CEditSearch(QWidget* parent = nullptr);
    ~CEditSearch() override;

    // Runs a reading of rows off the window thread with the database lent to it, its wait window shown after the
    // delay: the application's runner of long work (LongWork::ReadOnDatabase).
    using DatabaseReader = std::function<void(const std::string& text, std::chrono::milliseconds showAfter,
                                              CDataAccess& db, const std::function<void(CDataAccess&)>& read)>;
    // Where every box reads its rows: the application's active database, and the reader the reading goes
    // through, named once at start-up (without a reader the rows are read at once).
    static void SetActiveDatabase(std::function<CDataAccess*()> source, DatabaseReader reader = {});

    // Sets the box up for a statement and a column layout ("id,0,0;单位,100,0"); the rows are read
    // when the list first opens.
    void LoadItems(std::string_view sql, std::string_view columnSpec, int displayColumn, int resultColumn);
    // The list's size in pixels; width 0 takes the box's width at the first opening. The height is
    // measured from the top of the box.
    void SetDropSize(int width, int height);
    std::string GetText() const;
    // Takes the current row (when there is one) and closes the list; nothing while no list is open.
    void DoSearch();
    void FetchRows(bool force);
    void ClearRows();
    // Reads the rows if needed and opens the list, or refreshes the open one.
    void ShowDropList();
    bool IsDropListOpen() const { return !m_pPopup.isNull(); }
    CPopupFrame* GetDropList() const;

    // Closes the list without a choice (a click elsewhere on the dialog).
    void CloseDropDownWithoutChoice() override;

    bool m_bFrameRefreshed = false;
    // While the rows are read: a box asked again meanwhile shows what it has.
    bool m_bFetching = false;
    // Changes of the text so far.
    int m_nTextChanges = 0;
    bool m_bTyping = false;
    bool m_bRowsStale = false;
    std::string m_strFilter;
    std::string m_strSql;
    int m_nDisplayColumn = 0;
    int m_nResultColumn = 0;
    int m_nListWidth = 0;
    int m_nListHeight = kDefaultListHeight;
    // The window that gets the focus after a choice; none moves the focus on as Tab does.
    QPointer<QWidget> m_pFocusTarget;
    SearchRowSet m_rows;
    int m_nCurrentRow = -1;
    // The result column's value of the last choice, or the empty text after the box was emptied.
    std::string m_strResult;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void OnTextChanged(const QString& text);
    void CloseDropList();
    void PostChoice(const std::string& value);
    QRect DropButtonRect() const;

    QPointer<CPopupFrame> m_pPopup;
    bool m_bUpperCase = false;
};
