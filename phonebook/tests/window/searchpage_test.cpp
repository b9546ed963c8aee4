// The search page: exact matches on one chosen field, the result lines and the notices.
#include "dialmirfixture.h"

#include "ui/texts.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace phonebook::test {
namespace {

// The real files, noting the override cursor at every read of a book: what the user sees
// while a search runs, since no event is processed meanwhile.
class CursorNotingFiles final : public FileApi {
public:
    std::vector<int> shapesAtBookReads; // -1 for no override cursor

    int open(const std::string &path, OpenMode mode) override
    {
        const int fd = real().open(path, mode);
        if (fd >= 0 && path.ends_with(".dm"))
            m_books.insert(fd);
        return fd;
    }
    int close(int fd) override
    {
        m_books.erase(fd);
        return real().close(fd);
    }
    std::int64_t pread(int fd, void *buffer, std::size_t size, std::int64_t offset) override
    {
        if (m_books.count(fd)) {
            const QCursor *cursor = QApplication::overrideCursor();
            shapesAtBookReads.push_back(cursor ? int(cursor->shape()) : -1);
        }
        return real().pread(fd, buffer, size, offset);
    }
    std::int64_t pwrite(int fd, const void *buffer, std::size_t size, std::int64_t offset) override
    {
        return real().pwrite(fd, buffer, size, offset);
    }
    int fstat(int fd, FileStat &out) override { return real().fstat(fd, out); }
    int ftruncate(int fd, std::int64_t size) override { return real().ftruncate(fd, size); }
    int fsync(int fd) override { return real().fsync(fd); }
    int lock(int fd) override { return real().lock(fd); }
    int lstat(const std::string &path, FileStat &out) override { return real().lstat(path, out); }
    int rename(const std::string &from, const std::string &to) override
    {
        return real().rename(from, to);
    }
    int unlink(const std::string &path) override { return real().unlink(path); }
    int listFolder(const std::string &path, std::vector<std::string> &names) override
    {
        return real().listFolder(path, names);
    }

private:
    static FileApi &real() { return SystemFileApi(); }
    std::set<int> m_books;
};

// Calls back on every event of one type that reaches the object.
class EventSpy final : public QObject {
public:
    EventSpy(QObject *target, QEvent::Type type, std::function<void()> seen)
        : m_type(type), m_seen(std::move(seen))
    {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            m_seen();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

class SearchPageTest : public DialmirTest {
protected:
    void startWithBook(const std::vector<TBookRecord> &records)
    {
        makeBook("home.dm", records);
        chooseBook("home.dm");
        start();
        select("RadioButton2");
    }
    QStringList search(const char *mode, const QString &value)
    {
        w<QRadioButton>(mode)->setChecked(true);
        edit("Edit7")->setText(value);
        QTest::mouseClick(w<QPushButton>("Button6"), Qt::LeftButton);
        return form->memo1Lines();
    }
};

TEST_F(SearchPageTest, NoFieldChosenAddsTheNoticeBelowWhatIsShown)
{
    startWithBook({entry("Иванов", {}, {}, "1")});
    EXPECT_EQ(form->memo1Lines(), QStringList{""});
    form->Button6Click();
    EXPECT_EQ(form->memo1Lines(), (QStringList{"", texts::kNoSearchField}));
    form->Button6Click();
    EXPECT_EQ(form->memo1Lines(), (QStringList{"", texts::kNoSearchField, texts::kNoSearchField}));
    EXPECT_EQ(desk.beeps, 0);
    EXPECT_TRUE(desk.boxes.isEmpty());
    for (const char *mode :
         {"RadioButton7", "RadioButton8", "RadioButton9", "RadioButton10", "RadioButton11"})
        EXPECT_FALSE(w<QRadioButton>(mode)->isChecked()) << mode;
}

struct SearchCase {
    const char *mode;
    QString value;
    QStringList lines;
};

TEST_F(SearchPageTest, OnlyExactMatchesOfTheChosenFieldAreListedInFileOrder)
{
    startWithBook({
        entry("Иванов", "Иван", "Иванович", "111", "ivan@x.ru", "1001"),
        entry("Петров", "Пётр", "", "222"),
        entry("Иванов", "Павел", "", "", "pavel@x.ru"),
        entry("иванов", "", "", "333"),
        entry("Иванова", "Анна", "", "444"),
        entry("", "", "", "", "", ""),
        entry("", "Олег", "", "555"),
        entry("Сидоров ", "", "", "666"),
    });
    const QString nothing = texts::kNothingFound;
    const SearchCase cases[] = {
        {"RadioButton7",
         "Иванов",
         {"Иванов Иван Иванович 111 ivan@x.ru 1001", "Иванов Павел   pavel@x.ru "}},
        {"RadioButton7", "иванов", {"иванов   333  "}},
        {"RadioButton7", "Иван", {nothing}},
        {"RadioButton7", "Сидоров", {nothing}},
        {"RadioButton7", "Сидоров ", {"Сидоров    666  "}},
        {"RadioButton7", "", {"     ", " Олег  555  "}},
        {"RadioButton7", QString(91, 'x'), {nothing}},
        {"RadioButton8", "Пётр", {"Петров Пётр  222  "}},
        {"RadioButton9", "Иванович", {"Иванов Иван Иванович 111 ivan@x.ru 1001"}},
        {"RadioButton10", "444", {"Иванова Анна  444  "}},
        {"RadioButton11", "pavel@x.ru", {"Иванов Павел   pavel@x.ru "}},
    };
    for (const SearchCase &c : cases)
        EXPECT_EQ(search(c.mode, c.value), c.lines) << c.mode << " " << c.value.toStdString();
    EXPECT_TRUE(desk.boxes.isEmpty());
}

TEST_F(SearchPageTest, EmptyBookGivesOnlyTheNothingFoundLine)
{
    startWithBook({});
    EXPECT_EQ(search("RadioButton7", "Иванов"), QStringList{texts::kNothingFound});
}

TEST_F(SearchPageTest, BookThatCannotBeOpenedWarnsAndLeavesTheResultsShown)
{
    startWithBook({entry("Иванов", {}, {}, "1")});
    const QStringList shown = search("RadioButton7", "Иванов");
    ASSERT_EQ(shown, QStringList{"Иванов   1  "});

    writeFile(data("Config.cfg"), configBytes(data("gone.dm"), "gone.dm"));
    EXPECT_EQ(search("RadioButton7", "Петров"), shown);
    EXPECT_EQ(warnings(), QStringList{texts::kBookNotChosen});

    desk.clear();
    writeFile(data("Config.cfg"), configBytes("", ""));
    EXPECT_EQ(search("RadioButton7", "Петров"), shown);
    EXPECT_EQ(warnings(), QStringList{texts::kBookNotChosen});
}

TEST_F(SearchPageTest, AReadFailurePartWayShowsTheLinesFoundBeforeTheBox)
{
    std::vector<TBookRecord> records;
    QStringList expected;
    for (int i = 0; i < 300; ++i) {
        records.push_back(entry("Иванов", {}, {}, QString::number(i)));
        expected << QStringLiteral("Иванов   %1  ").arg(i);
    }
    startWithBook(records);
    faults.reset();
    ASSERT_EQ(search("RadioButton7", "Иванов"), expected);
    // The book is opened last; its second read is made to fail.
    const std::vector<std::string> log = faults.log();
    const auto opened = std::find(log.rbegin(), log.rend(), "open");
    ASSERT_NE(opened, log.rend());
    const auto firstRead = std::find(opened.base(), log.end(), "pread");
    ASSERT_NE(firstRead, log.end());
    faults.reset();
    faults.failAt(firstRead - log.begin() + 2, false, EIO);

    QStringList shownAtBox;
    desk.onBox = [&](const desktop::FakeDesktop::Box &) { shownAtBox = form->memo1Lines(); };
    const QStringList shown = search("RadioButton7", "Иванов");
    EXPECT_EQ(faults.faultsInjected(), 1);
    EXPECT_EQ(warnings(), QStringList{texts::kBookNotChosen});
    EXPECT_EQ(shownAtBox, shown);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LT(shown.size(), expected.size());
    EXPECT_EQ(shown, expected.mid(0, shown.size()));
}

TEST_F(SearchPageTest, UnreadableConfigurationLeavesTheOneReadBefore)
{
    startWithBook({entry("Иванов", {}, {}, "1")});
    writeFile(data("Config.cfg"), QByteArray(150, '\x05'));
    EXPECT_EQ(search("RadioButton7", "Иванов"), QStringList{"Иванов   1  "});
    EXPECT_TRUE(desk.boxes.isEmpty());
}

TEST_F(SearchPageTest, PhoneModeFiltersWhatIsTypedFromThenOn)
{
    startWithBook({entry("Иванов", {}, {}, "12")});
    QLineEdit *value = edit("Edit7");
    w<QRadioButton>("RadioButton7")->setChecked(true);
    type(value, "Ив");
    w<QRadioButton>("RadioButton10")->setChecked(true);
    type(value, "1х2-");
    EXPECT_EQ(value->text(), "Ив12-");

    // Enter moves to "Поиск" in every mode and does not search.
    for (const char *mode : {"RadioButton10", "RadioButton8"}) {
        w<QRadioButton>(mode)->setChecked(true);
        value->setFocus();
        pressEnter(value);
        EXPECT_EQ(QApplication::focusWidget(), w<QWidget>("Button6")) << mode;
    }
    EXPECT_EQ(form->memo1Lines(), QStringList{""});
}

TEST_F(SearchPageTest, TheBusyCursorIsUpWhileTheBookIsReadAndGoneBeforeAnyBox)
{
    makeBook("home.dm", {entry("Иванов", {}, {}, "1"), entry("Петров", {}, {}, "2")});
    chooseBook("home.dm");
    CursorNotingFiles files;
    form = std::make_unique<TForm1>(desk, files);
    form->show();
    select("RadioButton2");

    EXPECT_EQ(search("RadioButton7", "Петров").size(), 1);
    ASSERT_FALSE(files.shapesAtBookReads.empty());
    for (const int shape : files.shapesAtBookReads)
        EXPECT_EQ(shape, int(Qt::WaitCursor));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A book that cannot be opened: the warning comes with the normal cursor back.
    QFile::remove(data("home.dm"));
    std::vector<const QCursor *> cursorsAtBoxes;
    desk.onBox = [&](const desktop::FakeDesktop::Box &) {
        cursorsAtBoxes.push_back(QApplication::overrideCursor());
    };
    search("RadioButton7", "Петров");
    EXPECT_EQ(cursorsAtBoxes, std::vector<const QCursor *>{nullptr});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    form.reset();
}

// A result of many lines: every line shown, in order, the scroll bar reaching the last, and
// the memo painted with them while the busy cursor is still up.
TEST_F(SearchPageTest, ManyHitsAreAllShownAndPaintedUnderTheBusyCursor)
{
    constexpr int kHits = 10000;
    // Long Cyrillic lines, so that the text is given to the memo in several pieces and a cut
    // inside a character would show.
    const QString patronymic = QStringLiteral("Отчество").repeated(10);
    std::vector<TBookRecord> records;
    QStringList expected;
    for (int i = 0; i < kHits; ++i) {
        records.push_back(entry("Иванов", "Анна", patronymic, QString::number(i)));
        expected << QStringLiteral("Иванов Анна %1 %2  ").arg(patronymic).arg(i);
    }
    records.push_back(entry("Петров", "Анна", {}, "x"));
    startWithBook(records);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto *memo = w<QPlainTextEdit>("Memo1");
    std::vector<int> cursorsAtPaints;
    EventSpy spy(memo->viewport(), QEvent::Paint, [&] {
        const QCursor *cursor = QApplication::overrideCursor();
        if (memo->document()->characterCount() > kHits)
            cursorsAtPaints.push_back(cursor ? int(cursor->shape()) : -1);
    });

    EXPECT_EQ(search("RadioButton7", "Иванов"), expected);
    ASSERT_FALSE(cursorsAtPaints.empty()) << "the result was not painted before the click ended";
    EXPECT_EQ(cursorsAtPaints.front(), int(Qt::WaitCursor));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(memo->document()->isUndoAvailable());
    QScrollBar *bar = memo->verticalScrollBar();
    EXPECT_GT(bar->maximum(), kHits - 100) << "the scroll bar does not reach the last lines";
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const QTextBlock last =
        memo->cursorForPosition(memo->viewport()->rect().bottomLeft() - QPoint(0, 8)).block();
    EXPECT_TRUE(last.text().endsWith(expected.last())) << last.text().right(40).toStdString();

    // A few lines again, one paragraph each, as before.
    EXPECT_EQ(search("RadioButton7", "Петров"), QStringList{"Петров Анна  x  "});
    EXPECT_EQ(memo->document()->blockCount(), 1);
}

} // namespace
} // namespace phonebook::test
