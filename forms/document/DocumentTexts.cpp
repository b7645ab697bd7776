/*
 * Walks the pages of a form document and stops at the first text that GBK cannot hold.
 * CheckDocumentTexts keeps one TextCheck for the whole walk; it goes from page to layers, cells
 * and titles, and each text ends in Text, which builds the message. A false result passes straight
 * up through the callers, so the message of the first fault is the one reported.
 */
#include "forms/document/DocumentTexts.h"

#include "forms/model/CObjLayer.h"
#include "forms/model/CObjLayerCellItem.h"
#include "forms/model/CObjPageTitle.h"
#include "platform/text/Gbk.h"

#include <optional>

namespace forms {
namespace {

// The first character of the text that GBK cannot hold.
std::optional<std::string> FirstOutsideGbk(const std::string& text) {
    // NextCodePoint moves pos past the character it decodes; start keeps the beginning, so the
    // substring holds exactly that character's bytes. ASCII skips the table lookup, and U+FFFD,
    // the Unicode replacement character, is refused without one.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t cp = text::NextCodePoint(text, pos);
        if (cp >= 0x80 && (cp == 0xFFFD || !text::GbkCodeOf(cp))) {
            return text.substr(start, pos - start);
        }
    }
    return std::nullopt;
}

class TextCheck {
public:
    // The page number is set first because Text puts it into the message. The && chain ends at the
    // first failing part, so no later check can overwrite m_error.
    bool Page(const CObjPageItem& page, int number) {
        m_page = number;
        return Base(page, "") && Text(page.m_footnote, "的附注") && Text(page.m_tableNumberText, "的表号") &&
               Text(page.m_imageId, "的图片编号") && Layer(page.m_rootLayer) && Titles(page);
    }
    const std::string& Error() const { return m_error; }

private:
    bool Titles(const CObjPageItem& page) {
        for (const auto& title : page.m_titles) {
            if (!Base(*title, "的页标题")) {
                return false;
            }
        }
        return true;
    }
    bool Layer(const CObjLayer& layer) {
        if (!Base(layer, "的图层")) {
            return false;
        }
        // Child layers are checked to their full depth before the layer's own cells, so a fault in
        // a nested layer is reported first.
        for (const auto& child : layer.m_childLayers) {
            if (!Layer(*child)) {
                return false;
            }
        }
        for (const auto& cell : layer.m_cells) {
            const std::string where =
                "第" + std::to_string(cell->m_row) + "行第" + std::to_string(cell->m_column) + "列的单元格";
            if (!Base(*cell, where) || !Text(cell->m_group, where + "的选项组")) {
                return false;
            }
            for (const std::string& choice : cell->m_choices) {
                if (!Text(choice, where + "的选项")) {
                    return false;
                }
            }
        }
        return true;
    }
    // Both ids share one label, so the message does not tell which of the two holds the character.
    bool Base(const CObjBase& item, const std::string& what) {
        return Text(item.m_text, what) && Text(item.m_id, what + "的编号") && Text(item.m_secondId, what + "的编号");
    }
    bool Text(const std::string& text, const std::string& what) {
        const std::optional<std::string> outside = FirstOutsideGbk(text);
        if (!outside) {
            return true;
        }
        // For a cell at row 2, column 3 of page 1 the text reads
        // "第1页第2行第3列的单元格含有GBK无法表示的字符“😀”，无法保存。".
        m_error = "第" + std::to_string(m_page) + "页" + what + "含有GBK无法表示的字符“" + *outside + "”，无法保存。";
        return false;
    }

    int m_page = 0;
    std::string m_error;
};

} // namespace

// An empty list passes. The list must hold no null pointer, and error is written only on failure.
bool CheckDocumentTexts(const std::vector<std::unique_ptr<CObjPageItem>>& pages, std::string& error) {
    TextCheck check;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (!check.Page(*pages[i], static_cast<int>(i + 1))) {
            error = check.Error();
            return false;
        }
    }
    return true;
}

} // namespace forms
