// Event storms on the game window: seeded random clicks, keys and accelerators with the
// timers running, picture files coming and going, and every box answered by the fake.
// The board must keep its invariants after every single event.
#include "gamefixture.h"

#include "common/testing/storm.h"

#include <QFile>
#include <QTest>
#include <QTimer>

#include <random>

namespace noughts_demo::testing {
namespace {

struct StormFigures {
    int events = 0;
    int clicks = 0;
    int keys = 0;
    int accelerators = 0;
    int reopened = 0;
    int fileFaults = 0;
    int waits = 0;
    int results = 0; // games that reached a result
};

class StormTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // A box runs a nested event loop in which the timers keep ticking.
        desktop.onBox = [](const desktop::FakeDesktop::Box &) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        splash->show();
    }

    void checkInvariants(int event, const char *what)
    {
        const TDemoGame &g = game->game();
        int marks = 0;
        bool closed = false;
        for (std::int32_t c : g.Cells) {
            ASSERT_TRUE(c >= kEmpty && c <= kClosed) << "event " << event << " (" << what << ")";
            marks += c == kCross || c == kNought;
            closed = closed || c == kClosed;
        }
        ASSERT_GE(g.MoveCount, 0) << "event " << event << " (" << what << ")";
        ASSERT_LE(g.MoveCount, kCellCount) << "event " << event << " (" << what << ")";
        ASSERT_EQ(g.MoveCount, marks) << "event " << event << " (" << what << ")";
        if (closed) {
            bool line = false;
            for (const auto &l : kLines) {
                const std::int32_t v = g.Cells[l[0]];
                line = line || (v != kEmpty && g.Cells[l[1]] == v && g.Cells[l[2]] == v);
            }
            ASSERT_TRUE(line) << "closed cells without a finished line, event " << event;
        }
    }

    void sendKey(QWidget *to, std::mt19937 &rng)
    {
        struct Key {
            Qt::Key key;
            const char16_t *text;
        };
        static const Key keys[] = {
            {Qt::Key_Tab, u"\t"},       {Qt::Key_Backtab, u""},     {Qt::Key_Return, u"\r"},
            {Qt::Key_Enter, u"\r"},     {Qt::Key_Escape, u"\x1b"},  {Qt::Key_Backspace, u"\b"},
            {Qt::Key_Delete, u"\x7f"},  {Qt::Key_Space, u" "},      {Qt::Key_Left, u""},
            {Qt::Key_Right, u""},       {Qt::Key_Up, u""},          {Qt::Key_Down, u""},
            {Qt::Key_Home, u""},        {Qt::Key_End, u""},         {Qt::Key_PageDown, u""},
            {Qt::Key_F1, u""},          {Qt::Key_F4, u""},          {Qt::Key_A, u"a"},
            {Qt::Key_Z, u"z"},          {Qt::Key_1, u"1"},          {Qt::Key_unknown, u"з"},
            {Qt::Key_unknown, u"В"},    {Qt::Key_unknown, u"ё"},    {Qt::Key_unknown, u"Ж"},
            {Qt::Key_unknown, u"\x01"}, {Qt::Key_unknown, u"\x03"}, {Qt::Key_unknown, u"\x16"},
            {Qt::Key_unknown, u"\x1a"}, {Qt::Key_unknown, u"\x07"}, {Qt::Key_unknown, u"€"},
        };
        static const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier,
                                                          Qt::NoModifier,
                                                          Qt::NoModifier,
                                                          Qt::ShiftModifier,
                                                          Qt::ControlModifier,
                                                          Qt::AltModifier,
                                                          Qt::ControlModifier | Qt::ShiftModifier};
        const Key &k = keys[rng() % std::size(keys)];
        const Qt::KeyboardModifiers mods = modifiers[rng() % std::size(modifiers)];
        QTest::sendKeyEvent(QTest::Click, to, k.key, QString::fromUtf16(k.text), mods);
    }

    // Alt with a letter: the two buttons' accelerators and a few that mean nothing.
    void sendAccelerator(QWidget *to, std::mt19937 &rng)
    {
        static const char16_t letters[][2] = {{u'З', u'з'}, {u'В', u'в'}, {u'Ы', u'ы'},
                                              {u'Я', u'я'}, {u'Ф', u'ф'}, {u'Ж', u'ж'}};
        const auto &l = letters[rng() % std::size(letters)];
        QTest::sendKeyEvent(QTest::Click, to, Qt::Key(l[0]), QString(QChar(l[1])), Qt::AltModifier);
    }

    void clickSomewhere(QWidget *window, std::mt19937 &rng)
    {
        QPoint at(int(rng() % window->width()), int(rng() % window->height()));
        // Every third click aims at the board, so that games get played to their end.
        if (window == game.get() && rng() % 3 == 0) {
            const QRect cell = game->cellButton(int(rng() % kCellCount))->geometry();
            at = cell.topLeft() + QPoint(int(rng() % cell.width()), int(rng() % cell.height()));
        }
        QWidget *target = window->childAt(at);
        if (!target)
            target = window;
        const QPoint local = target->mapFrom(window, at);
        static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton, Qt::LeftButton,
                                                  Qt::RightButton, Qt::MiddleButton};
        const Qt::MouseButton button = buttons[rng() % std::size(buttons)];
        switch (rng() % 6) {
        case 0:
            QTest::mouseDClick(target, button, {}, local);
            break;
        case 1:
            QTest::mousePress(target, button, {}, local);
            break;
        case 2:
            QTest::mouseRelease(target, button, {}, local);
            break;
        default:
            QTest::mouseClick(target, button, {}, local);
        }
    }

    void faultPicture(std::mt19937 &rng)
    {
        static const char *files[] = {"krest.bmp", "nol.bmp", "Pust.bmp"};
        const QString path = picturePath(QLatin1String(files[rng() % 3]));
        switch (rng() % 4) {
        case 0:
            QFile::remove(path);
            break;
        case 3:
            QFile(path).resize(qint64(rng() % 9858));
            break;
        case 1: {
            QFile broken(path);
            if (broken.open(QIODevice::WriteOnly | QIODevice::Truncate))
                broken.write("BM\x36\0\0\0 broken", 14);
            break;
        }
        default:
            writePictures(work.path());
        }
    }

    StormFigures storm(std::uint32_t seed, int events)
    {
        std::mt19937 rng(seed);
        draws.clear(); // the computer plays from the seeded counter
        counter = seed;
        StormFigures f;
        for (int i = 0; i < events; ++i) {
            const char *what = "";
            const unsigned roll = rng() % 1000;
            QWidget *window = game->isVisible() ? static_cast<QWidget *>(game.get())
                                                : static_cast<QWidget *>(splash.get());
            if (!game->isVisible() && !splash->isVisible()) {
                // "&Выход" or the title bar closed the game: start a new run of it.
                splash->FormClick();
                ++f.reopened;
                what = "reopen";
            } else if (roll < 550) {
                clickSomewhere(window, rng);
                ++f.clicks;
                what = "click";
            } else if (roll < 850) {
                QWidget *focus = QApplication::focusWidget();
                sendKey(focus && focus->window() == window ? focus : window, rng);
                ++f.keys;
                what = "key";
            } else if (roll < 930) {
                sendAccelerator(window, rng);
                ++f.accelerators;
                what = "accelerator";
            } else if (roll < 935) {
                faultPicture(rng);
                ++f.fileFaults;
                what = "picture file";
            } else if (roll < 940 && game->isVisible()) {
                game->close();
                what = "close";
            } else {
                QTest::qWait(int(rng() % 13));
                ++f.waits;
                what = "wait";
            }
            const bool playing = game->game().ResultText == GameResult::None;
            QCoreApplication::processEvents();
            ++f.events;
            f.results += playing && game->game().ResultText != GameResult::None;
            checkInvariants(i, what);
            if (::testing::Test::HasFatalFailure())
                return f;
        }
        return f;
    }

    void report(std::uint32_t seed, const StormFigures &f)
    {
        std::printf("storm seed %u: %d events (%d clicks, %d keys, %d accelerators, %d picture "
                    "faults, %d waits, %d reopenings), %d results, %lld boxes answered\n",
                    seed, f.events, f.clicks, f.keys, f.accelerators, f.fileFaults, f.waits,
                    f.reopened, f.results, static_cast<long long>(desktop.boxes.size()));
    }
};

// STORM_SEEDS (comma-separated) and STORM_EVENTS (events per seed) make a long run by hand:
//   STORM_SEEDS=1,2,3 STORM_EVENTS=200000 build/noughts_demo/noughts_demo_storm_test
TEST_F(StormTest, BoardHoldsUnderSeededStorms)
{
    const std::vector<std::uint32_t> seeds = common::stormSeeds({1, 2});
    const int events = common::stormEvents(10000);
    ASSERT_FALSE(seeds.empty());
    for (std::uint32_t seed : seeds) {
        const StormFigures f = storm(seed, events);
        report(seed, f);
        ASSERT_FALSE(HasFatalFailure()) << "seed " << seed;
        EXPECT_EQ(f.events, events);
        desktop.clear();
    }
}

} // namespace
} // namespace noughts_demo::testing
