// The frame's command states ask whether the clipboard holds a node put out with "调出", for every command of
// every menu and task link shown. On X, asking the clipboard is a round trip to the server and to the program
// that owns it, slow on a busy machine: the answer comes from what this program put there, and another
// program's clipboard is never asked.
#include "tests/app/AppTestSupport.h"
#include "tests/app/StallCheck.h"
#include "tests/app/mainwin/MainWindowTestSupport.h"

#include "app/commands/CommandIds.h"
#include "org/persons/TransferDocument.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <chrono>
#include <thread>

namespace {

// Clipboard data whose owner takes a tenth of a second to say what it offers.
class SlowOwnerData : public QMimeData {
public:
    QStringList formats() const override {
        ++asked;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return QMimeData::formats();
    }
    mutable int asked = 0;
};

class ClipboardState : public MainWindowTest {
protected:
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        MainWindowTest::TearDown();
    }
};

TEST_F(ClipboardState, CommandStatesNeverAskAnotherProgramsClipboard) {
    Seed({Unit("u1", "单位", "", 1), Person("p1", "张三", "u1", 1)});
    ASSERT_TRUE(m_app->InitInstance());
    QApplication::processEvents();
    auto* data = new SlowOwnerData;
    data->setText("another program's text");
    QGuiApplication::clipboard()->setMimeData(data);
    const std::vector<int> menu = {cmd::kAddUnit, cmd::kDelete, cmd::kTransferOut, cmd::kTransferIn, cmd::kSortOrder};
    {
        apptest::StallCheck stalls;
        // A menu shown, then the task links painted twice: every item asks for the state.
        for (int round = 0; round < 3; ++round) {
            for (int id : menu) {
                Frame()->IsCommandEnabled(id);
            }
        }
        EXPECT_TRUE(stalls.NoStall());
    }
    EXPECT_EQ(data->asked, 0);
    EXPECT_FALSE(Frame()->IsCommandEnabled(cmd::kTransferIn)) << "another program's text holds no node";

    // A node put out is seen at the next state, until another program takes the clipboard.
    ASSERT_TRUE(transfer::PutTransferOnClipboard("p1"));
    EXPECT_TRUE(Frame()->IsCommandEnabled(cmd::kTransferIn));
    QGuiApplication::clipboard()->setMimeData(new SlowOwnerData);
    EXPECT_FALSE(Frame()->IsCommandEnabled(cmd::kTransferIn));
}

} // namespace
