/*
 * Stores and draws a free text whose place is kept as fractions of the owning page's sheet.
 * Drawing works the rectangle out anew from the owner's current m_rect, so the text follows the
 * page when it moves or is zoomed. Placeholders are filled in at that moment from the session, and
 * the stored text keeps them.
 */
#include "forms/model/CObjPageTitle.h"

#include "forms/io/FormArchive.h"
#include "forms/draw/DrawHelpers.h"
#include "forms/hooks/FormServices.h"
#include "forms/model/CObjPageItem.h"
#include "forms/text/DrawFittedText.h"
#include "forms/util/Numbers.h"

#include <array>
#include <utility>

namespace forms {

// The base part comes first, then four doubles without tags: reading and writing must keep the
// same order.
void CObjPageTitle::Serialize(FormArchive& ar) {
    SerializeBase(ar);
    if (ar.IsStoring()) {
        ar.WriteDouble(m_topFraction);
        ar.WriteDouble(m_leftFraction);
        ar.WriteDouble(m_rightFraction);
        ar.WriteDouble(m_lineSpacing);
    } else {
        m_topFraction = ar.ReadDouble();
        m_leftFraction = ar.ReadDouble();
        m_rightFraction = ar.ReadDouble();
        m_lineSpacing = ar.ReadDouble();
    }
}

// Placeholders of the cover pages and the person's field that replaces them, in the order they are tried.
void CObjPageTitle::Draw(const FormServices& services, gdi::Dc& dc) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kPlaceholders = {{
        {"#dw#", "DW"},
        {"#zw#", "ZW"},
        {"#xm#", "MC"},
    }};
    ItemView& v = services.View();
    if (!m_owner) {
        return;
    }
    const Rect& sheet = m_owner->m_rect;
    const double w = sheet.Width();
    const double h = sheet.Height();
    const Rect rect(TruncToInt(sheet.left + w * m_leftFraction), TruncToInt(sheet.top + h * m_topFraction),
                    TruncToInt(sheet.right - w * m_rightFraction), sheet.bottom);
    if (!v.IsRectVisible(rect)) {
        return;
    }
    SelectStyle(dc);
    std::string text = m_text;
    bool replaced = false;
    for (const auto& [placeholder, column] : kPlaceholders) {
        if (text.find(placeholder) == std::string::npos) {
            continue;
        }
        ArchiveSession& session = services.Session();
        // Without an owner person the value is empty, so the placeholder just disappears.
        std::string value = session.HasOwner() ? "  " + session.OwnerField(column) : std::string();
        // The search goes on behind the inserted value, so a value that itself contains the
        // placeholder cannot loop forever.
        for (std::size_t at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + value.size())) {
            text.replace(at, placeholder.size(), value);
        }
        replaced = true;
        // One kind of placeholder per text: after "#dw#" a "#xm#" in the same text stays as it is.
        break;
    }
    DrawFittedText(dc, text, rect.left, rect.top, rect.right, rect.bottom, m_textFormat, m_lineSpacing, true);
    if (replaced) {
        DrawLine(dc, rect.left + 90, rect.top + 26, rect.left + 90 + TruncToInt(w * 0.296), rect.top + 26, 0, 1);
    }
    RestoreStyle(dc);
}

} // namespace forms
