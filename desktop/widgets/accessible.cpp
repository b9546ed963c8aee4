#include "desktop/widgets/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace desktop::widgets {
namespace {

constexpr const char *kWindowRole = "desktop_widgets_window_role";

QAccessibleInterface *windowInterface(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType() || !object->property(kWindowRole).toBool())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
}

} // namespace

void reportAsWindow(QWidget *window)
{
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    (void)installed;
    window->setProperty(kWindowRole, true);
}

} // namespace desktop::widgets
