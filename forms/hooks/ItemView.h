#pragma once

#include "forms/draw/ItemRecords.h"

#include <string>
#include <string_view>

// What the drawn items ask of the form view that shows them: its modes, its visible area, its current
// cell and the values it carries from an earlier archive. The form view implements it; this base answers
// as an off-screen view at zoom 1 with nothing to carry, so the model works on its own.
namespace forms {

class CObjBase;
class CObjLayerCellItem;

class ItemView {
public:
    // Click modes of the hit tests.
    static constexpr int kClickEdit = 1;
    static constexpr int kClickCells = 2;
    static constexpr int kClickLabels = 4;
    // Navigation requests of the cell search.
    static constexpr int kMoveRight = 0;
    static constexpr int kMoveLeft = 1;
    static constexpr int kMoveUp = 2;
    static constexpr int kMoveDownSameColumn = 3;
    static constexpr int kMoveDownNextRow = 4;

    virtual ~ItemView() = default;

    virtual double Zoom() const { return 1.0; }
    virtual bool IsPrinting() const { return false; }
    virtual bool IsExporting() const { return false; }
    virtual int ClickMode() const { return kClickEdit; }
    virtual int NavigationRequest() const { return kMoveRight; }
    virtual CObjLayerCellItem* CurrentCell() const { return nullptr; }
    // True while printing or exporting; otherwise whether the rectangle meets the painted area.
    virtual bool IsRectVisible(const Rect& rect) const {
        (void)rect;
        return true;
    }

    // Whether the view reads and decodes the pictures of the pages it shows before it paints them (off the
    // window thread); otherwise a picture page reads its picture when it is drawn.
    virtual bool PreparesPictures() const { return false; }
    // A picture page was painted without its picture: the view prepares it and paints the page again.
    virtual void PictureWanted() {}

    // Editing support around clicks and row commands.
    virtual void PlaceCellEditor() {}
    virtual void QueueRepaint(const Rect& rect) { (void)rect; }
    virtual void InvalidateWindow() {}
    virtual void TakeFocus() {}
    // Before a row is deleted the current cell moves to the cell found upwards.
    virtual void MoveCurrentCellUp() {}

    // Values carried from an earlier archive into a new one while documents are read.
    virtual void RememberCellValue(const std::string& id, const std::string& text) {
        (void)id;
        (void)text;
    }
    virtual void AddIdValue(CObjBase* item, const std::string& id) {
        (void)item;
        (void)id;
    }
    virtual std::string TakeCellValue(const std::string& id) {
        (void)id;
        return {};
    }
    virtual bool ApplyCellValue(CObjBase* target, const std::string& id) {
        (void)target;
        (void)id;
        return false;
    }
    virtual CObjBase* FindCellById(const std::string& id) {
        (void)id;
        return nullptr;
    }

    // The open archive's warning, stored with it.
    virtual int WarningLevel() const { return 0; }
    virtual void SetWarningLevel(int level) { (void)level; }
    virtual void SetWarningText(const std::string& text) { (void)text; }
};

} // namespace forms
