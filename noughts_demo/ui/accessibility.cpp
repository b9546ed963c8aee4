#include "ui/accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace noughts_demo {
namespace {

QAccessibleInterface *windowInterface(const QString &className, QObject *object)
{
    if (className != QLatin1String("noughts_demo::TForm1") &&
        className != QLatin1String("noughts_demo::TForm2"))
        return nullptr;
    auto *widget = qobject_cast<QWidget *>(object);
    return widget ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
}

} // namespace

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    (void)installed;
}

} // namespace noughts_demo
