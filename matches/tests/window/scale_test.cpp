// The board at 200 % on a 1280 x 1024 screen (640 x 512 logical pixels): too wide for it, and
// just high enough. It scrolls across only, and the keyboard finds the controls as at 100 %.
#include "board.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace matches::testing {
namespace {

const bool kScreenChosen = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" MATCHES_TEST_SCREEN);
    qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

class AtTwiceTheScale : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kScreenChosen);
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(640, 512))
            << "the screen this test is about";
        b.form.show();
        QApplication::setActiveWindow(&b.form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&b.form));
        scroll = b.form.findChild<QScrollArea *>(QStringLiteral("BoardScroll"));
        ASSERT_NE(scroll, nullptr) << "the board does not fit, so it scrolls";
    }
    // The part of the board in view, in the board's coordinates.
    QRect seen() const
    {
        QWidget *board = scroll->widget();
        return {board->mapFrom(scroll->viewport(), QPoint(0, 0)), scroll->viewport()->size()};
    }

    Board b;
    QScrollArea *scroll = nullptr;
};

TEST_F(AtTwiceTheScale, TheBoardScrollsOnlyWhereItDoesNotFit)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(b.form.frameGeometry()));
    EXPECT_EQ(scroll->widget()->size(), QSize(689, 449)) << "the board keeps its size";
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "the board's height fits";
    EXPECT_EQ(seen().height(), 449);
    EXPECT_EQ(b.form.minimumSize(), b.form.maximumSize()) << "still a fixed size";
}

TEST_F(AtTwiceTheScale, OpensOnTheBoxNumberAndTabSkipsTheScrollArea)
{
    EXPECT_EQ(scroll->focusPolicy(), Qt::NoFocus);
    ASSERT_EQ(QApplication::focusWidget(), b.edit("SX"));
    EXPECT_TRUE(b.edit("SX")->hasSelectedText());
    // The first Tab goes on to the count, not back round to the name.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), b.edit("Ko"));
    EXPECT_FALSE(b.edit("Player1")->hasSelectedText());
    // Round the whole chain and back: the scroll area is never a stop.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), scroll);
        EXPECT_NE(QApplication::focusWidget(), scroll->viewport());
    }
}

TEST_F(AtTwiceTheScale, TheFocusedControlIsBroughtIntoView)
{
    // Tab to the computer's name, on the far side.
    b.edit("Ko")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(b.edit("Ko"), Qt::Key_Tab); // "Ходить" is off: on to player 2's name
    ASSERT_EQ(QApplication::focusWidget(), b.edit("Player2"));
    EXPECT_TRUE(seen().contains(b.edit("Player2")->geometry()));

    // And the focus the program gives: player 2's box number after player 1's move.
    b.setSettings(true, false);
    b.form.N4Click();
    b.settle();
    EXPECT_TRUE(seen().contains(b.edit("SX")->geometry()));
    b.edit("SX")->setText("1");
    b.edit("Ko")->setText("1");
    b.button("Hod")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(b.button("Hod"), Qt::Key_Space);
    ASSERT_EQ(QApplication::focusWidget(), b.edit("SX2"));
    EXPECT_TRUE(seen().contains(b.edit("SX2")->geometry()));
}

} // namespace
} // namespace matches::testing
