// A screen too small for the designed window (1280 x 1024 at 200 %, 640 x 512 logical pixels):
// the window stays on the screen and its client area scrolls, keeping its designed size.
#include "formfixture.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <array>

namespace plotter {
namespace {

class SmallScreen : public FormFixture {
protected:
    QScrollArea *area() const { return child<QScrollArea>("clientArea"); }
    // The part of the client area in view, in its own coordinates.
    QRect seen() const
    {
        return {client()->mapFrom(area()->viewport(), QPoint(0, 0)), area()->viewport()->size()};
    }
};

TEST_F(SmallScreen, WindowStaysOnTheScreenAndItsClientAreaScrolls)
{
    const QRect screen = form->screen()->availableGeometry();
    ASSERT_LT(screen.width(), 944) << "the screen this test is about";
    EXPECT_TRUE(screen.contains(form->frameGeometry()))
        << form->frameGeometry().width() << "x" << form->frameGeometry().height();
    EXPECT_EQ(form->frameGeometry().topLeft(), screen.topLeft());
    EXPECT_EQ(client()->size(), QSize(944, 493)) << "the content keeps its designed size";
    EXPECT_TRUE(area()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(area()->verticalScrollBar()->isVisible());
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "still a fixed size";
    EXPECT_EQ(area()->focusPolicy(), Qt::StrongFocus) << "the arrow keys can scroll it";
}

TEST_F(SmallScreen, OpensAtTheClientAreasOriginWithTheFocusOnTheList)
{
    // The focused list lies partly beyond the view; it is not scrolled to when the window
    // opens, is activated again or gets the focus back from its menu bar, so the plot's left
    // frame stays in sight.
    enum class Then { Opened, Reactivated, MenuBarLeft };
    for (Then then : {Then::Opened, Then::Reactivated, Then::MenuBarLeft}) {
        if (then == Then::Reactivated) {
            QWidget other;
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
            form->activateWindow();
        }
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        if (then == Then::MenuBarLeft) {
            QTest::keyClick(combo(), Qt::Key_F10);
            ASSERT_TRUE(form->menuBar()->hasFocus());
            QTest::keyClick(form->menuBar(), Qt::Key_Escape);
        }
        const int step = static_cast<int>(then);
        ASSERT_EQ(QApplication::focusWidget(), combo()) << step;
        EXPECT_EQ(area()->horizontalScrollBar()->value(), 0) << step;
        EXPECT_EQ(area()->verticalScrollBar()->value(), 0) << step;
        EXPECT_FALSE(seen().contains(combo()->geometry())) << "the case this test is about";
    }
}

TEST_F(SmallScreen, TheKeyboardReachesEveryPart)
{
    // The focus on a control brings it into view; the arrow keys scroll to the rest.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    choose(0);
    area()->horizontalScrollBar()->setValue(0);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // to a, b, then c
    ASSERT_EQ(QApplication::focusWidget(), field("c"));
    EXPECT_TRUE(seen().contains(field("c")->geometry())) << "the focused field is in view";

    area()->setFocus();
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(area(), Qt::Key_Right);
        QTest::keyClick(area(), Qt::Key_Down);
    }
    const QRect end = seen();
    EXPECT_EQ(end.right(), client()->width() - 1) << "the characteristics column in view";
    EXPECT_EQ(end.bottom(), client()->height() - 1);
}

TEST_F(SmallScreen, TheScrollAreaShowsItsFocusAlongTheViewsEdge)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const QRgb mark = form->palette().color(QPalette::Highlight).rgb();
    // The middle of each edge of the view: left, top, right, bottom.
    const auto edges = [this] {
        const QImage shot = area()->viewport()->grab().toImage();
        const int w = shot.width();
        const int h = shot.height();
        return std::array<QRgb, 4>{shot.pixel(1, h / 2), shot.pixel(w / 2, 1),
                                   shot.pixel(w - 2, h / 2), shot.pixel(w / 2, h - 2)};
    };
    area()->setFocus(Qt::TabFocusReason);
    for (bool scrolled : {false, true}) {
        area()->horizontalScrollBar()->setValue(scrolled ? 30 : 0);
        area()->verticalScrollBar()->setValue(scrolled ? 20 : 0);
        for (QRgb edge : edges())
            EXPECT_EQ(edge, mark) << "scrolled " << scrolled;
    }
    combo()->setFocus(Qt::TabFocusReason);
    for (QRgb edge : edges())
        EXPECT_NE(edge, mark) << "no mark once the focus has gone";
}

TEST_F(SmallScreen, ClearingPlacesTheFrameInTheCornerAgain)
{
    form->move(100, 80);
    click("Command2");
    EXPECT_EQ(form->frameGeometry().topLeft(), form->screen()->availableGeometry().topLeft());
}

} // namespace
} // namespace plotter
