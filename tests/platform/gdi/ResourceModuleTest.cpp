// Bitmaps of a resource module: decoded once, however often a window draws them, and each handed out bitmap
// changeable without touching the module's.
#include "platform/gdi/ResourceModule.h"
#include "tests/platform/gdi/GuiApp.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Encodes in memory, so the test needs no picture file.
QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(ResourceModule, ABitmapIsDecodedOnceAndItsCopiesChangeAlone) {
    EnsureGuiApp();
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QByteArray png = Png(picture);
    // The entries point into png's buffer, so png has to stay alive and unchanged while the module
    // is in use. The 13 is the length of the text without its terminator.
    const VelmResourceEntry table[] = {
        {7, reinterpret_cast<const unsigned char*>(png.constData()), static_cast<unsigned>(png.size())},
        {8, reinterpret_cast<const unsigned char*>("not a picture"), 13}};
    const gdi::ResourceModule module(table, 2);

    gdi::Bitmap first = module.LoadBitmap(7);
    const gdi::Bitmap second = module.LoadBitmap(7);
    ASSERT_FALSE(first.IsNull());
    // Equal cache keys mean both bitmaps still share one QImage's pixel data.
    EXPECT_EQ(first.Image().cacheKey(), second.Image().cacheKey()) << "the second load decoded the bytes again";

    // Writing to the first copy must detach it: both a fresh load and the copy taken earlier still
    // show red.
    first.SetPixel(0, 0, gdi::RGB(0, 0, 255));
    EXPECT_EQ(module.LoadBitmap(7).GetPixel(0, 0), gdi::RGB(255, 0, 0));
    EXPECT_EQ(second.GetPixel(0, 0), gdi::RGB(255, 0, 0));

    EXPECT_TRUE(module.LoadBitmap(8).IsNull());
    EXPECT_TRUE(module.LoadBitmap(8).IsNull()) << "bytes that do not decode stay refused";
    // Id 9 has no entry in the table, and the answer is a null bitmap just as for undecodable
    // bytes.
    EXPECT_TRUE(module.LoadBitmap(9).IsNull());
}

} // namespace
