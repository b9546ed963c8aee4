// Seeded storms of random user events on the main window: clicks anywhere, typed text
// (Cyrillic included), control keys and shortcuts, list choices and menu commands, with every
// box answered at once. After every event the window must still hold together.
#include "formfixture.h"

#include "ui/texts.h"
#include "ui/tform2.h"

#include "common/testing/storm.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QSet>

#include <iterator>
#include <random>
#include <vector>

namespace plotter {
namespace {

const QString kTypedChars = QStringLiteral(
    "0123456789012345.,.,-+eE  abcxyzабвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВЭЮЯсС!?*/^()<>&\"'");

struct KeyPress {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

const KeyPress kControlKeys[] = {
    {Qt::Key_Backspace, {}},
    {Qt::Key_Delete, {}},
    {Qt::Key_Tab, {}},
    {Qt::Key_Backtab, Qt::ShiftModifier},
    {Qt::Key_Return, {}},
    {Qt::Key_Enter, {}},
    {Qt::Key_Escape, {}},
    {Qt::Key_Up, {}},
    {Qt::Key_Down, {}},
    {Qt::Key_Left, {}},
    {Qt::Key_Right, {}},
    {Qt::Key_Home, {}},
    {Qt::Key_End, {}},
    {Qt::Key_PageUp, {}},
    {Qt::Key_PageDown, {}},
    {Qt::Key_F4, {}},
    {Qt::Key_Space, {}},
    {Qt::Key_Down, Qt::AltModifier},
    {Qt::Key_A, Qt::ControlModifier},
    {Qt::Key_C, Qt::ControlModifier},
    {Qt::Key_V, Qt::ControlModifier},
    {Qt::Key_X, Qt::ControlModifier},
    {Qt::Key_Z, Qt::ControlModifier},
    {Qt::Key_H, Qt::ControlModifier},
    {Qt::Key_J, Qt::ControlModifier},
    {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
    {Qt::Key_Insert, Qt::ShiftModifier},
};

// Whole coefficients, so that builds get past the checks often enough to draw.
const char *const kCoefficients[] = {"1",     "-2",   "0",   "0,5", "0.5", "1e3", "-1e-3",
                                     "1e308", "1e34", "   ", "15",  "14",  "abc", "2e35"};

class Storm : public FormFixture {
protected:
    void run(unsigned seed, int events)
    {
        std::mt19937 random(seed);
        const auto below = [&random](size_t n) {
            return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(random));
        };
        const QSet<QPair<QString, QString>> allowed = {
            {texts::kCalcErrorTitle, texts::kMissingValue},
            {texts::kCalcErrorTitle, texts::kZeroA},
            {texts::kCalcErrorTitle, texts::kZeroB},
            {texts::kBadDataTitle, texts::kBadData},
            {texts::kHelpTitle, texts::kHelp},
            {texts::kAboutTitle, texts::kAbout},
        };
        QAction *commands[] = {child<QAction>("exit"), child<QAction>("what"),
                               child<QAction>("proj"), child<QAction>("mistlab")};
        const char *fields[] = {"a", "b", "c", "z"};
        const QSize plotSize = form->plotImage().size();
        desk.clear();
        qsizetype boxesSeen = 0;
        QString lastXar = form->xarText();

        for (int event = 0; event < events; ++event) {
            const size_t kind = below(100);
            if (!form->isVisible()) {
                form->show(); // the user starts the program again
            } else if (kind < 30) {
                clickAnywhere(below);
            } else if (kind < 55) {
                typeKey(QString(kTypedChars.at(static_cast<qsizetype>(below(kTypedChars.size())))));
            } else if (kind < 67) {
                const KeyPress &press = kControlKeys[below(std::size(kControlKeys))];
                QTest::keyClick(target(), press.key, press.modifiers);
            } else if (kind < 75) {
                QTest::keyClick(combo(), below(2) ? Qt::Key_Down : Qt::Key_Up);
            } else if (kind < 79) {
                commands[below(std::size(commands))]->trigger();
            } else if (kind < 85) {
                click(below(4) ? "Command1" : "Command2");
            } else if (kind < 99) {
                // The user fills in the form, and often builds at once.
                for (const char *name : fields) {
                    QLineEdit *edit = field(name);
                    if (!edit->isVisible())
                        continue;
                    edit->setFocus();
                    edit->selectAll();
                    const char *text = kCoefficients[below(std::size(kCoefficients))];
                    for (const QChar ch : QString::fromUtf8(text))
                        typeKey(QString(ch));
                }
                if (below(2))
                    click("Command1");
            } else if (form->developerBox()) {
                form->developerBox()->close();
            }
            if (event % 16 == 0)
                QApplication::processEvents(); // paints, popups, deferred deletes

            ASSERT_NO_FATAL_FAILURE(checkInvariants(plotSize))
                << "seed " << seed << " event " << event;
            if (form->xarText() != lastXar) {
                lastXar = form->xarText();
                ++written;
            }
            for (; boxesSeen < desk.boxes.size(); ++boxesSeen) {
                const desktop::FakeDesktop::Box &box = desk.boxes[boxesSeen];
                ASSERT_TRUE(allowed.contains({box.title, box.text}))
                    << box.title.toStdString() << ": " << box.text.toStdString();
                ASSERT_EQ(box.kind, desktop::BoxKind::Plain);
            }
        }
        sent += events;
        for (const auto &box : desk.boxes)
            ++shown[box.text];
        QApplication::processEvents();
        // Open popups and boxes belong to this window; close them before the next storm.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    QWidget *target() const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus : form.get();
    }

    void typeKey(const QString &text)
    {
        QTest::sendKeyEvent(QTest::Click, target(), Qt::Key_unknown, text, {});
    }

    template <class Below> void clickAnywhere(Below &below)
    {
        QWindow *window = form->windowHandle();
        const QPoint at(static_cast<int>(below(static_cast<size_t>(form->width()))),
                        static_cast<int>(below(static_cast<size_t>(form->height()))));
        const Qt::MouseButton button = below(10) == 0 ? Qt::RightButton : Qt::LeftButton;
        if (below(8) == 0)
            QTest::mouseDClick(window, button, {}, at);
        else
            QTest::mouseClick(window, button, {}, at);
    }

    void checkInvariants(QSize plotSize)
    {
        for (const char *name : {"a", "b", "c", "z"}) {
            QLineEdit *edit = field(name);
            ASSERT_LE(edit->text().size(), edit->maxLength()) << name;
        }
        QLineEdit *listEdit = combo()->lineEdit();
        ASSERT_LE(listEdit->text().size(), listEdit->maxLength());
        ASSERT_EQ(combo()->count(), 6) << "typed texts never join the list";
        ASSERT_GE(form->selectedPosition(), kNoSelection);
        ASSERT_LT(form->selectedPosition(), 6);
        const std::pair<const char *, const char *> pairs[] = {
            {"ArgAText", "a"}, {"ArgBText", "b"}, {"ArgCText", "c"}, {"ArgZText", "z"}};
        for (const auto &[caption, name] : pairs)
            ASSERT_EQ(child<QWidget>(caption)->isHidden(), field(name)->isHidden()) << name;
        ASSERT_EQ(form->plotImage().size(), plotSize);
        ASSERT_EQ(form->plotImage().format(), QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(client()->size(), QSize(944, 493));
        ASSERT_FALSE(form->xarText().contains(QLatin1Char('\n')));
        ASSERT_EQ(label("Xar")->text(),
                  QString(form->xarText()).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    }

    static void report()
    {
        std::printf("storm: %ld events sent, the characteristics changed %ld times\n", sent,
                    written);
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            std::printf("  %d x %s\n", it.value(), qPrintable(it.key()));
    }

    static inline long sent = 0;
    static inline long written = 0; // characteristics written or cleared
    static inline QHash<QString, int> shown;
};

// The seeds and the events per seed: STORM_SEEDS (comma-separated) and STORM_EVENTS, when
// set, make a longer or different run by hand, e.g.
//   STORM_SEEDS=100,101,102 STORM_EVENTS=200000 plotter_storm_test
struct StormPlan {
    std::vector<std::uint32_t> seeds{1u, 20240521u};
    int events = 20000;
    bool byHand = false;
};

StormPlan stormPlan()
{
    StormPlan plan;
    plan.seeds = common::stormSeeds(plan.seeds);
    plan.events = common::stormEvents(plan.events);
    plan.byHand = common::stormGivenByHand();
    return plan;
}

TEST_F(Storm, SeededStormsHoldTheInvariants)
{
    const StormPlan plan = stormPlan();
    ASSERT_FALSE(plan.seeds.empty());
    for (unsigned seed : plan.seeds) {
        ASSERT_NO_FATAL_FAILURE(run(seed, plan.events));
        form->Command2Click();
    }
    report();
    if (plan.byHand)
        return; // a short hand-made run need not reach every message
    // A storm that never got past the checks would prove little.
    EXPECT_GT(written, 0);
    for (const QString &message : {texts::kMissingValue, texts::kZeroA, texts::kZeroB,
                                   texts::kBadData, texts::kHelp, texts::kAbout})
        EXPECT_GT(shown.value(message), 0) << message.toStdString();
}

} // namespace
} // namespace plotter
