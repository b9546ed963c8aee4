#include "gamefixture.h"

#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace noughts_demo::testing {
namespace {

using SplashTest = GameFixture;

TEST_F(SplashTest, OpensAloneWithItsTenSecondTimerRunning)
{
    splash->show();
    EXPECT_EQ(splash->objectName(), QStringLiteral("Form2"));
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Приветствие"));
    EXPECT_EQ(splash->size(), QSize(531, 341));
    EXPECT_FALSE(splash->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(game->isVisible());
    ASSERT_EQ(splash->findChild<QTimer *>(QStringLiteral("Timer1")), splash->Timer1);
    EXPECT_EQ(splash->Timer1->interval(), 10000);
    EXPECT_TRUE(splash->Timer1->isActive());
}

TEST_F(SplashTest, ItsTimerGivesWayToTheGameWindow)
{
    QSignalSpy closed(splash.get(), &TForm2::closed);
    splash->show();
    splash->Timer1->setInterval(5); // the real tick, sooner
    QTRY_VERIFY(game->isVisible());
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->Timer1->isActive());
    EXPECT_EQ(closed.count(), 0) << "the splash is only hidden";
}

TEST_F(SplashTest, ClickOnItsSurfaceGivesWayAtOnce)
{
    QSignalSpy closed(splash.get(), &TForm2::closed);
    splash->show();
    for (const QPoint at : {QPoint(10, 300), QPoint(500, 60)}) {
        splash->show();
        game->hide();
        splash->Timer1->start();
        QTest::mouseClick(splash.get(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(game->isVisible()) << at.x() << "," << at.y();
        EXPECT_FALSE(splash->isVisible());
        EXPECT_FALSE(splash->Timer1->isActive()) << "its timer never fires";
    }
    EXPECT_EQ(closed.count(), 0);
}

TEST_F(SplashTest, AnyKeyButAModifierAloneGivesWayAsAClickDoes)
{
    struct Key {
        const char *name;
        Qt::Key key;
        QString text;
        Qt::KeyboardModifiers modifiers;
        bool givesWay;
    };
    const Key keys[] = {
        {"Escape", Qt::Key_Escape, QStringLiteral("\x1b"), {}, true},
        {"Space", Qt::Key_Space, QStringLiteral(" "), {}, true},
        {"Return", Qt::Key_Return, QStringLiteral("\r"), {}, true},
        {"a letter", Qt::Key_A, QStringLiteral("a"), {}, true},
        {"a Cyrillic letter", Qt::Key_unknown, QStringLiteral("ж"), {}, true},
        {"F1", Qt::Key_F1, QString(), {}, true},
        {"Shift+A", Qt::Key_A, QStringLiteral("A"), Qt::ShiftModifier, true},
        // The first half of Alt+F4 and of a layout switch: the desktop's, not a request.
        {"Shift alone", Qt::Key_Shift, QString(), Qt::ShiftModifier, false},
        {"Alt alone", Qt::Key_Alt, QString(), Qt::AltModifier, false},
        {"Ctrl alone", Qt::Key_Control, QString(), Qt::ControlModifier, false},
        {"Meta alone", Qt::Key_Meta, QString(), Qt::MetaModifier, false},
        {"AltGr alone", Qt::Key_AltGr, QString(), Qt::GroupSwitchModifier, false},
        {"Caps Lock", Qt::Key_CapsLock, QString(), {}, false},
        {"Num Lock", Qt::Key_NumLock, QString(), {}, false},
        {"Super alone", Qt::Key_Super_L, QString(), {}, false},
        {"an unnamed level shift", Qt::Key_unknown, QString(), {}, false},
    };
    QSignalSpy closed(splash.get(), &TForm2::closed);
    for (const Key &k : keys) {
        SCOPED_TRACE(k.name);
        game->hide();
        splash->show();
        splash->Timer1->start();
        QApplication::setActiveWindow(splash.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(splash.get()));
        QTest::sendKeyEvent(QTest::Press, splash->windowHandle(), k.key, k.text, k.modifiers);
        EXPECT_EQ(game->isVisible(), k.givesWay);
        EXPECT_EQ(splash->isVisible(), !k.givesWay);
        EXPECT_EQ(splash->Timer1->isActive(), !k.givesWay);
        QTest::sendKeyEvent(QTest::Release, splash->windowHandle(), k.key, k.text, k.modifiers);
    }
    EXPECT_EQ(closed.count(), 0);
}

TEST_F(SplashTest, AltThenF4ClosesTheSplashAndWithItTheProgram)
{
    QSignalSpy closed(splash.get(), &TForm2::closed);
    splash->show();
    QApplication::setActiveWindow(splash.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(splash.get()));
    QTest::sendKeyEvent(QTest::Press, splash->windowHandle(), Qt::Key_Alt, QString(),
                        Qt::AltModifier);
    // The window manager takes F4 and asks the window to close.
    splash->close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(game->isVisible()) << "no game window is left behind";
}

TEST_F(SplashTest, EscapeGivesWayEvenFromTheMemo)
{
    splash->show();
    QApplication::setActiveWindow(splash.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(splash.get()));
    auto *memo = splash->findChild<QTextEdit *>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(QApplication::focusWidget(), memo) << "the memo stays editable";
    QTest::keyClick(splash->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(game->isVisible());
    EXPECT_FALSE(splash->isVisible());
}

TEST_F(SplashTest, ItsFrameIsCentredAndItsLabelsKeepTheirPlaces)
{
    splash->show();
    const QRect area = splash->screen()->availableGeometry();
    const QPoint offset = splash->frameGeometry().center() - area.center();
    EXPECT_LE(offset.manhattanLength(), 1) << offset.x() << "," << offset.y();
    EXPECT_EQ(splash->minimumSize(), splash->maximumSize()) << "the window is not resizable";
    EXPECT_FALSE(splash->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(splash->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    // The teal band of "Tavrin v 0.69 demo" is the label itself: its size and place are the
    // form's, not its caption's.
    auto *band = splash->findChild<QLabel *>(QStringLiteral("Label3"));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->geometry(), QRect(104, 152, 326, 29));
}

TEST_F(SplashTest, ClickOnALabelOrTheMemoIsNotAClickOnTheSurface)
{
    splash->show();
    for (const char *name : {"Label1", "Label2", "Label3"}) {
        auto *label = splash->findChild<QLabel *>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
        EXPECT_TRUE(splash->isVisible()) << name;
    }
    auto *memo = splash->findChild<QTextEdit *>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(splash->isVisible());
    EXPECT_FALSE(game->isVisible());
    EXPECT_TRUE(splash->Timer1->isActive());
}

TEST_F(SplashTest, ClosingTheGameWindowClosesTheSplashEveryWay)
{
    // The title-bar button, and "&Выход" by mouse and by its accelerator.
    for (int way = 0; way < 3; ++way) {
        QSignalSpy closed(splash.get(), &TForm2::closed);
        splash->FormClick();
        ASSERT_TRUE(game->isVisible());
        if (way == 0) {
            game->close();
        } else if (way == 1) {
            auto *exit = game->findChild<QAbstractButton *>(QStringLiteral("Button2"));
            ASSERT_NE(exit, nullptr);
            QTest::mouseClick(exit, Qt::LeftButton);
        } else {
            QApplication::setActiveWindow(game.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(game.get()));
            QTest::sendKeyEvent(QTest::Click, game.get(), Qt::Key(0x0412), QStringLiteral("в"),
                                Qt::AltModifier);
            // The accelerator's click comes when the button is released, a moment later.
            QTRY_VERIFY(!game->isVisible());
        }
        EXPECT_FALSE(game->isVisible()) << way;
        EXPECT_EQ(closed.count(), 1) << way;
    }
}

} // namespace
} // namespace noughts_demo::testing
