// The screenshots the widget tests leave for people to look at.
#include "AppTestSupport.h"

#include <gtest/gtest-spi.h>

#include <QFile>

#include <unistd.h>

TEST(Screens, ASaveMakesItsFoldersAndOneThatCannotBeMadeFailsTheTest) {
    EnsureApp();
    QWidget widget;
    widget.resize(20, 10);
    const std::string top = "screens_test_" + std::to_string(getpid());
    const QDir folder(QStringLiteral(VELM_SCREENS_DIR "/") + QString::fromStdString(top));
    ASSERT_TRUE(SaveScreen(widget, top + "/archive/search"));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("archive/search.png"))));

    // A file stands where the folder should be: nothing is saved, and the test is told.
    QFile blocker(folder.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    testing::TestPartResultArray failures;
    bool saved = true;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        saved = SaveScreen(widget, top + "/blocked/screen");
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).failed());
    QDir(folder).removeRecursively();
}
