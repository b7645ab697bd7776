/*
 * Holds the state common to form items, reads and writes their base record, and supplies neutral
 * answers for the virtual methods that derived items replace. A derived Serialize is expected to
 * run SerializeBase before its own fields, as the base part leads the record. Drawing code
 * brackets its work with SelectStyle and RestoreStyle, which share one m_styleSelection.
 */
#include "forms/model/CObjBase.h"

#include "forms/io/FormArchive.h"
#include "common/text/Identifiers.h"
#include "platform/ui/core/MessageBox.h"

namespace forms {

CObjBase::CObjBase() : m_font(DefaultItemFont(14)), m_id(NewGuidString()), m_secondId(NewGuidString()) {}

// Both ids stay empty here; SerializeBase fills them and relies on the empty second id to tell
// that one must still be made.
CObjBase::CObjBase(ForReading) : m_font(DefaultItemFont(14)) {}

CObjBase::~CObjBase() = default;

void CObjBase::Serialize(FormArchive& ar) {
    SerializeBase(ar);
}

// Fields have no tags in the record, so the reading half must follow exactly the order of the
// writing half. A field added to one half only would shift everything read after it.
void CObjBase::SerializeBase(FormArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt32(m_textFormat);
        ar.WriteString(m_text);
        ar.WriteBytes(m_font.Bytes().data(), LogFont::kSize);
        ar.WriteInt32(m_penOn);
        ar.WriteUInt32(m_pen.style);
        ar.WriteInt32(m_pen.widthX);
        ar.WriteInt32(m_pen.widthY);
        ar.WriteUInt32(m_pen.colour);
        ar.WriteInt32(m_brushOn);
        ar.WriteUInt32(m_brush.style);
        ar.WriteUInt32(m_brush.colour);
        ar.WriteUInt32(m_brush.hatch);
        ar.WriteInt32(m_rect.left);
        ar.WriteInt32(m_rect.top);
        ar.WriteInt32(m_rect.right);
        ar.WriteInt32(m_rect.bottom);
        ar.WriteUInt32(m_textColor);
        ar.WriteString(m_id);
        ar.WriteInt32(m_fontSize);
        ar.WriteString(m_secondId);
        return;
    }
    m_textFormat = ar.ReadUInt32();
    m_text = ar.ReadString();
    std::uint8_t font[LogFont::kSize];
    // A font that cannot be read in full is ignored, and the item keeps the default from its
    // constructor.
    if (ar.ReadBytes(font, sizeof font)) {
        m_font.FromBytes(font, sizeof font);
    }
    m_penOn = ar.ReadInt32();
    m_pen.style = ar.ReadUInt32();
    m_pen.widthX = ar.ReadInt32();
    m_pen.widthY = ar.ReadInt32();
    m_pen.colour = ar.ReadUInt32();
    m_brushOn = ar.ReadInt32();
    m_brush.style = ar.ReadUInt32();
    m_brush.colour = ar.ReadUInt32();
    m_brush.hatch = ar.ReadUInt32();
    m_rect.left = ar.ReadInt32();
    m_rect.top = ar.ReadInt32();
    m_rect.right = ar.ReadInt32();
    m_rect.bottom = ar.ReadInt32();
    m_textColor = ar.ReadUInt32();
    m_id = ar.ReadString();
    // The comparison is strict: a document whose stamp equals kStampFontSize has no font size in
    // its record, and m_fontSize keeps its value.
    if (ar.Stamp() > kStampFontSize) {
        m_fontSize = ar.ReadInt32();
    }
    // Older records lack the second id. One is made so that stored files have a parent id to hang
    // on, but an id the item already has is kept.
    if (ar.Stamp() > kStampSecondId) {
        m_secondId = ar.ReadString();
    } else if (m_secondId.empty()) {
        m_secondId = NewGuidString();
    }
}

void CObjBase::Refresh(const FormServices&) {}

CObjBase* CObjBase::FindById(std::string_view) {
    return nullptr;
}

void CObjBase::Draw(const FormServices&, gdi::Dc&) {}

void CObjBase::Layout(const FormServices&) {}

std::string CObjBase::GetClassName() const {
    return "CObjBase";
}

void CObjBase::ReleaseResources() {}

bool CObjBase::ConfirmDelete() {
    // "No" is the default button, so pressing Enter by habit does not delete.
    return ui::MessageBox("确认要删除吗？", "提示", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) ==
           ui::IDYES;
}

CObjBase* CObjBase::HitTest(const FormServices&, unsigned, int, int) {
    return nullptr;
}

CObjLayerCellItem* CObjBase::NextCellAfter(int, CObjLayerCellItem*) {
    return nullptr;
}

bool CObjBase::ContainsCell(const CObjLayerCellItem*) const {
    return false;
}

void CObjBase::SelectStyle(gdi::Dc& dc) {
    m_styleSelection.Select(dc, m_brushOn != 0, m_brush, m_penOn != 0, m_pen, m_font, m_textColor);
}

void CObjBase::RestoreStyle(gdi::Dc& dc) {
    m_styleSelection.Restore(dc);
}

// The ids are copied too, so the target answers to the same ids as the source; a caller that needs
// a distinct item must give it new ones. m_displayNumber and the style selection stay the target's
// own.
void CObjBase::CopyTo(CObjBase& target) const {
    target.m_textFormat = m_textFormat;
    target.m_text = m_text;
    target.m_font = m_font;
    target.m_penOn = m_penOn;
    target.m_pen = m_pen;
    target.m_brushOn = m_brushOn;
    target.m_brush = m_brush;
    target.m_rect = m_rect;
    target.m_textColor = m_textColor;
    target.m_id = m_id;
    target.m_fontSize = m_fontSize;
    target.m_secondId = m_secondId;
}

} // namespace forms
