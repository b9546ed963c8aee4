// Caption sizes kept from one start to the next: a window built from them looks as one that
// found them, a kept entry is taken only while what it was found from holds, and a file that
// is not the fit's own is not believed.
#include "dialmirfixture.h"

#include "ui/fitcache.h"

#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRadioButton>

#include <sys/stat.h>

namespace phonebook::test {
namespace {

class FitCacheTest : public DialmirTest {
protected:
    void TearDown() override
    {
        keepFitsIn({});
        DialmirTest::TearDown();
    }

    QString file() const { return base() + "/cache/caption-fits.json"; }

    // Each page as the user sees it, the window started afresh from the kept file.
    QList<QImage> startAndLook()
    {
        keepFitsIn(file());
        start();
        QList<QImage> pages;
        for (const char *item :
             {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4", "RadioButton5"}) {
            select(item);
            pages.append(form->grab().toImage());
        }
        form.reset();
        return pages;
    }

    int menuItemSize() { return w<QRadioButton>("RadioButton1")->font().pixelSize(); }

    QJsonObject kept() const { return QJsonDocument::fromJson(readFile(file())).object(); }
    void rewrite(const std::function<void(QJsonObject &menuPage)> &change)
    {
        QJsonObject root = kept();
        QJsonObject pages = root["pages"].toObject();
        QJsonObject menu = pages["GroupBox1"].toObject();
        change(menu);
        pages["GroupBox1"] = menu;
        root["pages"] = pages;
        writeFile(file(), QJsonDocument(root).toJson());
    }
};

TEST_F(FitCacheTest, AWindowBuiltFromKeptSizesLooksAsOneThatFoundThem)
{
    const QList<QImage> found = startAndLook();
    const QJsonObject pages = kept()["pages"].toObject();
    for (const char *page :
         {"GroupBox1", "GroupBox2", "GroupBox4", "GroupBox6", "GroupBox5", "GroupBox3"})
        EXPECT_TRUE(pages.contains(QLatin1String(page))) << page;
    const QList<QImage> fromKept = startAndLook();
    ASSERT_EQ(fromKept.size(), found.size());
    for (qsizetype i = 0; i < found.size(); ++i)
        EXPECT_TRUE(fromKept[i] == found[i]) << "page " << i + 1 << " differs";
}

TEST_F(FitCacheTest, AKeptEntryIsTakenOnlyWhileItsDigestHoldsAndOnlyInTheFitsOwnForm)
{
    startAndLook();
    keepFitsIn(file());
    start();
    const int fitted = menuItemSize();
    ASSERT_GT(fitted, 8);
    form.reset();

    const QString smaller = QStringLiteral("%1px").arg(fitted - 5);
    const auto shrink = [&](QJsonObject &menu) {
        menu["rules"] =
            menu["rules"].toString().replace(QStringLiteral("%1px").arg(fitted), smaller);
    };
    const struct {
        const char *what;
        std::function<void(QJsonObject &)> change;
        int expected;
    } cases[] = {
        // The kept sizes are taken as they stand: the file, not the fit, decides here.
        {"kept", shrink, fitted - 5},
        {"digest of something else",
         [&](QJsonObject &menu) {
             shrink(menu);
             menu["digest"] = QStringLiteral("00") + menu["digest"].toString().mid(2);
         },
         fitted},
        {"more than a font",
         [&](QJsonObject &menu) {
             shrink(menu);
             menu["rules"] = menu["rules"].toString().replace(QStringLiteral("; }"),
                                                              QStringLiteral("; color: red; }"));
         },
         fitted},
        {"not the fit's file",
         [](QJsonObject &menu) {
             menu = QJsonObject{{"rules", 1}};
         },
         fitted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        keepFitsIn({});
        startAndLook(); // the file as the fit writes it
        rewrite(c.change);
        keepFitsIn(file());
        start();
        EXPECT_EQ(menuItemSize(), c.expected);
        form.reset();
    }
    // In the file's place, a FIFO would block a plain open for good.
    QFile::remove(file());
    ASSERT_EQ(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
    keepFitsIn(file());
    start();
    EXPECT_EQ(menuItemSize(), fitted) << "behind a FIFO";
    form.reset();
    writeFile(file(), "{ not json");
    keepFitsIn(file());
    start();
    EXPECT_EQ(menuItemSize(), fitted);
    form.reset();
    EXPECT_TRUE(kept()["pages"].toObject().contains(QLatin1String("GroupBox1")))
        << "a malformed file is written anew";
}

TEST_F(FitCacheTest, TheDigestFollowsTheCaptionsAndPlacesOfThePage)
{
    start();
    auto *page = w<QGroupBox>("GroupBox2");
    auto *label = w<QLabel>("Label1");
    const QByteArray digest = fitDigest(page);
    EXPECT_EQ(fitDigest(page), digest);
    const QString caption = label->text();
    label->setText(caption + QStringLiteral("ы"));
    EXPECT_NE(fitDigest(page), digest);
    label->setText(caption);
    label->move(label->pos() + QPoint(1, 0));
    EXPECT_NE(fitDigest(page), digest);
    label->move(label->pos() - QPoint(1, 0));
    edit("Edit1")->setText(QStringLiteral("typed"));
    EXPECT_EQ(fitDigest(page), digest) << "what the user types is no caption";
}

} // namespace
} // namespace phonebook::test
