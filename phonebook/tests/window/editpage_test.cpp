// The edit page: lookups by surname driven by their scan ticks, stepping, saving and blanking.
#include "dialmirfixture.h"

#include "ui/texts.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <unistd.h>
#include <sys/file.h>
#include <fcntl.h>

namespace phonebook::test {
namespace {

const char *const kShown[] = {"Edit10", "Edit11", "Edit12", "Edit13", "Edit14", "Edit15"};

class EditPageTest : public DialmirTest {
protected:
    void startWithBook(const std::vector<TBookRecord> &records)
    {
        m_records = records;
        makeBook("home.dm", records);
        chooseBook("home.dm");
        start();
        select("RadioButton3");
    }
    void find(const QString &surname)
    {
        edit("Edit9")->setText(surname);
        QTest::mouseClick(w<QPushButton>("Button7"), Qt::LeftButton);
        form->Timer3Timer();
    }
    void next()
    {
        QTest::mouseClick(w<QPushButton>("Button9"), Qt::LeftButton);
        form->Timer4Timer();
    }
    void back()
    {
        QTest::mouseClick(w<QPushButton>("Button10"), Qt::LeftButton);
        form->Timer4Timer();
    }
    TBookRecord shown() const
    {
        QStringList texts;
        for (const char *field : kShown)
            texts << edit(field)->text();
        return entry(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]);
    }
    void setShown(const QStringList &texts)
    {
        for (int i = 0; i < 6; ++i)
            edit(kShown[i])->setText(texts.value(i));
    }
    bool saveEnabled() const { return w<QPushButton>("Button8")->isEnabled(); }
    QByteArray book() const { return readFile(data("home.dm")); }
    QByteArray bookWith(int index, const TBookRecord &record) const
    {
        QByteArray bytes;
        for (int i = 0; i < static_cast<int>(m_records.size()); ++i)
            bytes += recordBytes(i == index ? record : m_records[i]);
        return bytes;
    }

    std::vector<TBookRecord> m_records;
};

const TBookRecord kIvanov1 = entry("Иванов", "Иван", "", "111");
const TBookRecord kPetrov = entry("Петров", "Пётр", "", "222");
const TBookRecord kIvanov2 = entry("Иванов", "Павел", "", "333");

TEST_F(EditPageTest, NextSkipsOtherSurnamesAndBackOnlyStepsOverNeighbours)
{
    startWithBook({kIvanov1, kPetrov, kIvanov2});
    find("Иванов");
    EXPECT_EQ(shown(), kIvanov1);
    EXPECT_EQ(form->lookupPosition(), 1);
    EXPECT_EQ(form->shownCount(), 1);
    EXPECT_FALSE(timer("Timer3")->isActive());
    for (const char *button : {"Button8", "Button9", "Button10"})
        EXPECT_TRUE(w<QPushButton>(button)->isEnabled()) << button;

    next();
    EXPECT_EQ(shown(), kIvanov2);
    EXPECT_EQ(form->lookupPosition(), 3);
    EXPECT_EQ(form->shownCount(), 2);
    EXPECT_FALSE(timer("Timer4")->isActive());

    back(); // record 1 is Петров, so the scan comes to record 2 again
    EXPECT_EQ(shown(), kIvanov2);
    EXPECT_EQ(form->lookupPosition(), 3);
    EXPECT_EQ(form->shownCount(), 2);

    next(); // nothing after record 2: the scan keeps looking, the fields keep record 2
    EXPECT_TRUE(timer("Timer4")->isActive());
    EXPECT_EQ(shown(), kIvanov2);
    form->Timer4Timer();
    EXPECT_TRUE(timer("Timer4")->isActive());
    EXPECT_TRUE(desk.boxes.isEmpty());
}

TEST_F(EditPageTest, BackReturnsToTheNeighbouringRecordOfTheSameSurname)
{
    startWithBook({kIvanov1, kIvanov2});
    find("Иванов");
    next();
    ASSERT_EQ(shown(), kIvanov2);
    back();
    EXPECT_EQ(shown(), kIvanov1);
    EXPECT_EQ(form->lookupPosition(), 1);
    EXPECT_EQ(form->shownCount(), 2); // one less for the step back, one more for the find
}

TEST_F(EditPageTest, BackRightAfterTheFirstFindDoesNothing)
{
    startWithBook({kIvanov1, kIvanov2});
    find("Иванов");
    form->Button10Click();
    EXPECT_EQ(form->lookupPosition(), 1);
    EXPECT_EQ(form->shownCount(), 1);
    EXPECT_FALSE(timer("Timer4")->isActive());
    EXPECT_EQ(shown(), kIvanov1);
}

TEST_F(EditPageTest, FindKeepsScanningUntilTheSurnameTurnsUp)
{
    startWithBook({kIvanov1, kPetrov});
    find("Сидоров");
    EXPECT_TRUE(timer("Timer3")->isActive());
    EXPECT_EQ(shown(), entry(""));
    EXPECT_FALSE(w<QPushButton>("Button9")->isEnabled());
    form->Timer3Timer();
    EXPECT_TRUE(timer("Timer3")->isActive());

    edit("Edit9")->setText("Петров");
    form->Timer3Timer();
    EXPECT_EQ(shown(), kPetrov);
    EXPECT_EQ(form->lookupPosition(), 2);
    EXPECT_FALSE(timer("Timer3")->isActive());
}

TEST_F(EditPageTest, ScanTickWithoutConfigurationChangesNothingAndGoesOn)
{
    startWithBook({kIvanov1});
    QFile::remove(data("Config.cfg"));
    edit("Edit9")->setText("Иванов");
    form->Button7Click();
    form->Timer3Timer();
    EXPECT_TRUE(timer("Timer3")->isActive());
    EXPECT_EQ(shown(), entry(""));
    EXPECT_TRUE(desk.boxes.isEmpty());
}

TEST_F(EditPageTest, SavingOverwritesOnlyTheRecordShownAndLocksSaveUntilTheNext)
{
    startWithBook({kIvanov1, kPetrov, kIvanov2});
    find("Петров");
    edit("Edit13")->setText("999");
    QTest::mouseClick(w<QPushButton>("Button8"), Qt::LeftButton);

    EXPECT_TRUE(desk.boxes.isEmpty());
    EXPECT_EQ(book(), bookWith(1, entry("Петров", "Пётр", "", "999")));
    EXPECT_EQ(shown(), entry(""));
    EXPECT_EQ(form->lookupPosition(), 2);
    // Nothing is on view now, so a second click must not blank the record.
    EXPECT_FALSE(saveEnabled());
    QTest::mouseClick(w<QPushButton>("Button8"), Qt::LeftButton);
    EXPECT_EQ(book(), bookWith(1, entry("Петров", "Пётр", "", "999")));

    // Showing a record again allows saving again.
    edit("Edit9")->setText("Иванов");
    next();
    EXPECT_EQ(shown(), kIvanov2);
    EXPECT_TRUE(saveEnabled());
}

TEST_F(EditPageTest, SavingSixEmptyFieldsBlanksTheRecordInPlace)
{
    startWithBook({kIvanov1, kPetrov});
    find("Иванов");
    setShown({});
    QTest::mouseClick(w<QPushButton>("Button8"), Qt::LeftButton);
    EXPECT_TRUE(desk.boxes.isEmpty());
    EXPECT_EQ(book(), bookWith(0, entry("")));

    // The blank entry is found again only by an empty surname.
    find("Иванов");
    EXPECT_TRUE(timer("Timer3")->isActive());
    find("");
    EXPECT_EQ(form->lookupPosition(), 1);
    EXPECT_EQ(shown(), entry(""));
}

TEST_F(EditPageTest, SavingANameWithoutAContactIsRefused)
{
    startWithBook({kIvanov1});
    find("Иванов");
    setShown({"Иванов"});
    QTest::mouseClick(w<QPushButton>("Button8"), Qt::LeftButton);
    EXPECT_EQ(warnings(), QStringList{texts::kRequiredMissing});
    EXPECT_EQ(book(), bookWith(-1, {}));
    EXPECT_EQ(shown(), entry("Иванов"));
}

struct SaveFailureCase {
    const char *what;
    QByteArray config;
};

TEST_F(EditPageTest, SaveThatCannotReachTheBookSaysSoAndKeepsTheFields)
{
    const SaveFailureCase cases[] = {
        {"short configuration", QByteArray(100, '\x01')},
        {"book gone", configBytes(data("gone.dm"), "gone.dm")},
        {"no book chosen", configBytes("", "")},
    };
    startWithBook({kIvanov1});
    for (const SaveFailureCase &c : cases) {
        desk.clear();
        chooseBook("home.dm");
        find("Иванов");
        edit("Edit13")->setText("777");
        writeFile(data("Config.cfg"), c.config);
        QTest::mouseClick(w<QPushButton>("Button8"), Qt::LeftButton);
        EXPECT_EQ(warnings(), QStringList{texts::kSettingsNotSaved}) << c.what;
        EXPECT_EQ(book(), bookWith(-1, {})) << c.what;
        EXPECT_EQ(edit("Edit13")->text(), "777") << c.what;
        EXPECT_FALSE(QFile::exists(data("gone.dm"))) << c.what;
    }
}

TEST_F(EditPageTest, LeavingThePageWipesTheFieldsAndLocksStepping)
{
    startWithBook({kIvanov1, kPetrov, kIvanov2});
    find("Иванов");
    QTest::mouseClick(w<QPushButton>("Button9"), Qt::LeftButton); // Timer4 started, no tick yet
    select("RadioButton1");
    EXPECT_EQ(shown(), entry(""));
    EXPECT_EQ(form->shownCount(), 0);
    EXPECT_EQ(form->lookupPosition(), 1);
    for (const char *button : {"Button8", "Button9", "Button10"})
        EXPECT_FALSE(w<QPushButton>(button)->isEnabled()) << button;
    EXPECT_TRUE(timer("Timer4")->isActive());

    // The scan still finds behind the hidden page; the next switching tick wipes it again.
    form->Timer4Timer();
    EXPECT_EQ(shown(), kIvanov2);
    EXPECT_EQ(form->lookupPosition(), 3);
    form->Timer1Timer();
    EXPECT_EQ(shown(), entry(""));
    EXPECT_FALSE(w<QPushButton>("Button8")->isEnabled());

    // Back on the page, "Сохранить" cannot blank the record that is no longer shown.
    select("RadioButton3");
    QTest::mouseClick(w<QPushButton>("Button8"), Qt::LeftButton);
    EXPECT_EQ(book(), bookWith(-1, {}));
}

TEST_F(EditPageTest, PhoneAndIcqFieldsFilterAndEnterMovesOn)
{
    startWithBook({kIvanov1});
    edit("Edit13")->clear();
    type(edit("Edit13"), "8a(9)-1");
    EXPECT_EQ(edit("Edit13")->text(), "89-1");
    type(edit("Edit15"), "ICQ 42");
    EXPECT_EQ(edit("Edit15")->text(), "42");
    type(edit("Edit12"), "Ив1");
    EXPECT_EQ(edit("Edit12")->text(), "Ив1");

    edit("Edit13")->setFocus();
    pressEnter(edit("Edit13"));
    EXPECT_EQ(QApplication::focusWidget(), edit("Edit14"));

    edit("Edit15")->setFocus();
    pressEnter(edit("Edit15")); // "Сохранить" is locked: the focus stays
    EXPECT_EQ(QApplication::focusWidget(), edit("Edit15"));
    find("Иванов");
    edit("Edit15")->setFocus();
    pressEnter(edit("Edit15"));
    EXPECT_EQ(QApplication::focusWidget(), w<QWidget>("Button8"));
}

TEST_F(EditPageTest, SavingIntoABookAnotherCopyHoldsSaysAnotherProgramIsWritingIt)
{
    startWithBook({kIvanov1});
    find("Иванов");
    edit("Edit13")->setText("777");
    const int holder = ::open(data("home.dm").toLocal8Bit().constData(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    QTest::mouseClick(w<QPushButton>("Button8"), Qt::LeftButton);
    ::close(holder);
    EXPECT_EQ(warnings(), QStringList{texts::kBookBusy});
    EXPECT_EQ(book(), bookWith(-1, {}));
    EXPECT_EQ(edit("Edit13")->text(), "777");
}

} // namespace
} // namespace phonebook::test
