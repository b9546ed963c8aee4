// The keyboard alone: the menu's shortcuts where the focus is at start, the buttons pressed by
// Return and Enter, the menu bar opened by F10, and the developer box.
#include "formfixture.h"

#include "ui/texts.h"
#include "ui/tform2.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace plotter {
namespace {

// Adds activation to the fixture's shown window: press sends its key to QApplication's focus
// widget, which is null while none of the program's windows is active.
class Keyboard : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // A key pressed where the focus is, as a user presses it.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *focus = QApplication::focusWidget();
        // A failed ASSERT returns from press alone; the calling test records the failure and runs
        // on.
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
    }
};

TEST_F(Keyboard, CtrlXAtStartShowsTheHelp)
{
    ASSERT_EQ(QApplication::focusWidget(), combo()) << "the focus starts on the list";
    // TForm1's event filter ignores the shortcut override for the list and its edit part, so the
    // key runs the menu command and whatClick shows the box.
    press(Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(desk.boxes.size(), 1);
    EXPECT_EQ(desk.boxes[0].title, texts::kHelpTitle);
    EXPECT_EQ(combo()->currentText(), texts::kComboPrompt) << "nothing was cut";
}

TEST_F(Keyboard, CtrlCAtStartAndAfterClearingExits)
{
    for (bool cleared : {false, true}) {
        if (cleared) {
            // The first pass closed this window, so the same form is shown and activated again.
            // Command2 then resets the list and gives it the focus, the state the shortcut must
            // also work from.
            form->showAtStart();
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
            choose(1);
            click("Command2");
        }
        ASSERT_TRUE(form->isVisible());
        combo()->lineEdit()->selectAll(); // where a copy would have something to take
        press(Qt::Key_C, Qt::ControlModifier);
        EXPECT_FALSE(form->isVisible()) << (cleared ? "after clearing" : "at start");
    }
}

TEST_F(Keyboard, ReturnAndEnterPressTheFocusedButtons)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // The line y = 2x + 4, typed and built by keys alone.
        choose(1);
        // Position 1 leaves field a hidden, and Tab skips hidden widgets, so the first stop after
        // the list is b.
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), field("b")) << key;
        // Single keys are enough because the fields are empty on both passes: loadStartState
        // cleared them, at start and again through Command2.
        press(Qt::Key_2);
        press(Qt::Key_Tab);
        press(Qt::Key_4);
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), child<QWidget>("Command1")) << key;
        press(key);
        EXPECT_GT(blackPoints(), 0) << key;
        EXPECT_TRUE(form->xarText().startsWith(QStringLiteral("Функция:линейная"))) << key;
        // The boxes add up over both passes, so an empty list means that neither key led to a
        // refusal.
        EXPECT_TRUE(desk.boxes.empty()) << key;

        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), child<QWidget>("Command2")) << key;
        press(key);
        // Zero is exact here: the count reads the plot image, while the axes and the frame are
        // painted on the widget and never enter it.
        EXPECT_EQ(blackPoints(), 0) << key;
        EXPECT_TRUE(form->xarText().isEmpty()) << key;
        EXPECT_EQ(combo()->currentText(), texts::kComboPrompt) << key;
        EXPECT_EQ(QApplication::focusWidget(), combo()) << key;
        form->activateWindow(); // placed again in the corner, the window stays the active one
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
}

TEST_F(Keyboard, CharacteristicsShowTheFocusWhileTheyHaveIt)
{
    build(1, QString(), QStringLiteral("2"), QStringLiteral("4"));
    QLabel *xar = label("Xar");
    // Taken after build, since the picture must already hold the text that the later grabs show.
    const QImage unfocused = xar->grab().toImage();
    child<QWidget>("Command2")->setFocus(Qt::TabFocusReason);
    // Tab reaches the label only because build gave it a text: setXar turns its focus policy off
    // when the text is empty.
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), xar);
    EXPECT_TRUE(xar->grab().toImage() != unfocused) << "a focus mark";
    press(Qt::Key_Backtab);
    ASSERT_NE(QApplication::focusWidget(), xar);
    EXPECT_TRUE(xar->grab().toImage() == unfocused) << "and none once the focus has gone";
}

TEST_F(Keyboard, F10OpensTheMenuBarAndClosesItAgain)
{
    QMenuBar *bar = form->menuBar();
    const QImage atRest = bar->grab().toImage();
    for (const char *from : {"Combo1", "Command1"}) {
        child<QWidget>(from)->setFocus(Qt::TabFocusReason);
        press(Qt::Key_F10);
        ASSERT_NE(bar->activeAction(), nullptr) << from;
        EXPECT_EQ(bar->activeAction()->text(), QStringLiteral("График")) << from;
        EXPECT_TRUE(bar->hasFocus()) << "the arrows now walk the menu bar, from " << from;
        EXPECT_TRUE(bar->grab().toImage() != atRest) << "the item is highlighted, from " << from;
        press(Qt::Key_F10);
        EXPECT_EQ(bar->activeAction(), nullptr) << from;
        EXPECT_TRUE(bar->grab().toImage() == atRest) << from;
        EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(from)) << "the focus is back";
    }

    // Opened by F10, the menus lead to their commands: Right, Down and Return show the help.
    press(Qt::Key_F10);
    press(Qt::Key_Right);
    ASSERT_EQ(bar->activeAction()->text(), QStringLiteral("About"));
    press(Qt::Key_Down);
    QMenu *about = child<QMenu>("About");
    ASSERT_TRUE(QTest::qWaitFor([about] { return about->isVisible(); }));
    // Sent to the menu itself, because press would hand the key to whichever widget holds the
    // focus.
    QTest::keyClick(about, Qt::Key_Return);
    ASSERT_EQ(desk.boxes.size(), 1);
    EXPECT_EQ(desk.boxes[0].title, texts::kHelpTitle);
}

TEST_F(Keyboard, CoefficientFieldsKeepCopyAndPaste)
{
    // The Part leaves the fields to the toolkit: there Ctrl+C copies.
    choose(1);
    type("b", QStringLiteral("42"));
    field("b")->setFocus();
    field("b")->selectAll();
    // With the clipboard emptied, a 42 found there can only come from the copy; type sends short
    // texts as key events and does not touch it.
    QGuiApplication::clipboard()->clear();
    // The form's filter covers the list alone, so the line edit claims Ctrl+C before the exit
    // command can, and the window stays open.
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("42"));
}

TEST_F(Keyboard, EscapeOrReturnClosesTheDeveloperBox)
{
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        // The box is created on the first pass and only hidden by closing, so the later passes
        // show the same one again.
        press(Qt::Key_H, Qt::ControlModifier);
        TForm2 *box = form->developerBox();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible());
        box->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        // The key goes straight to the box, which has no control to hold the focus that press
        // looks for.
        QTest::keyClick(box, key);
        EXPECT_FALSE(box->isVisible()) << key;
        EXPECT_TRUE(form->isVisible());
        // The next pass presses Ctrl+H through the focus widget, so the main window has to be
        // active again first.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
}

} // namespace
} // namespace plotter
