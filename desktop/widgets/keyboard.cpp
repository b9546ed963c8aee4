#include "desktop/widgets/keyboard.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>

namespace desktop::widgets {
namespace {

bool pressButton(QWidget *target)
{
    auto *button = qobject_cast<QPushButton *>(target);
    if (!button || !button->isEnabled() || button->autoDefault() || button->isDefault())
        return false;
    button->click();
    return true;
}

bool toggleMenuBar(QWidget *target)
{
    const auto *window = qobject_cast<const QMainWindow *>(target->window());
    auto *bar = window ? qobject_cast<QMenuBar *>(window->menuWidget()) : nullptr;
    if (!bar || !bar->isVisible() || !bar->isEnabled())
        return false;
    // The menu bar takes the keyboard on a lone Alt (a shortcut override with Alt held, then
    // Alt's release, which it watches for on its window); F10 hands it just that. A key event
    // of Alt itself reports Alt held as the opposite of the state it was made with.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(bar->window(), &override);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(bar->window(), &release);
    return true;
}

class KeyboardConventions final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *target, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        // Seen once per widget a key climbs through: only its first stop, the focus, counts.
        auto *widget = qobject_cast<QWidget *>(target);
        if (!widget || widget != QApplication::focusWidget() ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (key->isAutoRepeat())
                return pressesAButton(widget);
            return pressButton(widget);
        case Qt::Key_F10:
            return !key->isAutoRepeat() && toggleMenuBar(widget);
        default:
            return false;
        }
    }

private:
    // Qt presses an auto-default or a dialog's default button on every repeat of a held
    // Return: a box opened by one Return would close at once. Those repeats are dropped.
    static bool pressesAButton(const QWidget *focus)
    {
        return qobject_cast<const QPushButton *>(focus) ||
               qobject_cast<const QDialog *>(focus->window());
    }
};

} // namespace

void installKeyboardConventions(QApplication &app)
{
    app.installEventFilter(new KeyboardConventions(&app));
}

} // namespace desktop::widgets
