// Return on the push buttons: the fields' Enter walk ends on a button without pressing it, and
// only a Return pressed afresh on the focused button presses it.
#include "dialmirfixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>

namespace phonebook::test {
namespace {

using ReturnKeyTest = DialmirTest;

// As the keyboard delivers a key: to whichever control has the focus at that moment.
void sendReturn(QEvent::Type type, bool autoRepeat)
{
    QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
    QApplication::sendEvent(QApplication::focusWidget(), &key);
}

TEST_F(ReturnKeyTest, TheReturnThatWalksOntoAButtonAndItsRepeatsPressNothingAFreshOneDoes)
{
    makeBook("home.dm", {});
    chooseBook("home.dm");
    start();
    struct Walk {
        const char *item;
        const char *field;
        const char *button;
    };
    const Walk walks[] = {{"RadioButton1", "Edit8", "Button1"},
                          {"RadioButton2", "Edit7", "Button6"},
                          {"RadioButton3", "Edit15", "Button8"},
                          {"RadioButton5", "Edit6", "Button2"}};
    for (const Walk &walk : walks) {
        SCOPED_TRACE(walk.button);
        select(walk.item);
        auto *button = w<QPushButton>(walk.button);
        button->setEnabled(true); // "Сохранить" opens only on a found record
        const QSignalSpy pressed(button, &QAbstractButton::clicked);
        edit(walk.field)->setFocus();

        // The walk moves the focus as the key goes down: the button gets the rest of that
        // key, and what a held key repeats.
        sendReturn(QEvent::KeyPress, false);
        ASSERT_EQ(QApplication::focusWidget(), button);
        for (int repeat = 0; repeat < 3; ++repeat) {
            sendReturn(QEvent::KeyRelease, true);
            sendReturn(QEvent::KeyPress, true);
        }
        sendReturn(QEvent::KeyRelease, false);
        EXPECT_EQ(pressed.count(), 0) << "the walk's Return pressed the button";

        sendReturn(QEvent::KeyPress, false);
        sendReturn(QEvent::KeyRelease, false);
        EXPECT_EQ(pressed.count(), 1) << "a fresh Return on the button";
    }
}

} // namespace
} // namespace phonebook::test
