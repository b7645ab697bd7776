/*
 * Checks window messages between widgets, and a list control whose cells follow their columns.
 * Handlers are registered per widget and message number; sending calls the handler at once and
 * returns its result, while posting leaves the message in the event queue until the test runs
 * sendPostedEvents.
 */
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Messages.h"
#include "WidgetApp.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

class WindowMessages : public ::testing::Test {
protected:
    // Qt needs the application object before the first widget is created.
    WindowMessages() { EnsureWidgetApp(); }
};

TEST_F(WindowMessages, SentMessagesAnswerPostedOnesWaitAndCarryTheirText) {
    QWidget owner;
    std::string seen;
    ui::OnMessage(&owner, ui::WM_USER + 7, [&seen](ui::WPARAM w, ui::LPARAM l) {
        seen += std::to_string(w) + ":" + std::to_string(l) + ";";
        return ui::LRESULT(42);
    });
    EXPECT_EQ(ui::SendMessage(&owner, ui::WM_USER + 7, 3, 4), 42);
    EXPECT_EQ(ui::SendMessage(&owner, ui::WM_USER + 8, 3, 4), 0) << "no handler";
    EXPECT_EQ(ui::SendMessage(nullptr, ui::WM_USER + 7), 0);
    // Neither the unhandled message number nor the null window reached the handler.
    EXPECT_EQ(seen, "3:4;");

    ui::PostMessage(&owner, ui::WM_USER + 7, 5, 6);
    EXPECT_EQ(seen, "3:4;") << "not before the event loop gets to it";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(seen, "3:4;5:6;");

    std::string text;
    ui::OnMessage(&owner, ui::WM_USER + 9, [&text](ui::WPARAM, ui::LPARAM l) {
        // The number carries the address of the text; the characters are copied during the call.
        text = reinterpret_cast<const char*>(l);
        return ui::LRESULT(0);
    });
    {
        auto sender = std::make_unique<std::string>("U12");
        ui::PostTextMessage(&owner, ui::WM_USER + 9, 1040, *sender);
        // Destroys the sender's string before delivery, so a message that merely pointed to it
        // would fail here.
        sender.reset();
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(text, "U12") << "the text outlives its sender";
}

TEST_F(WindowMessages, MessagesToAGoneWindowAreDropped) {
    auto owner = std::make_unique<QWidget>();
    int calls = 0;
    ui::OnMessage(owner.get(), ui::WM_USER, [&calls](ui::WPARAM, ui::LPARAM) {
        ++calls;
        return ui::LRESULT(0);
    });
    ui::PostMessage(owner.get(), ui::WM_USER);
    // The window goes while its message is still queued.
    owner.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 0);
}

TEST_F(WindowMessages, ListColumnsMoveTheirCellsWhenInsertedAndDeleted) {
    ui::ListCtrl list;
    EXPECT_EQ(list.GetColumnCount(), 0);
    list.InsertColumn(0, "姓名", ui::LVCFMT_LEFT, 80);
    list.InsertColumn(1, "职务", ui::LVCFMT_RIGHT, 60);
    const int row = list.InsertItem(0, "张三");
    list.SetItemText(row, 1, "科长");
    list.SetItemData(row, 77);
    // Inserting at 1 pushes "职务" to column 2 along with its cell, format and width; the new
    // column's cell starts empty.
    EXPECT_EQ(list.InsertColumn(1, "性别", ui::LVCFMT_CENTER, 40), 1);
    EXPECT_EQ(list.GetColumnCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), "张三");
    EXPECT_EQ(list.GetItemText(0, 1), "");
    EXPECT_EQ(list.GetItemText(0, 2), "科长");
    EXPECT_EQ(list.GetColumnHeading(2), "职务");
    EXPECT_EQ(list.GetColumnFormat(2), ui::LVCFMT_RIGHT);
    EXPECT_EQ(list.GetColumnWidth(2), 60);
    EXPECT_TRUE(list.DeleteColumn(0));
    EXPECT_EQ(list.GetColumnHeading(0), "性别");
    EXPECT_EQ(list.GetItemText(0, 1), "科长");
    // The data belongs to the row, so column changes leave it alone.
    EXPECT_EQ(list.GetItemData(0), 77u);
    EXPECT_FALSE(list.SetItemText(5, 0, "x"));
    EXPECT_EQ(list.InsertItem(99, "李四"), 1) << "a row past the end is appended";
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemText(0, 0), "李四");
    EXPECT_FALSE(list.GetCheck(0)) << "no check boxes without the style";
    list.SetExtendedStyle(ui::LVS_EX_CHECKBOXES);
    EXPECT_TRUE(list.SetCheck(0, true));
    // State image 2 is the ticked box, 1 the empty one.
    EXPECT_EQ(list.GetItemState(0, ui::LVIS_STATEIMAGEMASK), ui::IndexToStateImageMask(2));
}

} // namespace
