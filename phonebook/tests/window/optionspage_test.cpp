// The options page: creating, listing, deleting and choosing books.
#include "dialmirfixture.h"

#include "ui/texts.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace phonebook::test {
namespace {

class OptionsPageTest : public DialmirTest {
protected:
    void open()
    {
        start();
        select("RadioButton5");
    }
    QListWidget *list() const { return w<QListWidget>("ListBox1"); }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->item(i)->text();
        out.sort();
        return out;
    }
    void choose(const QString &name)
    {
        const QList<QListWidgetItem *> found = list()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list()->setCurrentItem(found.first());
    }
    void press(const char *button) { QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton); }
};

TEST_F(OptionsPageTest, ListAndItsButtonsAppearOnlyAfterClickingTheLabel)
{
    open();
    for (const char *name : {"ListBox1", "Button3", "Button4", "Button5"})
        EXPECT_FALSE(w<QWidget>(name)->isVisible()) << name;
    QTest::mouseClick(w<QLabel>("Label10"), Qt::LeftButton);
    for (const char *name : {"ListBox1", "Button3", "Button4", "Button5"})
        EXPECT_TRUE(w<QWidget>(name)->isVisible()) << name;
}

TEST_F(OptionsPageTest, CreateMakesAnEmptyBookThatIsListedAfterRefresh)
{
    open();
    form->Label10Click();
    type(edit("Edit6"), "телефоны");
    press("Button2");
    EXPECT_TRUE(QFile::exists(data("телефоны.dm")));
    EXPECT_EQ(readFile(data("телефоны.dm")).size(), 0);
    ASSERT_EQ(desk.boxes.size(), 1);
    EXPECT_EQ(desk.boxes[0].kind, desktop::BoxKind::Information);
    EXPECT_EQ(desk.boxes[0].text, texts::kBookCreated);
    EXPECT_TRUE(warnings().isEmpty()); // checks the beep before the information box
    EXPECT_EQ(edit("Edit6")->text(), "телефоны");
    EXPECT_TRUE(names().isEmpty());

    press("Button5");
    EXPECT_EQ(names(), QStringList{"телефоны.dm"});
}

struct CreateCase {
    const char *what;
    QString name;
    QString message;
};

TEST_F(OptionsPageTest, CreateRefusesWhatItCannotMakeAndNeverEmptiesABook)
{
    makeBook("work.dm", {entry("Иванов", {}, {}, "1")});
    const QByteArray work = readFile(data("work.dm"));
    const CreateCase cases[] = {
        {"empty name", "", texts::kNoFileName},
        {"existing book", "work", texts::kBookExists},
        {"pasted colon", "a:b", texts::kBadFileName},
        {"pasted question mark", "что?", texts::kBadFileName},
        {"pasted slash", "../up", texts::kBadFileName},
    };
    open();
    for (const CreateCase &c : cases) {
        desk.clear();
        edit("Edit6")->setText(c.name);
        press("Button2");
        EXPECT_EQ(warnings(), QStringList{c.message}) << c.what;
    }
    EXPECT_EQ(readFile(data("work.dm")), work);
    EXPECT_EQ(QDir(data())
                  .entryList({"*"}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                  .filter(".dm"),
              QStringList{"work.dm"});
    EXPECT_FALSE(QFile::exists(base() + "/up.dm"));
}

TEST_F(OptionsPageTest, CreateWithoutDataFolderShowsThePlatformsReason)
{
    ASSERT_TRUE(QDir(data()).removeRecursively());
    desk.soundFailure.reset();
    open();
    desk.clear();
    edit("Edit6")->setText("книга");
    press("Button2");
    ASSERT_EQ(desk.boxes.size(), 1);
    EXPECT_EQ(desk.boxes[0].kind, desktop::BoxKind::Error);
    EXPECT_TRUE(desk.boxes[0].text.contains("книга.dm"));
    EXPECT_FALSE(desk.boxes[0].text.contains(texts::kBookCreated));
    EXPECT_FALSE(QFile::exists(data("книга.dm")));
}

TEST_F(OptionsPageTest, NameFieldDropsTheNineForbiddenCharactersAndStopsAtThirty)
{
    open();
    QLineEdit *name = edit("Edit6");
    type(name, "a:b?c\"d*e/f<g>h\\i|j");
    EXPECT_EQ(name->text(), "abcdefghij");
    type(name, QString(25, QChar(0x0431)));
    EXPECT_EQ(name->text().size(), 30);

    // Control characters pass, so a name can be pasted; "Создать" checks it then.
    name->clear();
    QApplication::clipboard()->setText("x:y");
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(name->text(), "x:y");

    name->setFocus();
    pressEnter(name);
    EXPECT_EQ(QApplication::focusWidget(), w<QWidget>("Button2"));
}

TEST_F(OptionsPageTest, DeleteWithNothingChosenWarnsAndStillStopsTheScans)
{
    makeBook("home.dm", {});
    open();
    form->Button7Click();
    form->Button9Click();
    form->Label10Click();
    press("Button3");
    EXPECT_EQ(warnings(), QStringList{texts::kNothingToDelete});
    EXPECT_FALSE(timer("Timer3")->isActive());
    EXPECT_FALSE(timer("Timer4")->isActive());
    EXPECT_TRUE(QFile::exists(data("home.dm")));
}

TEST_F(OptionsPageTest, DeletingTheBookInUseDropsTheConfigurationAndLocksTheBookButtons)
{
    makeBook("home.dm", {entry("Иванов", {}, {}, "1")});
    makeBook("work.dm", {});
    chooseBook("home.dm");
    open();
    form->Label10Click();
    ASSERT_TRUE(w<QPushButton>("Button1")->isEnabled());

    choose("work.dm");
    press("Button3");
    EXPECT_FALSE(QFile::exists(data("work.dm")));
    EXPECT_TRUE(QFile::exists(data("Config.cfg")));
    EXPECT_EQ(w<QLabel>("Label9")->text(), "home.dm");
    EXPECT_EQ(names(), QStringList{"home.dm"});
    EXPECT_TRUE(list()->selectedItems().isEmpty());

    choose("home.dm");
    press("Button3");
    EXPECT_FALSE(QFile::exists(data("home.dm")));
    EXPECT_FALSE(QFile::exists(data("Config.cfg")));
    EXPECT_TRUE(w<QLabel>("Label9")->text().isEmpty());
    EXPECT_TRUE(names().isEmpty());
    form->Timer5Timer();
    for (const char *button : {"Button1", "Button6", "Button7"})
        EXPECT_FALSE(w<QPushButton>(button)->isEnabled()) << button;
    EXPECT_TRUE(desk.boxes.isEmpty());
}

TEST_F(OptionsPageTest, DeleteThatFailsSaysSoAndKeepsTheEntry)
{
    makeBook("home.dm", {entry("Иванов", {}, {}, "1")});
    chooseBook("home.dm");
    ASSERT_TRUE(QDir(data()).mkpath("folder.dm/inside"));
    open();
    form->Label10Click();

    struct Case {
        const char *what;
        QString entry;
        bool injected;
    } cases[] = {{"a folder named like a book", "folder.dm", false},
                 {"the book in use, with the disk failing", "home.dm", true}};
    const QByteArray config = readFile(data("Config.cfg"));
    for (const Case &c : cases) {
        desk.clear();
        choose(c.entry);
        if (c.injected)
            faults.failAt(1, true);
        press("Button3");
        faults.reset();
        const QStringList shown = warnings();
        ASSERT_EQ(shown.size(), 1) << c.what;
        EXPECT_TRUE(shown[0].contains(c.entry)) << c.what;
        EXPECT_EQ(names(), (QStringList{"folder.dm", "home.dm"})) << c.what;
        EXPECT_EQ(readFile(data("Config.cfg")), config) << c.what;
        EXPECT_EQ(w<QLabel>("Label9")->text(), "home.dm") << c.what;
    }
    EXPECT_TRUE(QFile::exists(data("home.dm")));
}

TEST_F(OptionsPageTest, SaveSettingsWritesTheChoiceAndUnlocksTheBookButtons)
{
    makeBook("home.dm", {});
    makeBook("work.dm", {});
    open();
    form->Label10Click();
    ASSERT_FALSE(w<QPushButton>("Button1")->isEnabled());

    press("Button4");
    EXPECT_EQ(warnings(), QStringList{texts::kNoFileToUse});
    EXPECT_FALSE(QFile::exists(data("Config.cfg")));

    desk.clear();
    choose("work.dm");
    press("Button4");
    EXPECT_TRUE(desk.boxes.isEmpty());
    EXPECT_EQ(readFile(data("Config.cfg")), configBytes(base() + "/Data/work.dm", "work.dm"));
    EXPECT_EQ(w<QLabel>("Label9")->text(), "work.dm");
    for (const char *name : {"ListBox1", "Button3", "Button4", "Button5"})
        EXPECT_FALSE(w<QWidget>(name)->isVisible()) << name;
    for (const char *button : {"Button1", "Button6", "Button7"})
        EXPECT_TRUE(w<QPushButton>(button)->isEnabled()) << button;
    form->Timer5Timer();
    EXPECT_TRUE(w<QPushButton>("Button1")->isEnabled())
        << "the poll keeps them while the file is there";
    EXPECT_EQ(form->currentConfig().BookName, "work.dm");
}

TEST_F(OptionsPageTest, SaveSettingsRefusesAPathLongerThanTheFileHolds)
{
    // A base folder of 70 characters and a name of 40: the path would need 116.
    QString deep = base() + "/";
    deep += QString(70 - deep.size(), 'p');
    ASSERT_TRUE(QDir().mkpath(deep + "/Data"));
    ASSERT_TRUE(QDir::setCurrent(deep));
    const QString name = QString(37, QChar(0x0439)) + ".dm";
    writeFile(deep + "/Data/" + name, {});
    start();
    select("RadioButton5");
    form->Label10Click();
    choose(name);
    press("Button4");
    EXPECT_EQ(warnings(), QStringList{texts::kPathTooLong});
    EXPECT_FALSE(QFile::exists(deep + "/Data/Config.cfg"));
    EXPECT_TRUE(w<QLabel>("Label9")->text().isEmpty());
    EXPECT_TRUE(list()->isVisible());
}

TEST_F(OptionsPageTest, SaveSettingsThatCannotWriteShowsTheReasonInRussianAndKeepsTheOldFile)
{
    makeBook("home.dm", {});
    makeBook("work.dm", {});
    chooseBook("home.dm");
    const QByteArray old = readFile(data("Config.cfg"));
    open();
    form->Label10Click();
    const struct {
        int error;
        const char *clause;
    } cases[] = {{ENOSPC, "на диске нет места"},
                 {EACCES, "нет прав доступа"},
                 {EIO, "ошибка ввода-вывода"},
                 {EROFS, "диск только для чтения"}};
    for (const auto &c : cases) {
        desk.clear();
        choose("work.dm");
        faults.failAt(1, true, c.error);
        press("Button4");
        faults.reset();
        ASSERT_EQ(desk.boxes.size(), 1) << c.clause;
        EXPECT_EQ(desk.boxes[0].kind, desktop::BoxKind::Error);
        EXPECT_TRUE(desk.boxes[0].text.contains("Config.cfg"));
        EXPECT_TRUE(desk.boxes[0].text.endsWith(QString::fromUtf8(c.clause)))
            << desk.boxes[0].text.toStdString();
        EXPECT_EQ(readFile(data("Config.cfg")), old);
        EXPECT_EQ(w<QLabel>("Label9")->text(), "home.dm");
        EXPECT_TRUE(list()->isVisible());
    }
}

TEST_F(OptionsPageTest, RefreshWithNoBooksLeavesTheListEmpty)
{
    makeBook("gone.dm", {});
    open();
    ASSERT_EQ(list()->count(), 1);
    QFile::remove(data("gone.dm"));
    writeFile(data("notes.txt"), "x");
    form->Button5Click();
    EXPECT_EQ(list()->count(), 0);
}

// «Друзья.dm» named in Windows-1251 is the book «Друзья»: creating it again makes no UTF-8
// twin that would hide it.
TEST_F(OptionsPageTest, CreatingABookNamedLikeAWindows1251OneIsCreatingThatBook)
{
    const std::string cp1251Path = data().toStdString() + "\xC4\xF0\xF3\xE7\xFC\xFF.dm";
    const int fd = ::open(cp1251Path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    open();
    desk.clear();
    edit("Edit6")->setText("Друзья");
    press("Button2");
    EXPECT_EQ(warnings(), QStringList{texts::kBookExists});
    EXPECT_FALSE(QFile::exists(data("Друзья.dm")));
}

// By the keyboard a book is chosen as by a click when a key moves the highlight onto it, or
// Space is pressed on it; Tab into the list only highlights, so "Удалить" finds nothing chosen.
TEST_F(OptionsPageTest, AKeyThatMovesTheHighlightOntoABookChoosesItTabAloneDoesNot)
{
    struct Case {
        std::vector<const char *> books;
        std::vector<Qt::Key> keys;
        const char *chosen; // nullptr: none
    };
    const Case cases[] = {
        {{"home.dm"}, {}, nullptr},
        {{"home.dm"}, {Qt::Key_Down}, "home.dm"},
        {{"home.dm"}, {Qt::Key_Home}, "home.dm"},
        {{"home.dm"}, {Qt::Key_Up}, "home.dm"},
        {{"home.dm"}, {Qt::Key_Space}, "home.dm"},
        {{"home.dm", "work.dm"}, {Qt::Key_End}, "work.dm"},
        {{"home.dm", "work.dm"}, {Qt::Key_End, Qt::Key_Up}, "home.dm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys.size()) + " keys, " +
                     testing::PrintToString(c.books.size()) + " books");
        QDir(data()).removeRecursively();
        ASSERT_TRUE(QDir(base()).mkdir("Data"));
        for (const char *book : c.books)
            makeBook(book, {});
        open();
        form->Label10Click();
        list()->sortItems();
        list()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(list()->hasFocus());
        for (const Qt::Key key : c.keys)
            QTest::keyClick(list(), key);
        const QList<QListWidgetItem *> chosen = list()->selectedItems();
        if (!c.chosen) {
            EXPECT_TRUE(chosen.isEmpty());
            press("Button3"); // "Удалить" deletes nothing
            EXPECT_EQ(warnings(), QStringList{texts::kNothingToDelete});
            EXPECT_EQ(list()->count(), int(c.books.size()));
        } else {
            ASSERT_EQ(chosen.size(), 1);
            EXPECT_EQ(chosen.first()->text(), c.chosen);
            press("Button4"); // "Сохранить настройки" takes it
            EXPECT_TRUE(warnings().isEmpty());
            EXPECT_EQ(w<QLabel>("Label9")->text(), c.chosen);
        }
        form.reset();
        desk.clear();
    }
}

} // namespace
} // namespace phonebook::test
