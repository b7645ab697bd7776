#include "forms/draw/ItemRecords.h"

namespace forms {

LogFont DefaultItemFont(int height) {
    // Every item read or made starts from this font: its face name is turned into its stored bytes once, not
    // once an item (a form of a thousand cells made a thousand conversions).
    static const LogFont face = [] {
        LogFont font;
        font.SetClipPrecision(kClipLhAngles);
        font.SetCharSet(kCharsetGb2312);
        font.SetFaceName("宋体");
        return font;
    }();
    LogFont font = face;
    font.SetHeight(height);
    return font;
}

} // namespace forms
