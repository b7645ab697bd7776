/*
 * Checks that trying to save a null image registers a non-fatal test failure.
 */
#include "tests/ScreenTestSupport.h"

#include <gtest/gtest-spi.h>

TEST(ScreenSupport, AScreenThatCannotBeSavedFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(SaveImage(QImage(), "screen-support/empty"), "the screen cannot be saved");
}
