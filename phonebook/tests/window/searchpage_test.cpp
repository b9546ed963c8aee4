// The search page: exact matches on one chosen field, the result lines and the notices.
#include "dialmirfixture.h"

#include "ui/texts.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace phonebook::test {
namespace {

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

} // namespace
} // namespace phonebook::test
