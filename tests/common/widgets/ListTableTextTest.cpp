/*
 * Pins the tab-separated list text: zero-width columns vanish, short rows are filled with empty
 * cells, and no line break ends it.
 */
#include "common/widgets/ListTableText.h"

#include <gtest/gtest.h>

TEST(ListTableText, LeavesOutHiddenColumnsAndKeepsEmptyCells) {
    const std::string text = BuildListTableText({"序号", "id", "姓名", "职务"}, {40, 0, 80, 80},
                                                {{"1", "P1", "", "科长"}, {"2", "P2", "李四"}});
    EXPECT_EQ(text, "序号\t姓名\t职务\r\n1\t\t科长\r\n2\t李四\t");
    EXPECT_EQ(BuildListTableText({"a"}, {10}, {}), "a");
}
