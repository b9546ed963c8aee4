// What the user sees: captions whole, the help text on its lines, the pages' colours up to the
// window's top, and of the confirmation nothing of its colour key.
#include "dialmirfixture.h"

#include "ui/texts.h"
#include "ui/tform2.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBitmap>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace phonebook::test {
namespace {

using LookTest = DialmirTest;

QString captionOf(const QWidget *control)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    return {};
}

// Pixels of exactly the caption's colour: as many in the control as in the same control made
// 40 pixels larger each way, unless the control cuts its caption.
int inkPixels(QWidget *control)
{
    const QPalette::ColorGroup group = control->isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QRgb ink = control->palette().color(group, control->foregroundRole()).rgb();
    const QImage image = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == ink;
    }
    return count;
}

void expectCaptionsWhole(const QList<QWidget *> &controls)
{
    int checked = 0;
    for (QWidget *control : controls) {
        if (!control->isVisible() || captionOf(control).trimmed().isEmpty())
            continue;
        const QSize size = control->size();
        const int inBox = inkPixels(control);
        control->resize(size + QSize(40, 40));
        const int roomy = inkPixels(control);
        control->resize(size);
        EXPECT_GT(roomy, 0) << control->objectName().toStdString();
        EXPECT_EQ(inBox, roomy) << control->objectName().toStdString() << " cuts \""
                                << captionOf(control).toStdString() << "\"";
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_F(LookTest, EveryCaptionStandsWholeInItsBoxOnEveryPage)
{
    makeBook("home.dm", {});
    chooseBook("home.dm");
    start();
    for (const char *item :
         {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4", "RadioButton5"}) {
        select(item);
        if (std::string(item) == "RadioButton5")
            form->Label10Click(); // the list and its buttons
        SCOPED_TRACE(item);
        expectCaptionsWhole(form->findChildren<QWidget *>());
    }
    select("RadioButton6");
    expectCaptionsWhole(form->form2().findChildren<QWidget *>());
}

TEST_F(LookTest, HelpTextKeepsEachLineOnOneLineAllInViewNearTheGivenHeight)
{
    start();
    select("RadioButton4");
    auto *memo = w<QPlainTextEdit>("Memo2");
    EXPECT_EQ(memo->size(), QSize(649, 481));
    QApplication::processEvents();
    const QTextDocument *document = memo->document();
    ASSERT_EQ(document->blockCount(), texts::kHelpLines.size());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
    EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0) << "lines below the fold";
    EXPECT_GE(memo->font().pixelSize(), 19);
    EXPECT_LE(memo->font().pixelSize(), 21);
    EXPECT_TRUE(memo->font().bold() && memo->font().italic());
}

TEST_F(LookTest, PagesAndMenuWearTheirColourUpToTheWindowsTop)
{
    start();
    const std::pair<const char *, const char *> shown[] = {
        {"RadioButton1", "GroupBox2"}, {"RadioButton2", "GroupBox4"},
        {"RadioButton3", "GroupBox6"}, {"RadioButton4", "GroupBox5"},
        {"RadioButton5", "GroupBox3"}, {"RadioButton1", "GroupBox1"}};
    for (const auto &[item, name] : shown) {
        select(item);
        auto *box = w<QGroupBox>(name);
        const QImage image = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int x = image.width() - 6;
        EXPECT_EQ(QColor(image.pixel(x, 4)), QColor(image.pixel(x, image.height() - 12)))
            << name << ": a band of another colour above the box";
    }
}

// The key, or a pixel mixed from it: red well above blue, which neither the lime letters,
// the grey buttons nor their blends have.
bool mixesRed(QRgb pixel)
{
    return qRed(pixel) - qBlue(pixel) > 40;
}

TEST_F(LookTest, ConfirmationOnAKeyAndMaskShowsNoPixelOfTheKey)
{
    start();
    TForm2 &confirm = form->form2();
    confirm.setTranslucent(false);
    select("RadioButton6");
    ASSERT_TRUE(confirm.isVisible());
    const QImage face = confirm.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRegion shape = confirm.mask();
    const qreal scale = face.devicePixelRatio(); // the mask is in the window's own pixels
    int seen = 0;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            if (!shape.contains(QPoint(int(x / scale), int(y / scale))))
                continue;
            ++seen;
            EXPECT_FALSE(mixesRed(face.pixel(x, y))) << x << "," << y;
            if (::testing::Test::HasFailure())
                return;
        }
    }
    EXPECT_GT(seen / (scale * scale), 3000); // the letters and both buttons
}

TEST_F(LookTest, ConfirmationWhereThePlatformCompositesIsTranslucentWithoutKey)
{
    start();
    TForm2 &confirm = form->form2();
    confirm.setTranslucent(true);
    select("RadioButton6");
    ASSERT_TRUE(confirm.isVisible());
    EXPECT_TRUE(confirm.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(confirm.mask().isEmpty());
    const QImage face = confirm.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            const QRgb pixel = face.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            ++opaque;
            ASSERT_FALSE(mixesRed(pixel)) << x << "," << y;
        }
    }
    EXPECT_GT(opaque, 3000);
    EXPECT_EQ(qAlpha(face.pixel(2, 2)), 0);
}

TEST_F(LookTest, AtItsDesignedSizeNothingScrollsAndSmallerThePagesScrollToTheFocus)
{
    makeBook("home.dm", {});
    chooseBook("home.dm");
    start();
    auto *area = w<QScrollArea>("PageScroller");
    EXPECT_EQ(form->sizeHint(), QSize(1018, 737));
    form->resize(form->sizeHint());
    QApplication::processEvents();
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(w<QGroupBox>("GroupBox2")->mapTo(form.get(), QPoint(0, 0)), QPoint(352, 0));

    // Half the screen of a 1280 x 1024 display at 200 %.
    form->resize(640, 512 - 30);
    QApplication::processEvents();
    EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    for (const char *name : {"Edit8", "Button1", "Edit1"}) {
        QWidget *control = w<QWidget>(name);
        ASSERT_TRUE(control->isEnabled()) << name;
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QRect seen(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(area->viewport()->rect().contains(seen)) << name << " out of view";
    }
}

TEST_F(LookTest, EscapeOnTheConfirmationMeansStay)
{
    start();
    select("RadioButton6");
    TForm2 &confirm = form->form2();
    ASSERT_TRUE(confirm.isVisible());
    QTest::keyClick(&confirm, Qt::Key_Escape);
    EXPECT_FALSE(confirm.isVisible());
    EXPECT_TRUE(w<QRadioButton>("RadioButton1")->isChecked());
    EXPECT_FALSE(w<QRadioButton>("RadioButton6")->isChecked());
    EXPECT_TRUE(form->isVisible());
}

} // namespace
} // namespace phonebook::test
