// The add page: writing a record, the required fields, the progress animation, key filters.
#include "dialmirfixture.h"

#include "ui/texts.h"

#include <QApplication>
#include <QClipboard>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <unistd.h>
#include <sys/file.h>
#include <fcntl.h>

namespace phonebook::test {
namespace {

const char *const kFields[] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit8"};
// The bars in the order they fill.
const char *const kBars[] = {"ProgressBar1", "ProgressBar2", "ProgressBar3", "ProgressBar4",
                             "ProgressBar5", "ProgressBar7", "ProgressBar6"};

class AddPageTest : public DialmirTest {
protected:
    void startWithBook(const std::vector<TBookRecord> &records = {})
    {
        makeBook("home.dm", records);
        chooseBook("home.dm");
        start();
    }
    void fill(const QStringList &texts)
    {
        for (int i = 0; i < 6; ++i)
            edit(kFields[i])->setText(texts.value(i));
    }
    void click() { QTest::mouseClick(w<QPushButton>("Button1"), Qt::LeftButton); }
    void finishAnimation()
    {
        for (int tick = 0; tick < 1000 && timer("Timer2")->isActive(); ++tick)
            form->Timer2Timer();
    }
    QByteArray book() const { return readFile(data("home.dm")); }
};

TEST_F(AddPageTest, AcceptedEntryIsAppendedAsOneRecordAndTheFieldsKeepTheirTexts)
{
    const TBookRecord first = entry("Петров", "Пётр", "", "", "p@example.org");
    startWithBook({first});
    fill({"Иванов", "", "", "123-45"});
    click();

    EXPECT_TRUE(desk.boxes.isEmpty());
    EXPECT_EQ(book(), recordBytes(first) + recordBytes(entry("Иванов", {}, {}, "123-45")));
    EXPECT_TRUE(timer("Timer2")->isActive());
    EXPECT_EQ(edit("Edit1")->text(), "Иванов");
    EXPECT_EQ(edit("Edit4")->text(), "123-45");

    // No duplicate check: the same entry again after the animation.
    finishAnimation();
    click();
    EXPECT_EQ(book().size(), 3 * kBookRecordSize);
    EXPECT_EQ(book().mid(2 * kBookRecordSize), recordBytes(entry("Иванов", {}, {}, "123-45")));
}

struct RequiredCase {
    const char *what;
    QStringList texts;
    bool accepted;
};

TEST_F(AddPageTest, RequiredFieldsNeedANameAndAContact)
{
    const RequiredCase cases[] = {
        {"surname and phone", {"Иванов", "", "", "1"}, true},
        {"first name and e-mail", {"", "Анна", "", "", "a@b"}, true},
        {"a blank patronymic and ICQ", {"", "", " ", "", "", "12345"}, true},
        {"only a surname", {"Иванов"}, false},
        {"only a phone", {"", "", "", "1"}, false},
        {"only contacts", {"", "", "", "1", "a@b", "2"}, false},
        {"nothing", {}, false},
    };
    startWithBook();
    for (const RequiredCase &c : cases) {
        desk.clear();
        const QByteArray before = book();
        fill(c.texts);
        click();
        if (c.accepted) {
            EXPECT_TRUE(desk.boxes.isEmpty()) << c.what;
            EXPECT_EQ(book().size(), before.size() + kBookRecordSize) << c.what;
            finishAnimation();
        } else {
            EXPECT_EQ(warnings(), QStringList{texts::kRequiredMissing}) << c.what;
            EXPECT_EQ(book(), before) << c.what;
            EXPECT_FALSE(timer("Timer2")->isActive()) << c.what;
        }
    }
    // The blank patronymic is stored as a blank.
    const QByteArray blank = book().mid(2 * kBookRecordSize, kBookRecordSize);
    EXPECT_EQ(blank, recordBytes(entry("", "", " ", "", "", "12345")));
}

struct ConfigCase {
    const char *what;
    QByteArray config; // empty: no "Config.cfg"
    bool filled;
    QString message;
    bool animates;
};

TEST_F(AddPageTest, ConfigurationIsCheckedBeforeTheFieldsAndTheWrite)
{
    const QString book = data("home.dm");
    const ConfigCase cases[] = {
        {"no configuration, empty fields", {}, false, texts::kSettingsNotSaved, false},
        {"short configuration", configBytes(book, "home.dm").left(150), true,
         texts::kSettingsNotSaved, false},
        {"no book chosen, empty fields", configBytes("", ""), false, texts::kNoBookFile, false},
        {"no book chosen, filled", configBytes("", ""), true, texts::kNoBookFile, false},
        {"book missing", configBytes(data("gone.dm"), "gone.dm"), true, texts::kSettingsNotSaved,
         true},
        {"path of another folder", configBytes("/nonexistent/Data/home.dm", "home.dm"), true,
         texts::kSettingsNotSaved, true},
    };
    makeBook("home.dm", {});
    start();
    for (const ConfigCase &c : cases) {
        desk.clear();
        QFile::remove(data("Config.cfg"));
        if (!c.config.isEmpty())
            writeFile(data("Config.cfg"), c.config);
        fill(c.filled ? QStringList{"Иванов", "", "", "1"} : QStringList{});
        form->Button1Click();
        EXPECT_EQ(warnings(), QStringList{c.message}) << c.what;
        EXPECT_EQ(timer("Timer2")->isActive(), c.animates) << c.what;
        EXPECT_EQ(readFile(book).size(), 0) << c.what;
        EXPECT_FALSE(QFile::exists(data("gone.dm"))) << c.what << ": a missing book is not made";
        finishAnimation();
    }
}

TEST_F(AddPageTest, AnimationFillsTheSevenBarsInTurnAndUnlocksOnTick134)
{
    startWithBook();
    EXPECT_EQ(timer("Timer2")->interval(), 5);
    fill({"Иванов", "", "", "1"});
    click();
    ASSERT_TRUE(timer("Timer2")->isActive());

    // Bar k of the order starts on tick 1 (k = 0) or 20 + 19 (k - 1) and gains 5 a tick.
    auto expected = [](int k, int tick) {
        const int first = k == 0 ? 1 : 20 + 19 * (k - 1);
        return std::clamp(5 * (tick - first + 1), 0, 100);
    };
    for (int tick = 1; tick <= 133; ++tick) {
        form->Timer2Timer();
        for (int k = 0; k < 7; ++k)
            ASSERT_EQ(w<QProgressBar>(kBars[k])->value(), expected(k, tick))
                << kBars[k] << " on tick " << tick;
        ASSERT_FALSE(w<QPushButton>("Button1")->isEnabled()) << tick;
        for (const char *field : kFields)
            ASSERT_FALSE(edit(field)->isEnabled()) << field << " on tick " << tick;
        ASSERT_TRUE(timer("Timer2")->isActive()) << tick;
    }
    form->Timer2Timer(); // tick 134: the vertical bar is full
    EXPECT_FALSE(timer("Timer2")->isActive());
    for (const char *bar : kBars)
        EXPECT_EQ(w<QProgressBar>(bar)->value(), 0) << bar;
    EXPECT_TRUE(w<QPushButton>("Button1")->isEnabled());
    for (const char *field : kFields)
        EXPECT_TRUE(edit(field)->isEnabled()) << field;
}

TEST_F(AddPageTest, AnimationRunsBehindAWarningBox)
{
    makeBook("home.dm", {});
    writeFile(data("Config.cfg"), configBytes(data("gone.dm"), "gone.dm"));
    start();
    fill({"Иванов", "", "", "1"});
    int ticksDuringBox = 0;
    desk.onBox = [&](const desktop::FakeDesktop::Box &) {
        for (int i = 0; i < 10; ++i)
            form->Timer2Timer();
        ticksDuringBox = w<QProgressBar>("ProgressBar1")->value() / 5;
    };
    form->Button1Click();
    EXPECT_EQ(warnings(), QStringList{texts::kSettingsNotSaved});
    EXPECT_EQ(ticksDuringBox, 10);
}

TEST_F(AddPageTest, FieldsTakeNinetyCharactersAndOnlyWhatTheBookCanHold)
{
    startWithBook();
    type(edit("Edit1"), QString(100, QChar(0x0416))); // Ж
    EXPECT_EQ(edit("Edit1")->text(), QString(90, QChar(0x0416)));

    edit("Edit2")->insert(QStringLiteral("Ив😀ан漢ов"));
    EXPECT_EQ(edit("Edit2")->text(), "Иванов");

    QApplication::clipboard()->setText(QStringLiteral("Пётр✓"));
    edit("Edit3")->setFocus();
    QTest::keyClick(edit("Edit3"), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit("Edit3")->text(), "Пётр");

    edit("Edit5")->setText("x@y");
    click();
    EXPECT_TRUE(desk.boxes.isEmpty());
    EXPECT_EQ(book(), recordBytes(entry(QString(90, QChar(0x0416)), "Иванов", "Пётр", "", "x@y")));
}

struct TypingCase {
    const char *field;
    QString typed;
    QString kept;
};

TEST_F(AddPageTest, PhoneAndIcqFieldsKeepOnlyDigitsAndTheMinus)
{
    const TypingCase cases[] = {
        {"Edit4", "12a-3", "12-3"},
        {"Edit8", "5б-x7", "5-7"},
        {"Edit4", "+7 (495)", "7495"},
        {"Edit1", "Щукин-2", "Щукин-2"},
        {"Edit5", "mail@дом.рф", "mail@дом.рф"},
    };
    startWithBook();
    for (const TypingCase &c : cases) {
        edit(c.field)->clear();
        type(edit(c.field), c.typed);
        EXPECT_EQ(edit(c.field)->text(), c.kept) << c.field << " " << c.typed.toStdString();
    }
    // Backspace passes; the copy and paste shortcuts are control characters and do not.
    QTest::keyClick(edit("Edit4"), Qt::Key_Backspace);
    EXPECT_EQ(edit("Edit4")->text(), "749");
    QApplication::clipboard()->setText("555");
    QTest::keyClick(edit("Edit4"), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit("Edit8"), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit("Edit4"), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(edit("Edit4")->text(), "749");
    EXPECT_EQ(edit("Edit8")->text(), "5-7");
    // Elsewhere pasting works.
    QTest::keyClick(edit("Edit5"), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_TRUE(edit("Edit5")->text().endsWith("555"));
}

struct DigitFieldCase {
    const char *page;
    const char *field;
    const char *mode; // the search field to choose first, if any
};

TEST_F(AddPageTest, DeleteKeyEditsTheDigitFieldsLikeAnyOther)
{
    // The X server sends Delete with the character 127, yet it is an editing key, not a
    // typed character, so no key filter may drop it.
    const DigitFieldCase cases[] = {
        {"RadioButton1", "Edit4", nullptr},         {"RadioButton1", "Edit8", nullptr},
        {"RadioButton3", "Edit13", nullptr},        {"RadioButton3", "Edit15", nullptr},
        {"RadioButton2", "Edit7", "RadioButton10"},
    };
    startWithBook();
    for (const DigitFieldCase &c : cases) {
        select(c.page);
        if (c.mode)
            w<QRadioButton>(c.mode)->setChecked(true);
        QLineEdit *field = edit(c.field);
        field->setText("12-3");
        field->setFocus();
        field->setCursorPosition(0);
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_Delete, QString(QChar(0x7f)),
                            Qt::NoModifier);
        EXPECT_EQ(field->text(), "2-3") << c.field;
        type(field, "x");
        EXPECT_EQ(field->text(), "2-3") << c.field << " still drops letters";
    }
}

TEST_F(AddPageTest, EnterWalksDownTheFieldsToTheButton)
{
    startWithBook();
    const char *const order[] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit8", "Button1"};
    edit("Edit1")->setFocus();
    for (int i = 0; i + 1 < 7; ++i) {
        ASSERT_EQ(QApplication::focusWidget(), w<QWidget>(order[i]));
        pressEnter(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget(), w<QWidget>(order[i + 1])) << "Enter in " << order[i];
    }
    EXPECT_TRUE(edit("Edit8")->text().isEmpty()) << "Enter is no text";

    // Enter on the button presses it, as everywhere in the window.
    edit("Edit1")->setText("Иванов");
    edit("Edit4")->setText("1");
    pressEnter(w<QWidget>("Button1"));
    EXPECT_TRUE(desk.boxes.isEmpty());
    EXPECT_EQ(book(), recordBytes(entry("Иванов", {}, {}, "1")));
}

TEST_F(AddPageTest, EnterInTheIcqFieldStaysWhileTheButtonIsLocked)
{
    start(); // no configuration: the poll locks "Записать"
    ASSERT_FALSE(w<QPushButton>("Button1")->isEnabled());
    edit("Edit8")->setFocus();
    pressEnter(edit("Edit8"));
    EXPECT_EQ(QApplication::focusWidget(), edit("Edit8"));
}

// A book another copy holds locked is another program's write, not the settings' fault; a
// book beside which no undo file can be made is written, and the user told once.
TEST_F(AddPageTest, ALockedBookAndAnUnprotectedOneSayWhatIsTheMatter)
{
    startWithBook();
    fill({"Иванов", "", "", "1"});
    {
        const int holder = ::open(data("home.dm").toLocal8Bit().constData(), O_RDWR);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        form->Button1Click();
        ::close(holder);
    }
    EXPECT_EQ(warnings(), QStringList{texts::kBookBusy});
    EXPECT_EQ(book().size(), 0);
    finishAnimation();

    writeFile(data("home.dm.undo"), "my own notes");
    for (int i = 0; i < 2; ++i) {
        desk.clear();
        form->Button1Click();
        QApplication::processEvents();
        EXPECT_EQ(warnings(), i == 0 ? QStringList{texts::kWritesUnprotected.arg(data("home.dm"))}
                                     : QStringList{})
            << "write " << i;
        finishAnimation();
    }
    EXPECT_EQ(book().size(), 2 * 546);
    EXPECT_EQ(readFile(data("home.dm.undo")), "my own notes");
}

} // namespace
} // namespace phonebook::test
