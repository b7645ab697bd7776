#pragma once

#include "forms/draw/StyleSelection.h"
#include "forms/draw/ItemRecords.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gdi {
class Dc;
}

namespace forms {

class FormArchive;
class FormServices;
class CObjLayerCellItem;

// Marks an item made to read its record: it takes its ids from the record instead of drawing new ones.
struct ForReading {
    explicit ForReading() = default;
};

// The common base of every item of an electronic form (page, layer, table cell, page title): one drawing
// style, a text, a rectangle in page coordinates and two identifiers, and the base record that every
// item's record in the form document carries.
class CObjBase {
public:
    CObjBase();
    explicit CObjBase(ForReading);
    virtual ~CObjBase();
    CObjBase(const CObjBase&) = delete;
    CObjBase& operator=(const CObjBase&) = delete;

    // Document stamps after which the base record holds the font size and the second id.
    static constexpr std::int32_t kStampFontSize = 20130227;
    static constexpr std::int32_t kStampSecondId = 20130407;

    virtual void Serialize(FormArchive& ar);
    virtual void Refresh(const FormServices& services);
    virtual CObjBase* FindById(std::string_view id);
    virtual void Draw(const FormServices& services, gdi::Dc& dc);
    virtual void Layout(const FormServices& services);
    virtual std::string GetClassName() const;
    virtual void ReleaseResources();
    virtual bool ConfirmDelete();
    virtual CObjBase* HitTest(const FormServices& services, unsigned flags, int x, int y);
    virtual CObjLayerCellItem* NextCellAfter(int request, CObjLayerCellItem* cell);
    virtual bool ContainsCell(const CObjLayerCellItem* cell) const;
    // Copies the text format, text, font, pen, brush, rectangle, text colour, ids and font size.
    virtual void CopyTo(CObjBase& target) const;

    void SelectStyle(gdi::Dc& dc);
    void RestoreStyle(gdi::Dc& dc);

    // The item's own style as a free-standing style (for SelectStyle and RestoreStyle).
    std::int32_t m_brushOn = 1;
    LogBrush m_brush = kDefaultItemBrush;
    std::int32_t m_penOn = 1;
    LogPen m_pen;
    ColorRef m_textColor = 0;
    // The unzoomed font height; items that scale with the view set the font's height from it.
    std::int32_t m_fontSize = 14;
    LogFont m_font;
    std::uint32_t m_textFormat = gdi::DT_CENTER | gdi::DT_VCENTER;
    Rect m_rect;
    std::string m_text;
    std::string m_id;
    // Parent id (AD03.PID) of the stored files that belong to the item.
    std::string m_secondId;
    // Not stored: the page number the form view gives a page.
    std::int32_t m_displayNumber = 0;

protected:
    // The base record: written always in full, read with the gates of the document stamp.
    void SerializeBase(FormArchive& ar);

private:
    StyleSelection m_styleSelection;
};

} // namespace forms
