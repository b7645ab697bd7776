#include "forms/draw/ItemRecords.h"

namespace forms {

LogFont DefaultItemFont(int height) {
    LogFont font;
    font.SetHeight(height);
    font.SetClipPrecision(kClipLhAngles);
    font.SetCharSet(kCharsetGb2312);
    font.SetFaceName("宋体");
    return font;
}

} // namespace forms
