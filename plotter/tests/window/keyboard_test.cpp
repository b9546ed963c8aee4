// The keyboard alone: the menu's shortcuts where the focus is at start, and the developer box.
#include "formfixture.h"

#include "ui/texts.h"
#include "ui/tform2.h"

#include <QApplication>

namespace plotter {
namespace {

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
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
    }
};

TEST_F(Keyboard, CtrlXAtStartShowsTheHelp)
{
    ASSERT_EQ(QApplication::focusWidget(), combo()) << "the focus starts on the list";
    press(Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(desk.boxes.size(), 1);
    EXPECT_EQ(desk.boxes[0].title, texts::kHelpTitle);
    EXPECT_EQ(combo()->currentText(), texts::kComboPrompt) << "nothing was cut";
}

TEST_F(Keyboard, CtrlCAtStartAndAfterClearingExits)
{
    for (bool cleared : {false, true}) {
        if (cleared) {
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

TEST_F(Keyboard, CoefficientFieldsKeepCopyAndPaste)
{
    // The Part leaves the fields to the toolkit: there Ctrl+C copies.
    choose(1);
    type("b", QStringLiteral("42"));
    field("b")->setFocus();
    field("b")->selectAll();
    QGuiApplication::clipboard()->clear();
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("42"));
}

TEST_F(Keyboard, EscapeOrReturnClosesTheDeveloperBox)
{
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        press(Qt::Key_H, Qt::ControlModifier);
        TForm2 *box = form->developerBox();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible());
        box->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        QTest::keyClick(box, key);
        EXPECT_FALSE(box->isVisible()) << key;
        EXPECT_TRUE(form->isVisible());
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
}

} // namespace
} // namespace plotter
