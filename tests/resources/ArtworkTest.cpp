/*
 * Checks the bitmaps the programs carry: that each catalogued picture loads at its stated size,
 * that key colours sit where drawing expects them, and that a bad module is refused. Pictures come
 * from the program's and the setup's own resources or from a library loaded at run time, which
 * yields null and an error text on failure.
 */
#include "resources/ArtworkCatalogue.h"
#include "resources/ProgramResources.h"
#include "resources/SetupResources.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void EnsureGuiApp() {
    if (QCoreApplication::instance() == nullptr) {
        // Qt keeps references to argc and argv for as long as the application lives, so they are
        // static.
        static int argc = 1;
        static char name[] = "test_resources";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
}

class Artwork : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApp(); }
};

TEST_F(Artwork, EveryIdExistsAtItsSizeInItsModule) {
    std::string error;
    auto drapnel = resources::LoadDrapnel(VELM_PROGRAM_DIR, error);
    ASSERT_NE(drapnel, nullptr) << error;
    const gdi::ResourceModule& program = resources::ProgramResources();
    for (const resources::ArtworkEntry& e : resources::kArtwork) {
        // The catalogue entry names the module that must hold the picture; anything but Program or
        // Setup means the loaded library.
        const gdi::ResourceModule& module = e.module == resources::Module::Program ? program
                                            : e.module == resources::Module::Setup ? resources::SetupResources()
                                                                                   : *drapnel;
        const gdi::Bitmap bitmap = module.LoadBitmap(e.id);
        ASSERT_FALSE(bitmap.IsNull()) << "bitmap " << e.id << " (" << e.what << ")";
        EXPECT_EQ(bitmap.Width(), e.width) << e.id;
        EXPECT_EQ(bitmap.Height(), e.height) << e.id;
    }
    EXPECT_FALSE(program.HasBitmap(202)) << "edition artwork lives only in the resource module";
}

TEST_F(Artwork, TheEditionModuleHoldsTheThreeEditionPictures) {
    std::string error;
    // The same folder with a trailing slash must work too.
    auto drapnel = resources::LoadDrapnel(VELM_PROGRAM_DIR "/", error);
    ASSERT_NE(drapnel, nullptr) << error;
    for (int id : {199, 202, 203}) {
        EXPECT_TRUE(drapnel->HasBitmap(id)) << id;
    }
}

TEST_F(Artwork, ButtonsCarryTheirTransparentColours) {
    const gdi::ResourceModule& program = resources::ProgramResources();
    const gdi::Bitmap close = program.LoadBitmap(145);
    const gdi::Bitmap hover = program.LoadBitmap(144);
    const gdi::Bitmap unfold = program.LoadBitmap(268);
    const gdi::Bitmap up = program.LoadBitmap(242);
    EXPECT_EQ(close.GetPixel(0, 0), resources::kCloseNormalKey);
    // The corner shows the key colour while the centre does not, so the cross survives when the
    // key is made transparent.
    EXPECT_NE(close.GetPixel(7, 7), resources::kCloseNormalKey) << "the cross is drawn at the centre";
    EXPECT_NE(hover.GetPixel(7, 7), resources::kCloseHoverKey);
    for (int y = 0; y < unfold.Height(); ++y) {
        for (int x = 0; x < unfold.Width(); ++x) {
            // Fatal, so the first wrong pixel ends the test instead of reporting every one.
            ASSERT_NE(unfold.GetPixel(x, y), resources::kFoldKey) << "the tab is drawn edge to edge";
        }
    }
    EXPECT_EQ(up.GetPixel(0, 0), resources::kMagentaKey);
}

TEST_F(Artwork, AMissingOrForeignModuleIsReported) {
    QTemporaryDir empty;
    std::string error;
    // An empty folder has no library to load.
    EXPECT_EQ(resources::LoadDrapnel(empty.path().toStdString(), error), nullptr);
    EXPECT_FALSE(error.empty());
    // A file that is not a library is refused as well.
    QFile fake(empty.path() + QStringLiteral("/Drapnel.so"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();
    // Cleared so that the next check proves this call wrote the error, not the one before.
    error.clear();
    EXPECT_EQ(resources::LoadDrapnel(empty.path().toStdString(), error), nullptr);
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_EQ(gdi::ResourceModule::Load("Drapnel.so", error), nullptr) << "only absolute paths are loaded";
}

} // namespace
