#include "desktop/widgets/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace desktop::widgets {
namespace {

constexpr const char *kAnnouncerName = "desktop_widgets_announcer";

class AnnouncerInterface final : public QAccessibleWidget {
public:
    explicit AnnouncerInterface(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return {};
    }
};

QAccessibleInterface *announcerInterface(const QString &, QObject *object)
{
    if (!object || object->objectName() != QLatin1String(kAnnouncerName) || !object->isWidgetType())
        return nullptr;
    return new AnnouncerInterface(static_cast<QWidget *>(object));
}

QWidget *announcerOf(QWidget *window)
{
    static const bool installed = [] {
        QAccessible::installFactory(announcerInterface);
        return true;
    }();
    (void)installed;
    auto *found =
        window->findChild<QWidget *>(QLatin1String(kAnnouncerName), Qt::FindDirectChildrenOnly);
    if (found)
        return found;
    auto *widget = new QWidget(window);
    widget->setObjectName(QLatin1String(kAnnouncerName));
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setGeometry(0, 0, 0, 0);
    return widget;
}

} // namespace

void announce(QWidget *window, const QString &text)
{
    if (!window || text.isEmpty())
        return;
    QWidget *announcer = announcerOf(window->window());
    announcer->setAccessibleName(text);
    QAccessibleEvent shown(announcer, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace desktop::widgets
