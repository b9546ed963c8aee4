// Start-up, page switching, the configuration poll, the links and leaving the program.
#include "dialmirfixture.h"

#include "ui/maximise.h"
#include "ui/tform2.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <set>

namespace phonebook::test {
namespace {

const char *const kBookButtons[] = {"Button1", "Button6", "Button7",
                                    "Button8", "Button9", "Button10"};

std::set<QString> listed(QListWidget *list)
{
    std::set<QString> names;
    for (int i = 0; i < list->count(); ++i)
        names.insert(list->item(i)->text());
    return names;
}

bool showsColour(QWidget *widget, QRgb colour)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
        }
    }
    return false;
}

using FrameTest = DialmirTest;

TEST_F(FrameTest, StartWithoutConfigListsTheBooksAndLocksEveryBookButton)
{
    makeBook("work.dm", {});
    makeBook("home.dm", {entry("Иванов", {}, {}, "1")});
    start();

    EXPECT_EQ(form->baseFolder(), QDir::currentPath());
    EXPECT_EQ(listed(w<QListWidget>("ListBox1")), (std::set<QString>{"work.dm", "home.dm"}));
    EXPECT_TRUE(w<QLabel>("Label9")->text().isEmpty());
    for (const char *name : kBookButtons)
        EXPECT_FALSE(w<QPushButton>(name)->isEnabled()) << name;
    EXPECT_TRUE(desk.boxes.isEmpty());
    EXPECT_EQ(desk.played, QStringList{base() + "/Data/Start.wav"});
}

TEST_F(FrameTest, StartWithConfigShowsTheBookInUseAndTheAddPage)
{
    makeBook("work.dm", {});
    makeBook("home.dm", {});
    chooseBook("home.dm");
    start();

    EXPECT_EQ(w<QLabel>("Label9")->text(), "home.dm");
    EXPECT_EQ(w<QListWidget>("ListBox1")->count(), 2);
    EXPECT_FALSE(w<QListWidget>("ListBox1")->isVisible()); // until "Список"
    for (const char *name : {"Button1", "Button6", "Button7"})
        EXPECT_TRUE(w<QPushButton>(name)->isEnabled()) << name;
    for (const char *name : {"Button8", "Button9", "Button10"})
        EXPECT_FALSE(w<QPushButton>(name)->isEnabled()) << name;
    EXPECT_TRUE(w<QGroupBox>("GroupBox2")->isVisible());
    EXPECT_EQ(form->currentConfig().BookName, "home.dm");
}

TEST_F(FrameTest, SoundThatCannotPlayIsReportedAndStartUpGoesOn)
{
    makeBook("home.dm", {});
    chooseBook("home.dm");
    desk.soundFailure = desktop::SoundFailure{desktop::SoundFailure::Reason::NoDevice};
    start();

    ASSERT_EQ(desk.boxes.size(), 1);
    EXPECT_EQ(desk.boxes[0].kind, desktop::BoxKind::Error);
    EXPECT_EQ(desk.boxes[0].text,
              QStringLiteral("Не удалось воспроизвести звук: нет звукового устройства"));
    EXPECT_EQ(desk.beeps, 0);
    // The list and the configuration are still read after the failure.
    EXPECT_EQ(w<QListWidget>("ListBox1")->count(), 1);
    EXPECT_EQ(w<QLabel>("Label9")->text(), "home.dm");
    EXPECT_TRUE(w<QPushButton>("Button1")->isEnabled());
}

TEST_F(FrameTest, IconComesFromTheDataFolderAndAMissingOneIsReported)
{
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(data("VD.ico"), "ICO"));
    start();
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_TRUE(desk.boxes.isEmpty());

    form.reset();
    QFile::remove(data("VD.ico"));
    start();
    ASSERT_EQ(desk.boxes.size(), 1);
    EXPECT_EQ(desk.boxes[0].kind, desktop::BoxKind::Error);
    EXPECT_TRUE(desk.boxes[0].text.contains("VD.ico"));
}

TEST_F(FrameTest, StartWithoutDataFolderOpensAnEmptyLockedWindow)
{
    ASSERT_TRUE(QDir(data()).removeRecursively());
    start();

    ASSERT_FALSE(desk.boxes.isEmpty());
    EXPECT_TRUE(desk.boxes[0].text.contains("VD.ico"));
    EXPECT_EQ(w<QListWidget>("ListBox1")->count(), 0);
    EXPECT_TRUE(w<QLabel>("Label9")->text().isEmpty());
    for (const char *name : kBookButtons)
        EXPECT_FALSE(w<QPushButton>(name)->isEnabled()) << name;
    EXPECT_TRUE(form->isVisible());
}

struct PageCase {
    const char *item;
    const char *page; // nullptr: the confirmation window, no page
};

TEST_F(FrameTest, EachMenuItemShowsItsOwnPageAndPaintsItselfSelected)
{
    const PageCase cases[] = {{"RadioButton1", "GroupBox2"}, {"RadioButton2", "GroupBox4"},
                              {"RadioButton3", "GroupBox6"}, {"RadioButton4", "GroupBox5"},
                              {"RadioButton5", "GroupBox3"}, {"RadioButton6", nullptr}};
    start();
    for (const PageCase &selected : cases) {
        select(selected.item);
        for (const PageCase &other : cases) {
            auto *item = w<QRadioButton>(other.item);
            const bool on = other.item == selected.item;
            if (other.page) {
                EXPECT_EQ(w<QGroupBox>(other.page)->isVisible(), on)
                    << other.page << " with " << selected.item;
            }
            // Selected: lime on maroon; otherwise blue on teal.
            EXPECT_EQ(showsColour(item, qRgb(0, 255, 0)), on) << other.item;
            EXPECT_EQ(showsColour(item, qRgb(128, 0, 0)), on) << other.item;
            EXPECT_EQ(showsColour(item, qRgb(0, 0, 255)), !on) << other.item;
        }
        EXPECT_EQ(form->form2().isVisible(), selected.page == nullptr);
    }
}

TEST_F(FrameTest, HelpPageHoldsTheEighteenLinesWithTheirTrailingBlanks)
{
    start();
    select("RadioButton4");
    const QStringList lines = w<QPlainTextEdit>("Memo2")->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 18);
    EXPECT_EQ(lines[0], "Dialmir v4.0  от Vandrel");
    EXPECT_EQ(lines[2], "ПРОГРАММА РАССЧИТАНА НА РАЗРЕШЕНИЕ ");
    EXPECT_EQ(lines[5], "разобраться с вкладкой ОПЦИИ.  ");
    EXPECT_EQ(lines[15], "ОТЧЕСТВО + ТЕЛЕФОН, E-MAIL или ICQ. ");
    EXPECT_EQ(lines[17], "'Изменить' и нажмите на кнопку 'Сохранить'.");
    EXPECT_TRUE(w<QPlainTextEdit>("Memo2")->isReadOnly());

    select("RadioButton5");
    EXPECT_FALSE(w<QGroupBox>("GroupBox5")->isVisible());
    EXPECT_TRUE(w<QGroupBox>("GroupBox3")->isVisible());
}

TEST_F(FrameTest, PageSwitchingTicksOnlyWhileATickCanChangeSomething)
{
    start();
    QTimer *timer1 = timer("Timer1");
    EXPECT_EQ(timer1->interval(), 10);
    EXPECT_FALSE(timer1->isActive()) << "idle on the add page";

    w<QRadioButton>("RadioButton2")->setChecked(true);
    EXPECT_TRUE(timer1->isActive()) << "a menu change arms it";
    ASSERT_TRUE(waitFor([&] { return w<QGroupBox>("GroupBox4")->isVisible(); }, 500));
    EXPECT_FALSE(timer1->isActive());

    // A scan running behind the hidden edit page keeps it ticking, so its finds are wiped.
    form->Button9Click();
    EXPECT_TRUE(timer1->isActive());
    form->Timer1Timer();
    EXPECT_TRUE(timer1->isActive());
    timer("Timer4")->stop();
    form->Timer1Timer();
    EXPECT_FALSE(timer1->isActive());

    // The confirmation is brought to the front on every tick while "Выход" is selected.
    select("RadioButton6");
    EXPECT_TRUE(timer1->isActive());
}

TEST_F(FrameTest, ConfigurationPollLocksTheBookButtonsSoonAfterConfigVanishes)
{
    makeBook("home.dm", {});
    chooseBook("home.dm");
    start();
    QTimer *timer5 = timer("Timer5");
    EXPECT_EQ(timer5->interval(), 1);
    ASSERT_TRUE(w<QPushButton>("Button1")->isEnabled());

    ASSERT_TRUE(QFile::remove(data("Config.cfg")));
    EXPECT_TRUE(waitFor([&] {
        return !w<QPushButton>("Button1")->isEnabled() && !w<QPushButton>("Button6")->isEnabled() &&
               !w<QPushButton>("Button7")->isEnabled();
    }));
    EXPECT_TRUE(waitFor([&] { return !timer5->isActive(); })) << "asleep until the next change";

    // The poll only ever locks: a configuration that comes back unlocks nothing by itself.
    chooseBook("home.dm");
    QTest::qWait(50);
    form->Timer5Timer();
    EXPECT_FALSE(w<QPushButton>("Button1")->isEnabled());
}

TEST_F(FrameTest, ConfigurationPollNoticesTheDataFolderGoingAway)
{
    makeBook("home.dm", {});
    chooseBook("home.dm");
    start();
    ASSERT_TRUE(w<QPushButton>("Button6")->isEnabled());
    ASSERT_TRUE(QDir().rename(data(), base() + "/Moved"));
    EXPECT_TRUE(waitFor([&] { return !w<QPushButton>("Button6")->isEnabled(); }));
}

TEST_F(FrameTest, StayClosesTheConfirmationAndSelectsAddAgain)
{
    start();
    QSignalSpy ended(form.get(), &TForm1::closed);
    select("RadioButton6");
    ASSERT_TRUE(form->form2().isVisible());
    select("RadioButton2"); // the confirmation stays on screen meanwhile
    EXPECT_TRUE(form->form2().isVisible());

    QTest::mouseClick(form->form2().findChild<QPushButton *>("Button2"), Qt::LeftButton);
    EXPECT_FALSE(form->form2().isVisible());
    EXPECT_TRUE(w<QRadioButton>("RadioButton1")->isChecked());
    EXPECT_FALSE(w<QRadioButton>("RadioButton6")->isChecked());
    form->Timer1Timer();
    EXPECT_TRUE(w<QGroupBox>("GroupBox2")->isVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(ended.count(), 0) << "only the main window's closing ends the program";
}

TEST_F(FrameTest, LeaveClosesBothWindowsAlsoAfterAnotherItemWasChosen)
{
    start();
    QSignalSpy ended(form.get(), &TForm1::closed);
    select("RadioButton6");
    select("RadioButton2");
    QTest::mouseClick(form->form2().findChild<QPushButton *>("Button1"), Qt::LeftButton);
    EXPECT_FALSE(form->form2().isVisible());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(FrameTest, ClosingTheMainWindowTakesTheConfirmationAlong)
{
    start();
    select("RadioButton6");
    ASSERT_TRUE(form->form2().isVisible());
    form->close();
    EXPECT_FALSE(form->form2().isVisible());
}

TEST_F(FrameTest, ConfirmationShowsOnlyItsThreeControls)
{
    start();
    select("RadioButton6");
    TForm2 &confirm = form->form2();
    EXPECT_TRUE(confirm.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(confirm.size(), QSize(489, 173));
    EXPECT_EQ(confirm.windowTitle(), "Внимание!!!");
    const QRegion shape = confirm.mask();
    for (const char *name : {"Button1", "Button2"}) {
        const QWidget *button = confirm.findChild<QWidget *>(name);
        EXPECT_TRUE(shape.contains(button->geometry().center())) << name;
    }
    EXPECT_FALSE(shape.contains(QPoint(2, 2)));
    EXPECT_FALSE(shape.contains(QPoint(250, 160)));
    // Of the question only its letters are seen, not the red around them.
    const QRect question = confirm.findChild<QLabel *>("Label1")->geometry();
    const QRegion letters = shape.intersected(question);
    EXPECT_FALSE(letters.isEmpty());
    int seen = 0;
    for (const QRect &part : letters)
        seen += part.width() * part.height();
    EXPECT_LT(seen, question.width() * question.height() / 2);
}

TEST_F(FrameTest, ConfirmationFallsBackToAPlainSansFace)
{
    start();
    select("RadioButton6");
    // Where Comic Sans MS is missing, fontconfig would pick a calligraphic face.
    const QStringList faces = {"Comic Sans MS", "URW Gothic"};
    for (const char *name : {"Label1", "Button1", "Button2"}) {
        const QWidget *control = form->form2().findChild<QWidget *>(name);
        ASSERT_NE(control, nullptr) << name;
        const QString family = QFontInfo(control->font()).family();
        EXPECT_TRUE(std::any_of(faces.begin(), faces.end(),
                                [&](const QString &face) { return family.startsWith(face); }))
            << name << ": " << family.toStdString();
        const auto *label = qobject_cast<const QLabel *>(control);
        const QString caption =
            label ? label->text() : qobject_cast<const QPushButton *>(control)->text();
        EXPECT_LE(control->fontMetrics().horizontalAdvance(caption), control->width())
            << name << " cuts its caption";
    }
}

TEST_F(FrameTest, LinkLabelsOpenTheMailAndWebAddresses)
{
    start();
    select("RadioButton4");
    auto *mail = w<QLabel>("Label12");
    auto *web = w<QLabel>("Label13");
    QTest::mouseClick(mail, Qt::LeftButton);
    QTest::mouseClick(web, Qt::LeftButton);
    ASSERT_EQ(desk.opened.size(), 2);
    EXPECT_EQ(desk.opened[0], "mailto:" + mail->text());
    EXPECT_TRUE(mail->text().contains('@'));
    EXPECT_EQ(desk.opened[1], web->text());
    EXPECT_TRUE(web->text().startsWith("https://"));
}

TEST_F(FrameTest, EveryEditFieldIsNamedAfterItsCaption)
{
    start();
    for (QLabel *label : form->findChildren<QLabel *>()) {
        if (auto *field = qobject_cast<QLineEdit *>(label->buddy())) {
            EXPECT_EQ(field->accessibleName(), label->text()) << label->objectName().toStdString();
        }
    }
    for (QLineEdit *field : form->findChildren<QLineEdit *>())
        EXPECT_FALSE(field->accessibleName().isEmpty()) << field->objectName().toStdString();
}

TEST_F(FrameTest, WindowCarriesItsCaptionAndStartsOnTheAddItem)
{
    start();
    EXPECT_EQ(form->objectName(), "Form1");
    EXPECT_EQ(form->form2().objectName(), "Form2");
    EXPECT_EQ(form->windowTitle(), "Dialmir v 4.0");
    EXPECT_TRUE(w<QRadioButton>("RadioButton1")->isChecked());
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    for (const char *page : {"GroupBox2", "GroupBox3", "GroupBox4", "GroupBox5", "GroupBox6"})
        EXPECT_EQ(w<QGroupBox>(page)->geometry().topLeft(), QPoint(352, 0)) << page;
}

TEST_F(FrameTest, OpensMaximisedAndRestoredHasItsDesignedSizeOrTheScreens)
{
    form = std::make_unique<TForm1>(desk, faults);
    showMaximisedEverywhere(form.get());
    QApplication::processEvents();
    EXPECT_TRUE(form->isMaximized());
    form->showNormal();
    QApplication::processEvents();
    const QSize room = form->screen()->availableGeometry().size() - QSize(16, 48);
    EXPECT_EQ(form->size(), QSize(1018, 737).boundedTo(room));
    EXPECT_TRUE(form->screen()->availableGeometry().contains(form->frameGeometry()));
}

} // namespace
} // namespace phonebook::test
