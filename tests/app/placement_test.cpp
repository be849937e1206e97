// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's remembered placement: the 44-byte record, what is written
// when the window ends and where it reopens.
#include "AppTestSupport.h"

#include "MainWindow.h"
#include "Placement.h"
#include "Profile.h"

#include <QScreen>

using namespace apptest;

namespace {

// Checks how a window placement turns into bytes and back, and how the main window stores one as
// it ends and uses it when it next opens. The record tests spell out the expected bytes word by
// word and hold them against EncodePlacement and DecodePlacement. The window tests run a
// MainWindow through RunAndClose, read or plant the profile value Stavemere/WP, and run another
// window to see where it opens. That value outlives each window, so the order of runs within a
// test matters.
QByteArray Words(std::initializer_list<std::int32_t> words)
{
    // The shift works on the unsigned form, so a negative word splits cleanly: -1 gives FF FF FF
    // FF and 44 gives 2C 00 00 00.
    QByteArray out;
    for (std::int32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>((static_cast<std::uint32_t>(w) >> (8 * i)) & 0xFF));
    return out;
}

WindowPlacement At(int left, int top, int width, int height, int showCmd)
{
    WindowPlacement p;
    p.showCmd = showCmd;
    p.normalPosition = QRect(left, top, width, height);
    return p;
}

TEST(PlacementRecord, IsFortyFourLittleEndianWords)
{
    WindowPlacement p = At(100, 50, 300, 400, kShowMinimized);
    p.flags = 2;
    p.minPosition = QPoint(-32000, -32000);
    QByteArray bytes = EncodePlacement(p);
    // The last two words are edges, not sizes: 100 + 300 = 400 and 50 + 400 = 450. QRect::right()
    // would give 399, one less.
    EXPECT_EQ(bytes, Words({44, 2, 2, -32000, -32000, -1, -1, 100, 50, 400, 450}));

    WindowPlacement back;
    ASSERT_TRUE(DecodePlacement(bytes, back));
    EXPECT_EQ(back.length, 44);
    EXPECT_EQ(back.flags, 2);
    EXPECT_EQ(back.showCmd, kShowMinimized);
    EXPECT_EQ(back.minPosition, QPoint(-32000, -32000));
    EXPECT_EQ(back.normalPosition, QRect(100, 50, 300, 400));
}

TEST(PlacementRecord, RefusesValuesItCannotTrust)
{
    // Eleven words of 4 bytes make 44, and the edges 10, 20, 310, 420 stand for a 300 by 400
    // window.
    const QByteArray good = Words({44, 0, 1, -1, -1, -1, -1, 10, 20, 310, 420});
    const std::pair<const char*, QByteArray> rows[] = {
        {"empty", QByteArray()},
        {"one byte short", good.left(43)},
        {"one byte long", good + '\0'},
        {"a longer record", good + Words({0})},
        {"own length word says 40", Words({40, 0, 1, -1, -1, -1, -1, 10, 20, 310, 420})},
        {"coordinates far off any screen", Words({44, 0, 1, -1, -1, -1, -1, INT32_MIN, 0, INT32_MAX, 100})},
    };
    WindowPlacement p;
    EXPECT_TRUE(DecodePlacement(good, p));
    for (const auto& [name, bytes] : rows)
        EXPECT_FALSE(DecodePlacement(bytes, p)) << name;
}

// Runs a main window; check() sees it shown, move() may move it before it ends.
void RunAndClose(const std::function<void(MainWindow&)>& user)
{
    MainWindow dlg;
    // The window lives only for this call, so a later run can learn its place only from the
    // profile.
    RunMainWindow(dlg, [&] { user(dlg); });
}

TEST(PlacementOfTheMainWindow, IsWrittenWhenTheWindowEndsAndRestoredNextTime)
{
    App();
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    const QPoint target = screen.topLeft() + QPoint(37, 23);
    QSize frameSize;
    RunAndClose([&](MainWindow& dlg) {
        dlg.move(target);
        // Taken while the window is still shown; the stored rectangle is compared with the frame,
        // not the client area.
        frameSize = dlg.frameGeometry().size();
    });

    WindowPlacement stored;
    ASSERT_TRUE(ReadPlacement(stored));
    EXPECT_EQ(stored.showCmd, kShowNormal);
    EXPECT_EQ(stored.normalPosition.topLeft(), target);
    EXPECT_EQ(stored.normalPosition.size(), frameSize);

    RunAndClose([&](MainWindow& dlg) {
        EXPECT_EQ(dlg.pos(), target);
        EXPECT_FALSE(dlg.isMinimized());
    });
}

TEST(PlacementOfTheMainWindow, AMinimisedWindowReopensNormalWhereItWas)
{
    App();
    const QPoint target = QApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(61, 44);
    RunAndClose([&](MainWindow& dlg) {
        dlg.move(target);
        // Minimised after the move, so the normal position to be stored is the target. The short
        // wait lets the change of state be processed before the window ends.
        dlg.showMinimized();
        Wait(20);
    });
    WindowPlacement stored;
    ASSERT_TRUE(ReadPlacement(stored));
    EXPECT_EQ(stored.showCmd, kShowMinimized);
    EXPECT_EQ(stored.normalPosition.topLeft(), target);

    RunAndClose([&](MainWindow& dlg) {
        EXPECT_FALSE(dlg.isMinimized());
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.pos(), target);
    });
}

TEST(PlacementOfTheMainWindow, StoredValuesThatCannotBeUsedLeaveTheDefaultPlace)
{
    App();
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // Where the window opens with nothing stored.
    platform::WriteProfileBinary("Stavemere", "WP", QByteArray());
    QPoint defaultPlace;
    // Measured rather than assumed, as the default place depends on the system the test runs on.
    RunAndClose([&](MainWindow& dlg) { defaultPlace = dlg.pos(); });

    const QPoint odd = screen.topLeft() + QPoint(3, 5);
    // This record points at an odd spot, so a cut or padded copy that was wrongly accepted would
    // open there and not at the default place.
    const QByteArray good = EncodePlacement(At(odd.x(), odd.y(), 300, 400, kShowNormal));
    const std::pair<const char*, QByteArray> rows[] = {
        {"43 bytes", good.left(43)},
        {"48 bytes", good + Words({0})},
        {"on a screen no longer there",
            EncodePlacement(At(screen.right() + 5000, screen.bottom() + 5000, 300, 400, kShowNormal))},
    };
    for (const auto& [name, value] : rows) {
        SCOPED_TRACE(name);
        // Planted afresh for each row, because the window of the row before stored its own
        // placement when it ended.
        platform::WriteProfileBinary("Stavemere", "WP", value);
        RunAndClose([&](MainWindow& dlg) {
            EXPECT_EQ(dlg.pos(), defaultPlace);
            EXPECT_TRUE(screen.intersects(dlg.frameGeometry()));
        });
    }
    // A good value still works after those.
    platform::WriteProfileBinary("Stavemere", "WP", good);
    RunAndClose([&](MainWindow& dlg) { EXPECT_EQ(dlg.pos(), odd); });
}

TEST(PlacementOfTheMainWindow, AWindowNeverShownWritesNothing)
{
    App();
    platform::WriteProfileBinary("Stavemere", "WP", QByteArray("keep"));
    {
        // Built and destroyed without being run, so the marker bytes must survive the destructor.
        MainWindow dlg;
    }
    EXPECT_EQ(platform::GetProfileBinary("Stavemere", "WP"), QByteArray("keep"));
}

}  // namespace
