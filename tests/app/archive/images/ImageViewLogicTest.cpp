/*
 * Checks zoom stepping, the view rectangles and the undo history behind the image windows with
 * plain numbers and no window. Two tests walk tables of cases and print the row's name on a
 * failure. The history test is one sequence in which each step builds on the state the previous
 * one left.
 */
#include "app/archive/images/BrowserGeometry.h"
#include "app/archive/images/ImageHistory.h"
#include "app/archive/images/ZoomSteps.h"

#include <gtest/gtest.h>

using namespace imageview;

TEST(ImagePreviewZoom, StepsFromEveryEntry) {
    struct Row {
        const char* name;
        int entry;
        double fit;
        int in;
        int out;
    };
    // An entry at either end of the list steps to itself, while best fit with nothing beyond it
    // gives 0. From 1:1 the steps are 6 and 4, passing over entry 5.
    const Row rows[] = {
        {"best fit 0.3", kBestFitEntry, 0.3, 3, 2},   // 50 % and 25 %
        {"best fit 0.05", kBestFitEntry, 0.05, 1, 0}, // nothing smaller than 10 %
        {"best fit 3.0", kBestFitEntry, 3.0, 0, 7},   // nothing larger than 200 %
        {"10 %", 1, 0.3, 2, 1},
        {"200 %", kLastEntry, 0.3, kLastEntry, 6},
        {"1:1", kOneToOneEntry, 0.3, 6, 4},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ZoomInEntry(r.entry, r.fit), r.in) << r.name;
        EXPECT_EQ(ZoomOutEntry(r.entry, r.fit), r.out) << r.name;
    }
    EXPECT_DOUBLE_EQ(EntryFactor(kOneToOneEntry, 0.3), 1.0);
    EXPECT_DOUBLE_EQ(EntryFactor(kBestFitEntry, 0.3), 0.3);
    EXPECT_DOUBLE_EQ(EntryFactor(3, 0.3), 0.5);
}

TEST(ImageBrowserGeometry, RectanglesCentreSmallPicturesAndFollowTheScrollOfLargeOnes) {
    struct Row {
        const char* name;
        int w, h;
        double zoom;
        int clientW, clientH, x, y;
        gdi::Rect source, destination, image;
    };
    // In "wide only" the scroll of 30 at zoom 0.5 starts the source at 30 / 0.5 = 60, and 400
    // client pixels cover 800 source pixels, hence 860. The zoomed height of 50 is centred at (300
    // - 50) / 2 = 125.
    const Row rows[] = {
        {"small, centred", 100, 50, 1.0, 400, 300, 0, 0, {0, 0, 100, 50}, {150, 125, 250, 175}, {150, 125, 250, 175}},
        {"large, scrolled",
         1000,
         800,
         1.0,
         400,
         300,
         120,
         40,
         {120, 40, 520, 340},
         {120, 40, 520, 340},
         {0, 0, 1000, 800}},
        {"wide only", 1000, 100, 0.5, 400, 300, 30, 0, {60, 0, 860, 100}, {30, 125, 430, 175}, {0, 125, 500, 175}},
        {"doubled", 100, 100, 2.0, 100, 100, 50, 50, {25, 25, 75, 75}, {50, 50, 150, 150}, {0, 0, 200, 200}},
    };
    for (const Row& r : rows) {
        const ViewRects v = ComputeRects(r.w, r.h, r.zoom, r.clientW, r.clientH, r.x, r.y);
        EXPECT_EQ(v.source, r.source) << r.name;
        EXPECT_EQ(v.destination, r.destination) << r.name;
        EXPECT_EQ(v.image, r.image) << r.name;
    }
    // The tighter side decides: 400 / 800 = 0.5, 300 / 1000 = 0.3.
    EXPECT_DOUBLE_EQ(FitZoom(400, 300, 800, 1000), 0.3);
    EXPECT_DOUBLE_EQ(FitZoom(400, 300, 100, 100), 3.0) << "small pictures fit above 1";
    EXPECT_EQ(ZoomedSize(101, 33, 0.5).width, 51);
}

TEST(ImageBrowserHistory, EightStepsBackAndTheOldestDroppedOnTheNinth) {
    ImageHistory history;
    // The width serves as the image's identity in the checks below.
    auto image = [](int width) { return CHImg::CHImgSized(width, 1, 24, nullptr); };
    std::unique_ptr<CHImg> current = image(1);
    // Pushes widths 1 to 9 and leaves 10 as current, so the slots end up holding 2 to 9.
    for (int turn = 2; turn <= 10; ++turn) {
        history.Push(std::move(current));
        current = image(turn);
    }
    EXPECT_EQ(history.Position(), ImageHistory::kSlots);
    EXPECT_EQ(history.Slot(0)->GetDisplayWidth(), 2) << "the first image was dropped";
    int undone = 0;
    while (history.CanUndo(true)) {
        history.Undo(current);
        ++undone;
    }
    EXPECT_EQ(undone, 8);
    EXPECT_EQ(current->GetDisplayWidth(), 2);
    ASSERT_TRUE(history.CanRedo(true));
    history.Redo(current);
    EXPECT_EQ(current->GetDisplayWidth(), 3);
    // A new turn after undoing forgets what a redo would have brought back.
    history.Push(std::move(current));
    current = image(99);
    EXPECT_FALSE(history.CanRedo(true));
    history.Reset();
    EXPECT_EQ(history.Position(), 0);
    EXPECT_FALSE(history.CanUndo(true)) << "a new picture starts without history";
    EXPECT_FALSE(history.CanUndo(false));
}
