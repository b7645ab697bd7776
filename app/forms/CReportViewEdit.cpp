// Editing in the form view: the in-place editors over the current cell, moving between cells and the
// commands on table rows, table heights and the archive remark.
#include "app/controls/CCellCombo.h"
#include "app/controls/CCellEdit.h"
#include "app/dialogs/CDlgInputBox.h"
#include "app/forms/CReportView.h"
#include "app/forms/ReportViewOwner.h"
#include "app/shell/CVELMApp.h"
#include "common/text/CFuncString.h"
#include "forms/model/CObjLayer.h"
#include "forms/view/CellSearch.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/core/MessageBox.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>

using forms::CObjLayerCellItem;
using forms::EditorKind;
using forms::Rect;

namespace {

// Text typed over a form cell travels between the cell's m_text and an editor widget laid on top
// of it, with m_pCurrentCell naming the cell being edited. UpdateCellData is the hub: with true it
// writes the editor's text into the cell, with false it fills and shows the editor for that cell.
// A move therefore saves, changes m_pCurrentCell and then loads, in that order. Editors are placed
// in client coordinates, so scrolling, a new layout or a row change must be followed by
// PlaceCellEditor. Row and height commands also mark the archive as modified.
constexpr const char* kConfirmTitle = "请确认";

} // namespace

// Builds a hidden one-pixel editor; PlaceCellEditor gives it its real geometry later, and
// LoadEditor shows it.
CCellEdit* CReportView::MakeEditor(int id, bool multiLine) {
    auto* editor = new CCellEdit(this, multiLine ? (ui::kMultiLine | ui::kCentre) : ui::kCentre);
    ui::SetControlId(editor, id);
    editor->setFont(m_font.QtFont());
    editor->setGeometry(0, 0, 1, 1);
    editor->hide();
    // A Qt event filter sees only events sent to the object it is installed on, so it goes on the
    // inner text widget rather than the wrapper.
    editor->Editor()->installEventFilter(this);
    editor->m_pSession = &m_app.m_archiveSession;
    return editor;
}

// The null tests let this run again without creating duplicate editors. A read-only view gets no
// editors but still receives a current cell.
void CReportView::CreateCellEditors() {
    if (IsEditable()) {
        if (m_pOneLineEditor == nullptr) {
            m_pOneLineEditor = MakeEditor(kOneLineEditorId, false);
        }
        if (m_pMultiLineEditor == nullptr) {
            m_pMultiLineEditor = MakeEditor(kMultiLineEditorId, true);
        }
        if (m_pChoiceEditor == nullptr) {
            m_pChoiceEditor = new CCellCombo(this);
            ui::SetControlId(m_pChoiceEditor, kChoiceEditorId);
            m_pChoiceEditor->setFont(m_font.QtFont());
            m_pChoiceEditor->setGeometry(0, 0, 1, 1);
            m_pChoiceEditor->hide();
            m_pChoiceEditor->installEventFilter(this);
            m_pChoiceEditor->m_pSession = &m_app.m_archiveSession;
        }
    }
    // The test protects front(), which is undefined on an empty container. If the page yields no
    // cell, UpdateCellData simply returns false.
    if (HasPages()) {
        m_pCurrentCell = m_pages.front()->FindFirstCell();
        UpdateCellData(false);
    }
}

void CReportView::HideEditors() {
    for (QWidget* editor : {static_cast<QWidget*>(m_pOneLineEditor), static_cast<QWidget*>(m_pMultiLineEditor),
                            static_cast<QWidget*>(m_pChoiceEditor)}) {
        if (editor != nullptr) {
            editor->hide();
        }
    }
}

// Moves and sizes the editor matching the cell's kind, without showing it or touching its text, so
// it can be repeated after every scroll without losing what was typed.
void CReportView::PlaceCellEditor() {
    if (m_pCurrentCell == nullptr || !IsEditable()) {
        return;
    }
    QWidget* editor = nullptr;
    switch (forms::EditorForKind(m_pCurrentCell->m_kind)) {
    case EditorKind::OneLine:
        editor = m_pOneLineEditor;
        break;
    case EditorKind::MultiLine:
        editor = m_pMultiLineEditor;
        break;
    case EditorKind::Choice:
        editor = m_pChoiceEditor;
        break;
    case EditorKind::None:
        return;
    }
    if (editor != nullptr) {
        const Rect r = DocToClient(forms::EditorRectFor(*m_pCurrentCell));
        // The size is kept to at least one pixel: a cell scaled down to width 0 still gives a
        // 1-pixel-wide editor.
        editor->setGeometry(r.left, r.top, std::max(1, r.Width()), std::max(1, r.Height()));
        // Raising the scroll bars keeps an editor that reaches the edge of the view from covering
        // them.
        m_pVScroll->raise();
        m_pHScroll->raise();
    }
}

// Returns false only when there is no current cell. In a read-only view no text moves, but the
// cell's area is still invalidated.
bool CReportView::UpdateCellData(bool save) {
    if (m_pCurrentCell == nullptr) {
        return false;
    }
    if (IsEditable()) {
        if (save) {
            CommitEditor();
        } else {
            LoadEditor();
        }
    }
    InvalidateDocRect(m_pCurrentCell->m_rect);
    return true;
}

// Needs a non-null current cell, which UpdateCellData checks. It overwrites m_text without
// comparing, so the editor must already have been loaded for this same cell; otherwise another
// cell's text would land here.
void CReportView::CommitEditor() {
    CObjLayerCellItem& cell = *m_pCurrentCell;
    switch (forms::EditorForKind(cell.m_kind)) {
    case EditorKind::OneLine:
        if (m_pOneLineEditor != nullptr) {
            cell.m_text = m_pOneLineEditor->GetText();
        }
        break;
    case EditorKind::MultiLine:
        if (m_pMultiLineEditor != nullptr) {
            cell.m_text = m_pMultiLineEditor->GetText();
        }
        break;
    case EditorKind::Choice:
        if (m_pChoiceEditor != nullptr) {
            cell.m_text = m_pChoiceEditor->GetText();
        }
        break;
    case EditorKind::None:
        break;
    }
}

// Also relies on UpdateCellData's null check. An early return added between the two
// m_bLoadingEditor assignments would leave the flag set.
void CReportView::LoadEditor() {
    // Hiding the editor that has the focus makes it report the loss; its text belongs to the old cell.
    m_bLoadingEditor = true;
    HideEditors();
    PlaceCellEditor();
    const CObjLayerCellItem& cell = *m_pCurrentCell;
    switch (forms::EditorForKind(cell.m_kind)) {
    case EditorKind::OneLine:
        if (m_pOneLineEditor != nullptr) {
            m_pOneLineEditor->SetText(cell.m_text);
            m_pOneLineEditor->show();
            m_pOneLineEditor->SelectAll();
            m_pOneLineEditor->setFocus();
        }
        break;
    case EditorKind::MultiLine:
        if (m_pMultiLineEditor != nullptr) {
            if (auto* text = qobject_cast<QPlainTextEdit*>(m_pMultiLineEditor->Editor())) {
                // defaultTextOption returns a copy, so the changed alignment takes effect only
                // once it is set back; the document's other text options are carried over
                // unchanged.
                QTextOption option = text->document()->defaultTextOption();
                option.setAlignment((cell.m_textFormat & gdi::DT_CENTER) != 0 ? Qt::AlignHCenter : Qt::AlignLeft);
                text->document()->setDefaultTextOption(option);
            }
            m_pMultiLineEditor->SetText(cell.m_text);
            m_pMultiLineEditor->show();
            m_pMultiLineEditor->SelectAll();
            m_pMultiLineEditor->setFocus();
        }
        break;
    case EditorKind::Choice:
        if (m_pChoiceEditor != nullptr) {
            m_pChoiceEditor->clear();
            for (const std::string& choice : cell.m_choices) {
                m_pChoiceEditor->addItem(QString::fromStdString(choice));
            }
            // A list that was just filled has no choice until the cell's value is set.
            m_pChoiceEditor->setCurrentIndex(-1);
            m_pChoiceEditor->SetText(cell.m_text);
            m_pChoiceEditor->show();
            m_pChoiceEditor->setFocus();
        }
        break;
    case EditorKind::None:
        break;
    }
    m_bLoadingEditor = false;
}

bool CReportView::AcceptNavKey(int request, bool shift) const {
    return forms::AcceptsNavigationKey(m_pCurrentCell, IsEditable(), request, shift);
}

// Returns true only if the current cell changed. The search may instead ask for a scroll, in which
// case the view moves, the same cell stays current and the result is false.
bool CReportView::FindNextEditableCell() {
    if (m_pCurrentCell == nullptr) {
        return false;
    }
    MakeActive();
    const forms::CellSearchResult found = forms::SearchNextCell(m_pages, m_pCurrentCell, m_nNavRequest);
    if (found.cell != nullptr) {
        // Must come before m_pCurrentCell changes, because the commit writes to whichever cell
        // that pointer names.
        UpdateCellData(true);
        m_pCurrentCell = found.cell;
        UpdateCellData(false);
        EnsureCellVisible();
        return true;
    }
    if (found.scroll != 0) {
        ScrollBy(found.scroll);
        PlaceCellEditor();
        RedrawNow();
    }
    return false;
}

// Tries to the right first and falls back to the next row. The request is left in m_nNavRequest,
// where both the search and EnsureCellVisible read it.
bool CReportView::GotoNextEditableCell() {
    m_nNavRequest = kMoveRight;
    if (FindNextEditableCell()) {
        return true;
    }
    m_nNavRequest = kMoveDownNextRow;
    return FindNextEditableCell();
}

// Scrolls only for vertical moves; after a move to the right the view stays where it is, even if
// the cell is partly outside.
void CReportView::EnsureCellVisible() {
    if (m_pCurrentCell == nullptr) {
        return;
    }
    const Rect area = ClientToDoc(GetClientRect());
    const Rect& cell = m_pCurrentCell->m_rect;
    if (cell.top >= area.top && cell.bottom <= area.bottom) {
        return;
    }
    if (m_nNavRequest == kMoveUp) {
        ScrollToPosition(cell.top);
    } else if (m_nNavRequest == kMoveDownSameColumn || m_nNavRequest == kMoveDownNextRow) {
        // Aligns the cell's bottom with the view's: a cell ending at 950 in a view 600 high gives
        // 950 - 600 + 1 = 351.
        ScrollToPosition(cell.bottom - area.Height() + 1);
    } else {
        return;
    }
    PlaceCellEditor();
    RedrawNow();
}

// Takes the current cell off a row about to disappear. If the upward search fails,
// m_pPageAfterDeletion remembers the page so that RunRowCommand can choose a new cell after
// DeleteRow.
void CReportView::MoveCurrentCellUp() {
    // Cleared first so that a page left from an earlier deletion cannot be mistaken for this one's
    // result.
    m_pPageAfterDeletion = nullptr;
    CObjLayerCellItem* doomed = m_pCurrentCell;
    if (doomed == nullptr) {
        return;
    }
    m_nNavRequest = kMoveUp;
    if (FindNextEditableCell()) {
        return;
    }
    // The cell is on the first input row of the form: it goes with its row, and the page's first
    // input cell becomes current once the row is gone.
    for (auto& page : m_pages) {
        if (page->ContainsCell(doomed)) {
            m_pPageAfterDeletion = page.get();
        }
    }
    HideEditors();
    // Cleared so that nothing can save to or draw from a cell whose row is going.
    m_pCurrentCell = nullptr;
}

// --- commands ---

bool CReportView::IsCommandEnabled(int id) const {
    switch (id) {
    case ID_SAVE_ARCHIVE:
        return HasPages();
    case ID_INSERT_ROW_ABOVE:
        return true;
    case ID_ADD_ROW_BELOW:
    case ID_DELETE_ROW:
    case ID_TABLE_HEIGHT:
        return IsEditable() && m_pCurrentCell != nullptr;
    case ID_EDIT_REMARK:
        return IsEditable() && m_pOwner != nullptr && m_pOwner->CanEditRemark();
    default:
        return false;
    }
}

// True means the id was recognised, not that anything was done: a declined question or a missing
// cell still returns true.
bool CReportView::OnCommand(int id) {
    switch (id) {
    case ID_SAVE_ARCHIVE:
        if (HasPages()) {
            OnSaveArchive();
        }
        return true;
    case ID_INSERT_ROW_ABOVE:
    case ID_ADD_ROW_BELOW:
    case ID_DELETE_ROW:
        RunRowCommand(id);
        return true;
    case ID_TABLE_HEIGHT:
        OnAdjustTableHeight();
        return true;
    case ID_EDIT_REMARK:
        OnEditRemark();
        return true;
    default:
        return false;
    }
}

bool CReportView::RunRowCommand(int id) {
    CObjLayerCellItem* cell = m_pCurrentCell;
    if (!IsEditable() || cell == nullptr || cell->m_parent == nullptr) {
        return false;
    }
    const char* question = id == ID_INSERT_ROW_ABOVE ? "确认是否在上方插入表格行 ？"
                           : id == ID_ADD_ROW_BELOW  ? "确认是否在下方插入表格行 ？"
                                                     : "确认是否删除表格当前行吗 ？";
    // The second button is the default, so pressing Enter straight away answers No and leaves the
    // table unchanged.
    if (ui::MessageBox(question, kConfirmTitle, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES) {
        return false;
    }
    // The editor's text belongs to the cell before its row is copied or goes.
    UpdateCellData(true);
    MakeActive();
    m_app.m_bArchiveModified = 1;
    forms::CObjLayer& layer = *cell->m_parent;
    if (id == ID_INSERT_ROW_ABOVE) {
        layer.InsertRowAbove(Services(), cell);
    } else if (id == ID_ADD_ROW_BELOW) {
        layer.AddRowBelow(Services(), cell);
    } else {
        layer.DeleteRow(Services(), cell);
        // A page here means the deletion left no current cell. The pointer is consumed before
        // loading, so it serves one deletion only.
        if (forms::CObjPageItem* page = m_pPageAfterDeletion) {
            m_pPageAfterDeletion = nullptr;
            m_pCurrentCell = page->FindFirstCell();
            UpdateCellData(false);
        }
    }
    update();
    // The row change may have shifted the current cell, so its editor has to follow.
    PlaceCellEditor();
    return true;
}

// Changes the fixed height of the whole layer that holds the current cell, not of one row.
// Cancelling, or a value of zero or less, leaves both the layer and the modified flag untouched.
void CReportView::OnAdjustTableHeight() {
    CObjLayerCellItem* cell = m_pCurrentCell;
    if (!IsEditable() || cell == nullptr || cell->m_parent == nullptr) {
        return;
    }
    forms::CObjLayer& layer = *cell->m_parent;
    CDlgInputBox box;
    box.m_strCaption = "调整表格高度";
    box.m_strValue = std::to_string(layer.m_fixedHeight);
    if (box.DoModal() != ui::IDOK) {
        return;
    }
    const int height = CFuncString::StringToInt(box.m_strValue);
    if (height <= 0) {
        return;
    }
    layer.m_fixedHeight = height;
    m_app.m_bArchiveModified = 1;
    // The layout has to be recalculated before PlaceCellEditor, which reads the cell's rectangle.
    RecalcLayout();
    RedrawNow();
    PlaceCellEditor();
}

void CReportView::OnEditRemark() {
    // The same test that enables the command also guarantees that m_pOwner is not null for the
    // call below.
    if (IsCommandEnabled(ID_EDIT_REMARK)) {
        m_pOwner->EditRemark(this);
    }
}
