// Event storms: seeded random clicks, keys and menu changes on the main window with its timers
// running and every box answered, checking after each event that nothing typed outgrows its
// field and that every file in "Data" is still whole.
#include "dialmirfixture.h"

#include "model/cp1251.h"
#include "ui/tform2.h"

#include "common/testing/storm.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <random>
#include <vector>

namespace phonebook::test {
namespace {

struct StormFigures {
    int events = 0;
    int clicks = 0;
    int keys = 0;
    int menuChanges = 0;
    int ticks = 0;
    int boxes = 0;
    int restarts = 0;
};

// Characters a user may throw at the fields: Latin, digits, Cyrillic, the nine a book name
// may not hold, and some that Windows-1251 cannot store.
const QString kTyped = QStringLiteral("abzAZ09-+@. ЖжЯяЁёБбЩщ\"*/:<>?\\|ß漢€№😀");

struct KeyStroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *text;
};
const KeyStroke kControlKeys[] = {
    {Qt::Key_Return, Qt::NoModifier, "\r"},   {Qt::Key_Backspace, Qt::NoModifier, "\b"},
    {Qt::Key_Tab, Qt::NoModifier, "\t"},      {Qt::Key_Delete, Qt::NoModifier, ""},
    {Qt::Key_Left, Qt::NoModifier, ""},       {Qt::Key_Home, Qt::NoModifier, ""},
    {Qt::Key_End, Qt::NoModifier, ""},        {Qt::Key_Escape, Qt::NoModifier, "\x1b"},
    {Qt::Key_A, Qt::ControlModifier, "\x01"}, {Qt::Key_C, Qt::ControlModifier, "\x03"},
    {Qt::Key_V, Qt::ControlModifier, "\x16"}, {Qt::Key_X, Qt::ControlModifier, "\x18"},
    {Qt::Key_Z, Qt::ControlModifier, "\x1a"}, {Qt::Key_Insert, Qt::ShiftModifier, ""},
};

using Tick = void (TForm1::*)();
const std::pair<const char *, Tick> kTimers[] = {
    {"Timer1", &TForm1::Timer1Timer}, {"Timer2", &TForm1::Timer2Timer},
    {"Timer3", &TForm1::Timer3Timer}, {"Timer4", &TForm1::Timer4Timer},
    {"Timer5", &TForm1::Timer5Timer},
};

class StormTest : public DialmirTest {
protected:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    bool chance(int percent) { return pick(100) < percent; }

    void prepare()
    {
        makeBook("home.dm", {entry("Иванов", "Иван", "", "111"), entry("Петров", "", "", "222"),
                             entry("Иванов", "Пётр", "", "", "p@x"), entry(""),
                             entry("Сидоров", "", "", "333")});
        makeBook("work.dm", {});
        chooseBook("home.dm");
        desk.onBox = [this](const desktop::FakeDesktop::Box &) {
            ++m_figures.boxes;
            // A box's own event loop lets the timers tick behind it.
            if (chance(50))
                tickSomeTimer();
        };
        start();
    }

    QList<QWidget *> targets() const
    {
        QList<QWidget *> out;
        QList<QWidget *> all = form->findChildren<QWidget *>();
        if (form->form2().isVisible())
            all += form->form2().findChildren<QWidget *>();
        for (QWidget *widget : all) {
            if (!widget->isVisible() || !widget->isEnabled())
                continue;
            if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget) ||
                qobject_cast<QLabel *>(widget) || qobject_cast<QListWidget *>(widget) ||
                qobject_cast<QPlainTextEdit *>(widget))
                out << widget;
        }
        return out;
    }

    void clickSomewhere()
    {
        ++m_figures.clicks;
        const QList<QWidget *> candidates = targets();
        if (!candidates.isEmpty() && chance(70)) {
            QWidget *target = candidates[pick(static_cast<int>(candidates.size()))];
            if (auto *list = qobject_cast<QListWidget *>(target))
                target = list->viewport();
            const QPoint at(pick(std::max(1, target->width())),
                            pick(std::max(1, target->height())));
            QTest::mouseClick(target, Qt::LeftButton, {}, at);
            return;
        }
        const QPoint at(pick(1030), pick(750));
        QWidget *hit = form->childAt(at);
        QWidget *target = hit ? hit : form.get();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(form.get(), at));
    }

    void typeSomething()
    {
        ++m_figures.keys;
        QWidget *target = QApplication::focusWidget();
        const bool ours =
            target && (form->isAncestorOf(target) || form->form2().isAncestorOf(target));
        if (!ours || chance(20)) {
            const QList<QLineEdit *> fields = form->findChildren<QLineEdit *>();
            target = fields[pick(static_cast<int>(fields.size()))];
            if (target->isVisible() && target->isEnabled())
                target->setFocus();
        }
        if (chance(70)) {
            const QString ch = kTyped.mid(pick(static_cast<int>(kTyped.size())), 1);
            if (ch.at(0).isHighSurrogate() || ch.at(0).isLowSurrogate()) {
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QStringLiteral("😀"),
                                    Qt::NoModifier);
            } else {
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, ch, Qt::NoModifier);
            }
        } else {
            const KeyStroke &stroke = kControlKeys[pick(std::size(kControlKeys))];
            QTest::sendKeyEvent(QTest::Click, target, stroke.key, QString::fromLatin1(stroke.text),
                                stroke.modifiers);
        }
    }

    void changeMenu()
    {
        ++m_figures.menuChanges;
        const QString name = QStringLiteral("RadioButton%1").arg(1 + pick(6));
        QTest::mouseClick(w<QRadioButton>(name.toLatin1().constData()), Qt::LeftButton);
    }

    void tickSomeTimer()
    {
        QList<Tick> running;
        for (const auto &[name, tick] : kTimers) {
            if (timer(name)->isActive())
                running << tick;
        }
        if (running.isEmpty())
            return;
        ++m_figures.ticks;
        (form.get()->*running[pick(static_cast<int>(running.size()))])();
    }

    void fillClipboard()
    {
        QString text;
        const int length = chance(30) ? 200 : pick(12);
        for (int i = 0; i < length; ++i)
            text += kTyped.at(pick(static_cast<int>(kTyped.size())));
        QApplication::clipboard()->setText(text);
    }

    void oneEvent()
    {
        ++m_figures.events;
        const int kind = pick(100);
        if (kind < 35)
            clickSomewhere();
        else if (kind < 75)
            typeSomething();
        else if (kind < 83)
            changeMenu();
        else if (kind < 95)
            tickSomeTimer();
        else if (kind < 97)
            fillClipboard();
        else
            QTest::qWait(1 + pick(3)); // the real timers and the folder watcher get their turn
        QCoreApplication::processEvents();
        if (!form->isVisible()) {
            // "Выйти" ended the program: start it again on the same folder.
            ++m_figures.restarts;
            form.reset();
            start();
        }
        if (desk.boxes.size() > 100)
            desk.clear();
    }

    void checkInvariants()
    {
        const std::pair<const char *, int> limits[] = {
            {"Edit1", 90},  {"Edit2", 90},  {"Edit3", 90},  {"Edit4", 90},  {"Edit5", 90},
            {"Edit8", 90},  {"Edit10", 90}, {"Edit11", 90}, {"Edit12", 90}, {"Edit13", 90},
            {"Edit14", 90}, {"Edit15", 90}, {"Edit6", 30},
        };
        for (const auto &[name, limit] : limits)
            ASSERT_LE(edit(name)->text().size(), limit) << name;
        for (QLineEdit *field : form->findChildren<QLineEdit *>()) {
            for (const char32_t ch : field->text().toUcs4())
                ASSERT_TRUE(IsCp1251Char(ch)) << field->objectName().toStdString();
        }
        for (const char *phone : {"Edit4", "Edit8", "Edit13", "Edit15"}) {
            for (const QChar ch : edit(phone)->text())
                ASSERT_TRUE(ch.isDigit() || ch == '-') << phone;
        }
        int visiblePages = 0;
        for (const char *page : {"GroupBox2", "GroupBox3", "GroupBox4", "GroupBox5", "GroupBox6"})
            visiblePages += w<QGroupBox>(page)->isVisible();
        ASSERT_LE(visiblePages, 1);
        for (QProgressBar *bar : form->findChildren<QProgressBar *>()) {
            ASSERT_GE(bar->value(), 0);
            ASSERT_LE(bar->value(), 100);
            if (!timer("Timer2")->isActive()) {
                ASSERT_EQ(bar->value(), 0) << bar->objectName().toStdString();
            }
        }
        ASSERT_GE(form->lookupPosition(), 0);
        ASSERT_GE(form->shownCount(), 0);

        const QFileInfoList files =
            QDir(data()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &file : files) {
            if (file.fileName().endsWith(".dm")) {
                ASSERT_EQ(file.size() % kBookRecordSize, 0) << file.fileName().toStdString();
            } else if (file.fileName() == "Config.cfg") {
                ASSERT_EQ(file.size(), kConfigRecordSize);
            }
        }
    }

    void storm(unsigned seed, int events)
    {
        m_random.seed(seed);
        prepare();
        for (int i = 0; i < events; ++i) {
            oneEvent();
            checkInvariants();
            if (::testing::Test::HasFatalFailure()) {
                ADD_FAILURE() << "seed " << seed << ", event " << i;
                return;
            }
        }
    }

    std::mt19937 m_random;
    StormFigures m_figures;
};

// A longer storm by hand:
//   STORM_SEEDS=11,12,13 STORM_EVENTS=200000 phonebook_window_test --gtest_filter='*Storm*'
int eventsPerSeed()
{
    return common::stormEvents(5000);
}

std::vector<unsigned> stormSeeds()
{
    return common::stormSeeds({1u, 2u, 3u, 4u});
}

class SeededStorm : public StormTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(SeededStorm, WindowHoldsItsLimitsAndItsFilesThroughRandomEvents)
{
    const unsigned seed = GetParam();
    storm(seed, eventsPerSeed());
    qint64 records = 0;
    const QFileInfoList books = QDir(data()).entryInfoList({"*.dm"}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &book : books)
        records += book.size() / kBookRecordSize;
    std::printf("storm seed %u: %d events (%d clicks, %d keys, %d menu changes, %d ticks), "
                "%d boxes answered, %d restarts; %lld books holding %lld records at the end\n",
                seed, m_figures.events, m_figures.clicks, m_figures.keys, m_figures.menuChanges,
                m_figures.ticks, m_figures.boxes, m_figures.restarts,
                static_cast<long long>(books.size()), static_cast<long long>(records));
    EXPECT_EQ(m_figures.events, eventsPerSeed());
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeededStorm, ::testing::ValuesIn(stormSeeds()));

} // namespace
} // namespace phonebook::test
