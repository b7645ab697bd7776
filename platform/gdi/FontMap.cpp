/*
 * Maps Chinese face names to font families through one fixed table, used in two ways. Resolve
 * picks a family by checking what is installed at each call, while Install hands the whole
 * preference lists to Qt, so a QFont built directly from a mapped face finds them too.
 * InstalledFamily and HasGlyph start from Resolve and report what Qt makes of its answer.
 */
#include "platform/gdi/FontMap.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <array>
#include <mutex>

namespace gdi {
namespace {

struct Mapping {
    const char* face;
    const char* families[3];
};

// First family that is installed wins; the others are fall-backs in order.
constexpr std::array<Mapping, 14> kMap = {{
    {"宋体", {"AR PL UMing CN", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei"}},
    {"新宋体", {"AR PL UMing CN", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei"}},
    {"SimSun", {"AR PL UMing CN", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei"}},
    {"NSimSun", {"AR PL UMing CN", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei"}},
    {"黑体", {"WenQuanYi Zen Hei", "WenQuanYi Micro Hei", "AR PL UMing CN"}},
    {"SimHei", {"WenQuanYi Zen Hei", "WenQuanYi Micro Hei", "AR PL UMing CN"}},
    {"微软雅黑", {"WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "AR PL UMing CN"}},
    {"Microsoft YaHei", {"WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "AR PL UMing CN"}},
    {"仿宋_GB2312", {"AR PL UKai CN", "AR PL UMing CN", "WenQuanYi Zen Hei"}},
    {"仿宋", {"AR PL UKai CN", "AR PL UMing CN", "WenQuanYi Zen Hei"}},
    {"FangSong", {"AR PL UKai CN", "AR PL UMing CN", "WenQuanYi Zen Hei"}},
    {"楷体_GB2312", {"AR PL UKai CN", "AR PL UMing CN", "WenQuanYi Zen Hei"}},
    {"楷体", {"AR PL UKai CN", "AR PL UMing CN", "WenQuanYi Zen Hei"}},
    {"KaiTi", {"AR PL UKai CN", "AR PL UMing CN", "WenQuanYi Zen Hei"}},
}};

// Compares the whole name byte for byte, case included, so "simsun" is not found and Resolve
// passes it on unchanged.
const Mapping* Find(std::string_view face) {
    for (const Mapping& m : kMap) {
        if (face == m.face) {
            return &m;
        }
    }
    return nullptr;
}

} // namespace

QString FontMap::Resolve(std::string_view faceUtf8) {
    const Mapping* m = Find(faceUtf8);
    if (m == nullptr) {
        return QString::fromUtf8(faceUtf8.data(), static_cast<qsizetype>(faceUtf8.size()));
    }
    const QStringList installed = QFontDatabase::families();
    for (const char* family : m->families) {
        if (installed.contains(QString::fromLatin1(family))) {
            return QString::fromLatin1(family);
        }
    }
    // With no candidate installed the first is still returned, which leaves the choice of a
    // replacement to Qt's own matching.
    return QString::fromLatin1(m->families[0]);
}

void FontMap::Install() {
    static std::once_flag once;
    // Later calls return without touching the substitutions, and a concurrent first call waits
    // until they are in place.
    std::call_once(once, [] {
        for (const Mapping& m : kMap) {
            QStringList families;
            for (const char* f : m.families) {
                families << QString::fromLatin1(f);
            }
            QFont::insertSubstitutions(QString::fromUtf8(m.face), families);
        }
    });
}

QString FontMap::InstalledFamily(std::string_view faceUtf8) {
    QFont font(Resolve(faceUtf8));
    font.setPixelSize(12);
    // QFontInfo describes the font Qt matched, whereas QFont::family() would only repeat the
    // requested name.
    return QFontInfo(font).family();
}

bool FontMap::HasGlyph(std::string_view faceUtf8, char32_t ch) {
    QFont font(Resolve(faceUtf8));
    font.setPixelSize(16);
    // Without this Qt may borrow missing glyphs from other fonts, and the answer would no longer
    // be about this face alone.
    font.setStyleStrategy(QFont::NoFontMerging);
    QRawFont raw = QRawFont::fromFont(font);
    return raw.isValid() && raw.supportsCharacter(static_cast<uint>(ch));
}

} // namespace gdi
