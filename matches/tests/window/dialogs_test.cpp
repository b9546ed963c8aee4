#include "board.h"

#include "ui/appinfo.h"

#include "desktop/application.h"
#include "ui/tform3.h"
#include "ui/tform4.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

namespace matches::testing {
namespace {

QRadioButton *radio(QDialog &d, const char *name)
{
    return d.findChild<QRadioButton *>(name);
}

void expectCentredAndModal(const QDialog &d)
{
    EXPECT_TRUE(d.isModal());
    EXPECT_TRUE(d.isVisible());
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Centred before its first show, when the frame's width is not yet known.
    EXPECT_LE((d.frameGeometry().center() - screenCentre).manhattanLength(), 8)
        << d.windowTitle().toStdString();
}

TEST(Dialogs, ComeFromTheMenuModalCentredAndFixed)
{
    Board b;
    b.form.show();
    const struct {
        const char *item;
        QDialog *dialog;
        const char *title;
        QSize size;
    } dialogs[] = {
        {"N6", &b.form.form2(), "Параметры", {571, 401}},
        {"N7", &b.form.form3(), "Справка", {465, 185}},
        {"N8", &b.form.form4(), "О программе...", {401, 320}},
    };
    for (const auto &d : dialogs) {
        EXPECT_FALSE(d.dialog->isVisible()) << d.title << " is created hidden";
        bool seen = false;
        b.answer = [&](QDialog &shown) {
            seen = true;
            EXPECT_EQ(&shown, d.dialog);
            expectCentredAndModal(shown);
            EXPECT_EQ(shown.size(), d.size);
            EXPECT_EQ(shown.minimumSize(), shown.maximumSize());
            EXPECT_EQ(text(shown.windowTitle()), d.title);
            shown.findChild<QPushButton *>("Button1")->click();
            EXPECT_FALSE(shown.isVisible()) << d.title << ": Ок closes it";
        };
        b.action(d.item)->trigger();
        EXPECT_TRUE(seen) << d.item;
    }
}

TEST(SettingsDialog, AppliesItsDefaultsAtCreation)
{
    Board b;
    TForm2 &f = b.form.form2();
    EXPECT_TRUE(radio(f, "RadioButton1")->isChecked());
    EXPECT_FALSE(radio(f, "RadioButton2")->isChecked());
    EXPECT_TRUE(f.pipi()->isChecked());
    EXPECT_EQ(text(radio(f, "RadioButton1")->text()), "С компьютером");
    EXPECT_EQ(text(radio(f, "RadioButton2")->text()), "С человеком");
    EXPECT_EQ(text(f.pipi()->text()), "Противник ходит первым");
    EXPECT_EQ(radio(f, "RadioButton1")->pos(), QPoint(8, 8));
    EXPECT_EQ(radio(f, "RadioButton2")->pos(), QPoint(448, 8));
    EXPECT_EQ(f.pipi()->pos(), QPoint(208, 280));
    EXPECT_EQ(f.findChild<QPushButton *>("Button1")->pos(), QPoint(480, 360));
    EXPECT_EQ(b.form.game().Mode, kModeComputer);
    EXPECT_EQ(b.form.game().LastMover, kPlayer1);
}

// Every way of leaving the dialog applies what it shows.
TEST(SettingsDialog, EveryWayOfClosingAppliesTheSettings)
{
    const struct {
        const char *name;
        std::function<void(QDialog &)> close;
    } ways[] = {
        {"Ok", [](QDialog &d) { d.findChild<QPushButton *>("Button1")->click(); }},
        {"CloseBox", [](QDialog &d) { d.close(); }},
        {"Escape", [](QDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const auto &way : ways) {
        for (const bool twoPeople : {false, true}) {
            for (const bool opponentFirst : {false, true}) {
                Board b;
                b.form.show();
                b.answer = [&](QDialog &d) {
                    radio(d, twoPeople ? "RadioButton2" : "RadioButton1")->setChecked(true);
                    d.findChild<QCheckBox *>("pipi")->setChecked(opponentFirst);
                    way.close(d);
                    EXPECT_FALSE(d.isVisible()) << way.name;
                };
                b.action("N6")->trigger();
                EXPECT_EQ(b.form.game().Mode, twoPeople ? kModeTwoPeople : kModeComputer)
                    << way.name;
                EXPECT_EQ(b.form.game().LastMover, opponentFirst ? kPlayer1 : kPlayer2) << way.name;
                EXPECT_EQ(text(b.label("Typ")->text()), twoPeople ? "2" : "1");
                EXPECT_EQ(text(b.label("pipm")->text()), opponentFirst ? "1" : "2");
            }
        }
    }
}

TEST(SettingsDialog, KeepsItsStateBetweenVisits)
{
    Board b;
    b.setSettings(true, false);
    b.answer = [](QDialog &d) {
        EXPECT_TRUE(radio(d, "RadioButton2")->isChecked());
        EXPECT_FALSE(radio(d, "RadioButton1")->isChecked());
        EXPECT_FALSE(d.findChild<QCheckBox *>("pipi")->isChecked());
        d.close();
    };
    b.form.N6Click();
    EXPECT_EQ(b.form.game().Mode, kModeTwoPeople);
}

TEST(SettingsDialog, OpponentFirstLetsPlayerTwoOpenEveryNewGame)
{
    for (const bool twoPeople : {false, true}) {
        Board b;
        b.setSettings(twoPeople, true);
        for (int game = 0; game < 3; ++game) {
            b.form.N4Click();
            b.step("Kur");
            b.step("Sta");
            EXPECT_FALSE(b.button("Hod")->isEnabled());
            if (twoPeople)
                EXPECT_TRUE(b.button("Hod2")->isEnabled());
            else
                EXPECT_TRUE(b.armed("AI"));
            b.form.N9Click();
        }
    }
}

// A dialog that is never opened holds no decoded background; shown, it has it at its size.
TEST(Dialogs, DecodeTheirBackgroundWhenFirstShown)
{
    Board b;
    const struct {
        QDialog *dialog;
        QSize size;
    } dialogs[] = {
        {&b.form.form2(), {571, 401}}, {&b.form.form3(), {465, 80}}, {&b.form.form4(), {401, 320}}};
    for (const auto &d : dialogs) {
        const auto *picture = d.dialog->findChild<QLabel *>("Image1");
        EXPECT_TRUE(picture->pixmap().isNull()) << text(d.dialog->windowTitle());
        d.dialog->show();
        EXPECT_EQ(picture->pixmap().size(), d.size) << text(d.dialog->windowTitle());
        EXPECT_TRUE(picture->hasScaledContents());
        const qint64 key = picture->pixmap().cacheKey();
        d.dialog->hide();
        d.dialog->show();
        EXPECT_EQ(picture->pixmap().cacheKey(), key) << "decoded once";
        d.dialog->hide();
    }
}

TEST(RulesDialog, ShowsTheFourLinesCentredAndReadOnly)
{
    Board b;
    TForm3 &f = b.form.form3();
    const auto *memo = f.findChild<QTextEdit *>("Memo1");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(text(memo->toPlainText()), "Перед вами 25 спичек(5 кучек).\n"
                                         "За один ход игрок может взять несколько спичек, \n"
                                         "Но только из одной кучки.\n"
                                         "Проигрывает тот, кто берёт последнюю спичку.");
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->geometry(), QRect(0, 0, 465, 105));
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(memo->font().italic());
    f.show();
    EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0) << "the rules fit without scrolling";
    const auto *picture = f.findChild<QLabel *>("Image1");
    EXPECT_EQ(picture->pixmap().size(), QSize(465, 80));
    EXPECT_GE(picture->y(), memo->geometry().bottom());
    EXPECT_EQ(f.findChild<QPushButton *>("Button1")->pos(), QPoint(376, 144));
}

TEST(AboutBox, LinkLabelsOpenMailAndWebThroughTheDesktop)
{
    Board b;
    b.form.show();
    b.answer = [&](QDialog &d) {
        auto *mail = d.findChild<QLabel *>("Label1");
        auto *web = d.findChild<QLabel *>("Label2");
        EXPECT_EQ(mail->pos(), QPoint(136, 8));
        EXPECT_EQ(web->pos(), QPoint(136, 32));
        EXPECT_EQ(mail->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(web->font().underline());
        QTest::mouseClick(mail, Qt::LeftButton);
        QTest::mouseClick(web, Qt::LeftButton);
        QTest::mouseClick(web, Qt::RightButton); // not a click on the link
        ASSERT_EQ(b.desktop.opened.size(), 2);
        EXPECT_EQ(b.desktop.opened[0], QStringLiteral("mailto:") + mail->text());
        EXPECT_EQ(b.desktop.opened[1], web->text());
        EXPECT_TRUE(b.desktop.opened[0].endsWith(QLatin1String("@example.org")));
        EXPECT_TRUE(b.desktop.opened[1].contains(QLatin1String("example.org")));
        d.findChild<QPushButton *>("Button1")->click();
    };
    b.form.N8Click();
    const auto *memo = b.form.form4().findChild<QTextEdit *>("Memo1");
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->geometry(), QRect(72, 72, 265, 161));
    EXPECT_FALSE(memo->toPlainText().isEmpty());
    b.form.form4().show();
    EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0) << "the credits fit without scrolling";
}

TEST(Application, CarriesItsDesktopNameVersionInformationAndIcon)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const QString name = app->applicationName(), version = app->applicationVersion();
    const QString desktopFile = QGuiApplication::desktopFileName();
    desktop::setUpApplication(*app, kClassName, kDesktopId);
    applyApplicationInfo(*app);
    // The desktop's names are Latin and match the desktop entry; the title stays Russian.
    EXPECT_EQ(text(app->applicationName()), "tarvichi");
    EXPECT_EQ(text(QGuiApplication::desktopFileName()), "org.vandrel.tarvichi");
    EXPECT_EQ(text(app->applicationVersion()), "1.1.3.1");
    EXPECT_EQ(text(app->property("description").toString()), "Тарвичи, однако");
    EXPECT_TRUE(app->property("comment").toString().contains(QStringLiteral("Справка")));
    EXPECT_TRUE(QGuiApplication::applicationDisplayName() == app->applicationName())
        << "no display name that would be appended to dialog captions";
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32)));

    // Windows and boxes still say "Тарвичи".
    Board b;
    EXPECT_EQ(text(b.form.windowTitle()), "Тарвичи");
    b.form.N4Click();
    b.settle();
    b.play(1, "1", "");
    ASSERT_EQ(b.desktop.boxes.size(), 1);
    EXPECT_EQ(text(b.desktop.boxes[0].title), "Тарвичи");

    app->setApplicationName(name);
    app->setApplicationVersion(version);
    QGuiApplication::setDesktopFileName(desktopFile);
    QApplication::setWindowIcon({});
}

} // namespace
} // namespace matches::testing
