// The window with a data folder that others change: a book rewritten between showing and
// saving, "Data" swapped while the program runs, a check of "Config.cfg" that fails, names
// that are not UTF-8, special files under the icon's name, an undo file that finds its book
// restored.
#include "dialmirfixture.h"

#include "model/storage.h"
#include "ui/texts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace phonebook::test {
namespace {

const TBookRecord kIvanov = entry("Иванов", "Иван", "", "111");
const TBookRecord kPetrov = entry("Петров", "Пётр", "", "222");
const TBookRecord kSidorov = entry("Сидоров", "Семён", "", "333");

class OutsideTest : public DialmirTest {
protected:
    void TearDown() override
    {
        // Qt cannot name files whose names are not UTF-8, so it cannot remove them either.
        form.reset();
        std::error_code ignored;
        std::filesystem::remove_all(base().toStdString(), ignored);
        DialmirTest::TearDown();
    }
    static bool rawExists(const std::string &path) { return std::filesystem::exists(path); }
    QPushButton *button(const char *name) const { return w<QPushButton>(name); }
    QListWidget *list() const { return w<QListWidget>("ListBox1"); }
    QListWidgetItem *listed(const QString &text) const
    {
        const auto found = list()->findItems(text, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        return found.value(0);
    }
    void chooseListed(const QString &text)
    {
        select("RadioButton5");
        form->Label10Click();
        list()->setCurrentItem(listed(text));
        QTest::mouseClick(button("Button4"), Qt::LeftButton);
    }
    void deleteListed(const QString &text)
    {
        select("RadioButton5");
        form->Label10Click();
        list()->setCurrentItem(listed(text));
        QTest::mouseClick(button("Button3"), Qt::LeftButton);
    }
    static QByteArray bytesOf(const std::vector<TBookRecord> &records)
    {
        QByteArray bytes;
        for (const TBookRecord &record : records)
            bytes += recordBytes(record);
        return bytes;
    }
};

TEST_F(OutsideTest, SaveWritesNothingOverARecordChangedSinceItWasShown)
{
    struct Case {
        const char *name;
        std::vector<TBookRecord> changed; // the book as another program left it meanwhile
    } const cases[] = {
        {"the record rewritten", {kIvanov, kSidorov, kIvanov}},
        {"the book cut before it", {kIvanov}},
        {"the book emptied", {}},
    };
    for (const Case &c : cases) {
        makeBook("home.dm", {kIvanov, kPetrov, kIvanov});
        chooseBook("home.dm");
        start();
        desk.clear();
        select("RadioButton3");
        edit("Edit9")->setText("Петров");
        QTest::mouseClick(button("Button7"), Qt::LeftButton);
        form->Timer3Timer();
        ASSERT_EQ(edit("Edit10")->text(), "Петров") << c.name;

        makeBook("home.dm", c.changed);
        edit("Edit13")->setText("999");
        QTest::mouseClick(button("Button8"), Qt::LeftButton);
        EXPECT_EQ(warnings(), QStringList{texts::kRecordChanged}) << c.name;
        EXPECT_EQ(readFile(data("home.dm")), bytesOf(c.changed)) << c.name;
        // What was typed stays for the user to see.
        EXPECT_EQ(edit("Edit13")->text(), "999") << c.name;
        form.reset();
    }
}

TEST_F(OutsideTest, SaveStillWritesOverTheRecordAsShown)
{
    makeBook("home.dm", {kIvanov, kPetrov});
    chooseBook("home.dm");
    start();
    select("RadioButton3");
    edit("Edit9")->setText("Петров");
    QTest::mouseClick(button("Button7"), Qt::LeftButton);
    form->Timer3Timer();
    edit("Edit13")->setText("999");
    QTest::mouseClick(button("Button8"), Qt::LeftButton);
    EXPECT_TRUE(desk.boxes.isEmpty());
    EXPECT_EQ(readFile(data("home.dm")), bytesOf({kIvanov, entry("Петров", "Пётр", "", "999")}));
}

TEST_F(OutsideTest, ThePollFollowsTheDataFolderThatIsSwappedIn)
{
    makeBook("home.dm", {kIvanov});
    chooseBook("home.dm");
    start();
    ASSERT_TRUE(button("Button6")->isEnabled());

    // Another "Data" moved in while the program runs; the old one moved away.
    ASSERT_TRUE(QDir(base()).mkdir("Other"));
    writeFile(base() + "/Other/work.dm", bytesOf({kPetrov}));
    ASSERT_TRUE(QDir().rename(data(), base() + "/Old"));
    ASSERT_TRUE(QDir().rename(base() + "/Other", base() + "/Data"));
    EXPECT_TRUE(waitFor([&] { return !button("Button6")->isEnabled(); }));

    // Its book chosen, then its configuration deleted: the buttons lock again.
    select("RadioButton5");
    QTest::mouseClick(button("Button5"), Qt::LeftButton);
    chooseListed("work.dm");
    ASSERT_TRUE(QFile::exists(data("Config.cfg")));
    ASSERT_TRUE(button("Button6")->isEnabled());
    QTest::qWait(20);
    ASSERT_TRUE(QFile::remove(data("Config.cfg")));
    EXPECT_TRUE(waitFor([&] { return !button("Button6")->isEnabled(); }))
        << "the poll still watches the folder moved away";
}

// The base folder's path, not the folders once found there: a rename anywhere on the way locks
// the book buttons, as the configuration is then missing under the path.
TEST_F(OutsideTest, ThePollFollowsTheBaseFoldersPathThroughAnyRenameOnTheWay)
{
    struct Move {
        const char *what;
        std::function<bool(const QString &root)> move;
    };
    const Move moves[] = {
        {"a folder above the base folder moved away",
         [](const QString &root) { return QDir().rename(root + "/vandrel", root + "/elsewhere"); }},
        {"the base folder moved away and a new empty Data in its place",
         [](const QString &root) {
             return QDir().rename(root + "/vandrel/Dialmir", root + "/vandrel/Old") &&
                    QDir().mkpath(root + "/vandrel/Dialmir/Data");
         }},
    };
    int n = 0;
    for (const Move &move : moves) {
        SCOPED_TRACE(move.what);
        const QString root = base() + QStringLiteral("/case%1").arg(n++);
        const QString folder = root + "/vandrel/Dialmir";
        ASSERT_TRUE(QDir().mkpath(folder + "/Data"));
        writeFile(folder + "/Data/home.dm", bytesOf({kIvanov}));
        writeFile(folder + "/Data/Config.cfg", configBytes(folder + "/Data/home.dm", "home.dm"));
        ASSERT_TRUE(QDir::setCurrent(folder));
        start();
        ASSERT_TRUE(button("Button6")->isEnabled());
        QTimer *check = timer("PathCheck");
        EXPECT_TRUE(check->isActive());
        EXPECT_LE(check->interval(), 100);

        ASSERT_TRUE(move.move(root));
        EXPECT_TRUE(waitFor([&] {
            return !button("Button1")->isEnabled() && !button("Button6")->isEnabled() &&
                   !button("Button7")->isEnabled();
        }));
        EXPECT_FALSE(check->isActive()) << "nothing is left to lock: the check rests";
        form.reset();
    }
}

TEST_F(OutsideTest, OnlyAMissingConfigurationLocksTheButtonsNotAFailingCheck)
{
    makeBook("home.dm", {kIvanov});
    chooseBook("home.dm");
    start();
    for (const int error : {EIO, EACCES}) {
        faults.reset();
        faults.failAt(1, false, error);
        form->Timer5Timer();
        EXPECT_EQ(faults.faultsInjected(), 1);
        EXPECT_TRUE(button("Button1")->isEnabled()) << error;
        EXPECT_TRUE(button("Button6")->isEnabled()) << error;
    }
    faults.reset();
    ASSERT_TRUE(QFile::remove(data("Config.cfg")));
    form->Timer5Timer();
    EXPECT_FALSE(button("Button6")->isEnabled());
}

TEST_F(OutsideTest, ListedNamesKeepTheirBytesAndAreShownAsWindows1251)
{
    // 0xFF alone is "я" in Windows-1251; U+FFFD is what a lossy reading would show for it.
    const QByteArray ya = QByteArray("\xFF.dm");
    const QByteArray replacement = QByteArray("\xEF\xBF\xBD.dm");
    const QByteArray kniga = QByteArray("\xCA\xED\xE8\xE3\xE0.dm"); // "Книга.dm"
    const std::string dataPath = data().toStdString();
    for (const QByteArray &name : {ya, replacement, kniga}) {
        FILE *file = std::fopen((dataPath + name.toStdString()).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytesOf({kIvanov}).constData(), 1, 546, file);
        std::fclose(file);
    }
    start();
    QStringList shown;
    for (int i = 0; i < list()->count(); ++i)
        shown << list()->item(i)->text();
    shown.sort();
    QStringList expected{"я.dm", QString::fromUtf8(replacement), "Книга.dm"};
    expected.sort();
    EXPECT_EQ(shown, expected);

    // Chosen: the configuration holds the Windows-1251 bytes and reaches that very file.
    chooseListed("Книга.dm");
    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_EQ(w<QLabel>("Label9")->text(), "Книга.dm");
    EXPECT_TRUE(readFile(data("Config.cfg")).contains(kniga));
    select("RadioButton1");
    edit("Edit1")->setText("Петров");
    edit("Edit4")->setText("222");
    QTest::mouseClick(button("Button1"), Qt::LeftButton);
    EXPECT_EQ(std::filesystem::file_size(dataPath + kniga.toStdString()), 2u * 546u);

    // "Удалить" on "я.dm" deletes the byte 0xFF's file, never the one that reads alike.
    deleteListed("я.dm");
    EXPECT_FALSE(rawExists(dataPath + ya.toStdString()));
    EXPECT_TRUE(rawExists(dataPath + replacement.toStdString()));
    EXPECT_TRUE(rawExists(dataPath + kniga.toStdString()));
}

TEST_F(OutsideTest, ANameThatReadsAsAnotherBooksNameIsNotChosenButCanBeDeleted)
{
    const std::string dataPath = data().toStdString();
    const QByteArray kniga = QByteArray("\xCA\xED\xE8\xE3\xE0.dm");
    FILE *file = std::fopen((dataPath + kniga.toStdString()).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    makeBook("Книга.dm", {kIvanov});
    chooseBook("Книга.dm");
    const QByteArray config = readFile(data("Config.cfg"));
    start();
    ASSERT_EQ(list()->findItems("Книга.dm", Qt::MatchExactly).size(), 2);

    // The one whose bytes are not UTF-8.
    select("RadioButton5");
    form->Label10Click();
    QListWidgetItem *foreign = nullptr;
    for (int i = 0; i < list()->count(); ++i) {
        if (list()->item(i)->data(Qt::UserRole + 1).toByteArray() == kniga)
            foreign = list()->item(i);
    }
    ASSERT_NE(foreign, nullptr);
    list()->setCurrentItem(foreign);
    QTest::mouseClick(button("Button4"), Qt::LeftButton);
    EXPECT_EQ(warnings(), QStringList{texts::kAmbiguousBookName.arg("Книга.dm")});
    EXPECT_EQ(readFile(data("Config.cfg")), config);

    // Deleting it leaves the other book and the configuration that names it.
    list()->setCurrentItem(foreign);
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    EXPECT_FALSE(rawExists(dataPath + kniga.toStdString()));
    EXPECT_TRUE(QFile::exists(data("Книга.dm")));
    EXPECT_EQ(readFile(data("Config.cfg")), config);
    EXPECT_EQ(w<QLabel>("Label9")->text(), "Книга.dm");
}

TEST_F(OutsideTest, AnIconThatIsNoPlainFileOfSaneSizeIsRefusedWithoutBlocking)
{
    struct Case {
        const char *name;
        std::function<void()> make;
        QString clause;
    } const cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(data("VD.ico").toLocal8Bit().constData(), 0600), 0); },
         "это не обычный файл"},
        {"a link to /dev/zero", [&] { ASSERT_TRUE(QFile::link("/dev/zero", data("VD.ico"))); },
         "это не обычный файл"},
        {"a folder", [&] { ASSERT_TRUE(QDir(data()).mkdir("VD.ico")); }, "это не обычный файл"},
        {"huge",
         [&] {
             QFile file(data("VD.ico"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(qint64{64} << 20));
         },
         "файл слишком велик"},
    };
    for (const Case &c : cases) {
        QFile::remove(data("VD.ico"));
        QDir(data("VD.ico")).removeRecursively();
        c.make();
        desk.clear();
        start();
        ASSERT_EQ(desk.boxes.size(), 1) << c.name;
        EXPECT_EQ(desk.boxes[0].text, texts::kCannotLoadIcon.arg(data("VD.ico"), c.clause))
            << c.name;
        EXPECT_TRUE(form->windowIcon().isNull()) << c.name;
        form.reset();
    }
}

TEST_F(OutsideTest, AnUndoFileThatFindsItsBookRestoredIsSetAsideAndReportedOnce)
{
    makeBook("home.dm", {kIvanov, kPetrov});
    chooseBook("home.dm");
    const std::string book = data("home.dm").toStdString();
    {
        // An append whose confirmation failed, after which every call failed.
        FaultyFileApi files;
        const Storage storage(base().toStdString(), files);
        ASSERT_TRUE(storage.AppendBookRecord(book, kSidorov));
        const auto &log = files.log();
        const std::int64_t commit =
            std::find(log.rbegin(), log.rend(), "unlink").base() - log.begin();
        makeBook("home.dm", {kIvanov, kPetrov});
        files.reset();
        files.failAt(commit, true);
        ASSERT_FALSE(storage.AppendBookRecord(book, kSidorov));
    }
    ASSERT_TRUE(QFile::exists(data("home.dm.undo")));
    // The user restores a backup of three records.
    makeBook("home.dm", {kIvanov, kPetrov, kIvanov});
    start();
    desk.clear();
    select("RadioButton2");
    w<QRadioButton>("RadioButton7")->setChecked(true);
    edit("Edit7")->setText("Иванов");
    QTest::mouseClick(button("Button6"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(warnings(), QStringList{texts::kStaleUndoSetAside.arg(data("home.dm"),
                                                                    data("home.dm.undo.stale"))});
    EXPECT_EQ(form->memo1Lines().size(), 2);
    EXPECT_EQ(readFile(data("home.dm")), bytesOf({kIvanov, kPetrov, kIvanov}));
    EXPECT_TRUE(QFile::exists(data("home.dm.undo.stale")));

    desk.clear();
    QTest::mouseClick(button("Button6"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(warnings().isEmpty()) << "told more than once";
}

} // namespace
} // namespace phonebook::test
