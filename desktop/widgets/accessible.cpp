#include "desktop/widgets/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace desktop::widgets {
namespace {

constexpr const char *kWindowRole = "desktop_widgets_window_role";

QAccessibleInterface *windowInterface(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(kWindowRole);
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object),
                                 static_cast<QAccessible::Role>(role.toInt()));
}

void reportAs(QWidget *window, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    (void)installed;
    window->setProperty(kWindowRole, static_cast<int>(role));
}

} // namespace

void reportAsWindow(QWidget *window)
{
    reportAs(window, QAccessible::Window);
}

void reportAsDialog(QWidget *window)
{
    reportAs(window, QAccessible::Dialog);
}

void reportAsAlert(QWidget *window)
{
    reportAs(window, QAccessible::AlertMessage);
}

} // namespace desktop::widgets
