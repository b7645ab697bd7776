/*
 * Checks that font, pen and brush records keep their exact byte layout through a round trip, and
 * that Chinese face names resolve to fonts installed on the machine. The record tests work on
 * plain bytes, while those that build fonts call EnsureGuiApp first. The face cases also run
 * FontMap::Install before any lookup, and their outcome depends on the font families present.
 */
#include "platform/gdi/Font.h"
#include "platform/gdi/FontMap.h"
#include "platform/gdi/LogBrush.h"
#include "platform/gdi/LogFont.h"
#include "platform/gdi/LogPen.h"

#include "GuiApp.h"

#include <QFontInfo>
#include <gtest/gtest.h>

using namespace gdi;

TEST(LogFont, KeepsEveryByteOfAStoredRecord) {
    // Numbers lie low byte first: F4 FF FF FF is -12 and BC 02 is 0x02BC, 700. The face name fills
    // bytes 28 to 59.
    std::array<std::uint8_t, 60> raw{};
    raw[0] = 0xF4; // height -12
    raw[1] = raw[2] = raw[3] = 0xFF;
    raw[16] = 0xBC; // weight 700
    raw[17] = 0x02;
    raw[23] = 134;
    raw[25] = 16;
    const std::uint8_t face[] = {0xCB, 0xCE, 0xCC, 0xE5, 0}; // 宋体 in GBK
    std::memcpy(raw.data() + 28, face, sizeof face);
    raw[40] = 0xAB; // left-over bytes after the terminator must survive
    raw[59] = 0xCD;
    LogFont lf;
    ASSERT_TRUE(lf.FromBytes(raw.data(), raw.size()));
    EXPECT_EQ(lf.Height(), -12);
    EXPECT_EQ(lf.Weight(), 700);
    EXPECT_EQ(lf.CharSet(), 134);
    EXPECT_EQ(lf.ClipPrecision(), 16);
    EXPECT_EQ(lf.FaceName(), "宋体");
    EXPECT_EQ(lf.Bytes(), raw);
    // One byte short of the 60-byte record is refused.
    EXPECT_FALSE(lf.FromBytes(raw.data(), 59));
}

TEST(LogFont, FaceNameIsStoredAsGbkAndCutToFit) {
    LogFont lf("仿宋_GB2312", 18, 700);
    // Two Chinese characters at two bytes each plus the seven of "_GB2312" make 11.
    EXPECT_EQ(lf.FaceNameGbk().size(), 11u);
    EXPECT_EQ(lf.FaceName(), "仿宋_GB2312");
    EXPECT_EQ(lf.CharSet(), 134);
    // 20 + 6 * 2 = 32 bytes would fill the field and leave no terminator. Five of the characters
    // end at 30, and a sixth cannot be split to use byte 31.
    std::string longFace(20, 'x');
    longFace += "宋宋宋宋宋宋";
    ASSERT_TRUE(lf.SetFaceName(longFace));
    EXPECT_EQ(lf.FaceNameGbk().size(), 30u) << "cut before a two-byte character that would not fit";
    EXPECT_EQ(lf.Bytes()[59], 0);
}

TEST(LogPenAndBrush, RoundTripTheirBytes) {
    LogPen pen{PS_NULL, 2, 3, 0x123456};
    auto bytes = pen.ToBytes();
    EXPECT_EQ(bytes[0], 5);
    // The colour starts at byte 12 with its lowest byte, so 0x123456 begins with 0x56.
    EXPECT_EQ(bytes[12], 0x56);
    LogPen back;
    ASSERT_TRUE(back.FromBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(back, pen);
    LogBrush brush{BS_HATCHED, 0xFFFFFF, 6};
    LogBrush brushBack;
    auto b = brush.ToBytes();
    ASSERT_TRUE(brushBack.FromBytes(b.data(), b.size()));
    EXPECT_EQ(brushBack, brush);
    EXPECT_EQ(b[8], 6);
}

struct FaceCase {
    const char* face;
    const char* family;
};

// GoogleTest accepts only ASCII letters, digits and underscores in a case name, so the Chinese
// faces get theirs by index. kNames must keep the order and length of the value list below.
std::string FaceName(const ::testing::TestParamInfo<FaceCase>& info) {
    static const char* kNames[] = {"Song", "Hei", "FangSong", "Kai", "YaHei"};
    return kNames[info.index];
}

class MappedFace : public ::testing::TestWithParam<FaceCase> {
protected:
    void SetUp() override {
        EnsureGuiApp();
        FontMap::Install();
    }
};

TEST_P(MappedFace, DrawsChineseWithAnInstalledFont) {
    const FaceCase c = GetParam();
    EXPECT_EQ(FontMap::InstalledFamily(c.face).toStdString(), c.family);
    for (char32_t ch : {U'中', U'档', U'案', U'廉'}) {
        EXPECT_TRUE(FontMap::HasGlyph(c.face, ch)) << c.face << " lacks U+" << std::hex << unsigned(ch);
    }
    // The substitution also serves code that names the face directly.
    QFont direct(QString::fromUtf8(c.face));
    direct.setPixelSize(12);
    // QFontInfo reports the family actually matched, where QFont would just repeat the name asked
    // for.
    EXPECT_EQ(QFontInfo(direct).family().toStdString(), c.family);
}

INSTANTIATE_TEST_SUITE_P(SystemFaces, MappedFace,
                         ::testing::Values(FaceCase{"宋体", "AR PL UMing CN"}, FaceCase{"黑体", "WenQuanYi Zen Hei"},
                                           FaceCase{"仿宋_GB2312", "AR PL UKai CN"},
                                           FaceCase{"楷体_GB2312", "AR PL UKai CN"},
                                           FaceCase{"微软雅黑", "WenQuanYi Micro Hei"}),
                         FaceName);

TEST(Font, HeightsFollowTheirSign) {
    EnsureGuiApp();
    // A negative height is the em size, so -14 gives 14 pixels; a positive one is the whole cell,
    // which leaves the em at most that size.
    Font em("宋体", -14);
    EXPECT_EQ(em.QtFont().pixelSize(), 14);
    Font cell("宋体", 14);
    EXPECT_LE(cell.QtFont().pixelSize(), 14);
    Font bold("黑体", -18, 700);
    EXPECT_EQ(bold.QtFont().weight(), QFont::Bold);
}
