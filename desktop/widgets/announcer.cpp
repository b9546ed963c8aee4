#include "desktop/widgets/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

// The mechanism: each window gets one hidden, empty child that a screen reader knows as a
// notification; announce() gives it the text as its name and reports it shown. Orca speaks a
// notification that becomes showing, wherever the focus is ("notification" and the text).
// Changing a focused control's name or description would not do on Qt 6.4: its AT-SPI
// bridge sends the object instead of the new text with those events, and Orca drops them.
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
    widget->hide(); // also when made before its window is shown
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
