// Damaged, odd and misplaced files in "Data": the window answers with its messages, never
// crashes, and loses nothing.
#include "dialmirfixture.h"

#include "ui/texts.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <random>

namespace phonebook::test {
namespace {

QByteArray randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

class BadFilesTest : public DialmirTest {
protected:
    QStringList dataNames() const
    {
        return QDir(data()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    void add(const QString &surname, const QString &phone)
    {
        select("RadioButton1");
        edit("Edit1")->setText(surname);
        edit("Edit4")->setText(phone);
        form->Button1Click();
        while (timer("Timer2")->isActive())
            form->Timer2Timer();
    }
    QStringList searchSurname(const QString &value)
    {
        select("RadioButton2");
        w<QRadioButton>("RadioButton7")->setChecked(true);
        edit("Edit7")->setText(value);
        form->Button6Click();
        return form->memo1Lines();
    }
    void choose(const QString &name)
    {
        auto *list = w<QListWidget>("ListBox1");
        const auto found = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list->setCurrentItem(found.first());
    }
};

struct ConfigCase {
    const char *what;
    QByteArray bytes;
    bool usable; // names home.dm
};

TEST_F(BadFilesTest, DamagedConfigurationsNeverLeadAnywhereButTheBookTheyName)
{
    const QByteArray good = configBytes(QDir::currentPath() + "/Data/home.dm", "home.dm");
    QByteArray overlong = good;
    overlong[0] = '\xFF'; // a length above 100 reads as 100
    overlong[101] = '\xFF';
    const ConfigCase cases[] = {
        {"empty", {}, false},
        {"150 bytes", good.left(150), false},
        {"404 bytes", good + configBytes("/elsewhere.dm", "elsewhere.dm"), true},
        {"random", randomBytes(202, 7), false},
        {"random and large", randomBytes(1 << 20, 8), false},
        {"length bytes too large", overlong, false},
        {"zero bytes", QByteArray(202, '\0'), false},
    };
    for (const ConfigCase &c : cases) {
        SCOPED_TRACE(c.what);
        form.reset();
        desk.clear();
        makeBook("home.dm", {entry("Иванов", {}, {}, "1")});
        writeFile(data("Config.cfg"), c.bytes);
        const QStringList before = dataNames();
        start();
        EXPECT_TRUE(desk.boxes.isEmpty()) << "start-up stays silent";
        EXPECT_LE(w<QLabel>("Label9")->text().size(), 100);

        add("Петров", "2");
        if (c.usable) {
            EXPECT_TRUE(desk.boxes.isEmpty());
            EXPECT_EQ(readFile(data("home.dm")).size(), 2 * kBookRecordSize);
        } else {
            const QString expected =
                QByteArray(202, '\0') == c.bytes ? texts::kNoBookFile : texts::kSettingsNotSaved;
            EXPECT_EQ(warnings().value(0), expected);
            EXPECT_EQ(readFile(data("home.dm")).size(), kBookRecordSize);
        }
        EXPECT_EQ(dataNames(), before) << "nothing created in Data";
        EXPECT_EQ(readFile(data("Config.cfg")), c.bytes) << "the configuration is only read";
        QDir(data()).remove("home.dm");
    }
}

TEST_F(BadFilesTest, TornAndRandomBooksReadAsWholeRecordsAndMendOnTheNextAppend)
{
    const TBookRecord first = entry("Иванов", {}, {}, "1");
    QByteArray torn = recordBytes(first) + randomBytes(1000 - kBookRecordSize, 3);
    writeFile(data("home.dm"), torn);
    chooseBook("home.dm");
    start();
    EXPECT_EQ(searchSurname("Иванов"), QStringList{"Иванов   1  "});
    add("Петров", "2");
    EXPECT_TRUE(desk.boxes.isEmpty());
    EXPECT_EQ(readFile(data("home.dm")),
              recordBytes(first) + recordBytes(entry("Петров", {}, {}, "2")));

    // A book of random bytes: every record reads, no field longer than 90 characters.
    writeFile(data("home.dm"), randomBytes(10 * kBookRecordSize + 17, 4));
    select("RadioButton3");
    edit("Edit9")->setText(QString());
    for (int lookups = 0; lookups < 10; ++lookups) {
        form->Button7Click();
        form->Timer3Timer();
        for (const char *field : {"Edit10", "Edit11", "Edit12", "Edit13", "Edit14", "Edit15"})
            EXPECT_LE(edit(field)->text().size(), 90) << field;
        edit("Edit9")->setText(edit("Edit10")->text());
    }
    for (const QString &line : searchSurname("x"))
        EXPECT_LE(line.size(), 6 * 90 + 5);
    EXPECT_EQ(readFile(data("home.dm")).size(), 10 * kBookRecordSize + 17)
        << "reading changes nothing";
}

TEST_F(BadFilesTest, OddBookNamesAreListedChosenAndDeletedAsTheyAre)
{
    const QString names[] = {"my book.dm", "\"quoted\".dm", "-dash.dm", ".hidden.dm", "a'b.dm"};
    for (const QString &name : names)
        makeBook(name, {});
    start();
    select("RadioButton5");
    form->Label10Click();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        desk.clear();
        choose(name);
        form->Button4Click();
        EXPECT_TRUE(desk.boxes.isEmpty());
        EXPECT_EQ(readFile(data("Config.cfg")), configBytes(data(name), name));
        add("Иванов", "1");
        EXPECT_TRUE(desk.boxes.isEmpty());
        EXPECT_EQ(readFile(data(name)).size(), kBookRecordSize);
        select("RadioButton5");
        form->Label10Click();
        choose(name);
        form->Button3Click();
        EXPECT_TRUE(desk.boxes.isEmpty());
        EXPECT_FALSE(QFile::exists(data(name)));
        EXPECT_FALSE(QFile::exists(data("Config.cfg")));
    }
}

TEST_F(BadFilesTest, NameTheBookCannotHoldIsRefusedWhenChosen)
{
    makeBook("книга😀.dm", {});
    makeBook("straße.dm", {});
    start();
    select("RadioButton5");
    form->Label10Click();
    EXPECT_EQ(w<QListWidget>("ListBox1")->count(), 2);
    for (const QString name : {"книга😀.dm", "straße.dm"}) {
        desk.clear();
        choose(name);
        form->Button4Click();
        EXPECT_EQ(warnings(), QStringList{texts::kTextNotStorable}) << name.toStdString();
        EXPECT_FALSE(QFile::exists(data("Config.cfg")));
    }
    // It can still be deleted.
    desk.clear();
    choose("straße.dm");
    form->Button3Click();
    EXPECT_TRUE(desk.boxes.isEmpty());
    EXPECT_FALSE(QFile::exists(data("straße.dm")));
}

TEST_F(BadFilesTest, DataThatIsAFileLocksEverythingAndCreatesNothing)
{
    ASSERT_TRUE(QDir(data()).removeRecursively());
    writeFile(base() + "/Data", "not a folder");
    start();
    ASSERT_FALSE(desk.boxes.isEmpty());
    EXPECT_EQ(desk.boxes[0].kind, desktop::BoxKind::Error);
    EXPECT_EQ(w<QListWidget>("ListBox1")->count(), 0);
    for (const char *button : {"Button1", "Button6", "Button7"})
        EXPECT_FALSE(w<QPushButton>(button)->isEnabled()) << button;

    desk.clear();
    edit("Edit6")->setText("книга");
    form->Button2Click();
    ASSERT_EQ(desk.boxes.size(), 1);
    EXPECT_EQ(desk.boxes[0].kind, desktop::BoxKind::Error);
    form->Button1Click();
    EXPECT_EQ(warnings(), QStringList{texts::kSettingsNotSaved});
    EXPECT_EQ(readFile(base() + "/Data"), "not a folder");
}

TEST_F(BadFilesTest, BookThatIsAFolderIsReportedByEveryPage)
{
    ASSERT_TRUE(QDir(data()).mkdir("folder.dm"));
    start();
    select("RadioButton5");
    form->Label10Click();
    choose("folder.dm");
    form->Button4Click();
    ASSERT_TRUE(desk.boxes.isEmpty());

    add("Иванов", "1");
    EXPECT_EQ(warnings(), QStringList{texts::kSettingsNotSaved});
    desk.clear();
    searchSurname("Иванов");
    EXPECT_EQ(warnings(), QStringList{texts::kBookNotChosen});
    desk.clear();
    select("RadioButton3");
    edit("Edit9")->setText("Иванов");
    form->Button7Click();
    form->Timer3Timer();
    EXPECT_TRUE(timer("Timer3")->isActive());
    EXPECT_TRUE(desk.boxes.isEmpty());
    EXPECT_TRUE(QFileInfo(data("folder.dm")).isDir());
}

TEST_F(BadFilesTest, ConfigurationThatIsAFolderIsNeitherReadNorReplaced)
{
    makeBook("home.dm", {});
    ASSERT_TRUE(QDir(data()).mkdir("Config.cfg"));
    start();
    EXPECT_TRUE(w<QPushButton>("Button1")->isEnabled()) << "an entry of that name exists";
    add("Иванов", "1");
    EXPECT_EQ(warnings(), QStringList{texts::kSettingsNotSaved});

    desk.clear();
    select("RadioButton5");
    form->Label10Click();
    choose("home.dm");
    form->Button4Click();
    ASSERT_EQ(desk.boxes.size(), 1);
    EXPECT_EQ(desk.boxes[0].kind, desktop::BoxKind::Error);
    EXPECT_TRUE(QFileInfo(data("Config.cfg")).isDir());
    EXPECT_EQ(readFile(data("home.dm")).size(), 0);
}

} // namespace
} // namespace phonebook::test
