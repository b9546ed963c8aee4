#include "desktop/widgets/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>

// The mechanism: each window gets one hidden, empty child that a screen reader knows as a
// notification; a step's announcements become its name and it is reported shown. Orca speaks
// a notification that becomes showing, wherever the focus is ("notification" and the text).
// Changing a focused control's name or description would not do on Qt 6.4: its AT-SPI
// bridge sends the object instead of the new text with those events, and Orca drops them.
namespace desktop::widgets {
namespace {

constexpr const char *kAnnouncerName = "desktop_widgets_announcer";

class Announcer final : public QWidget {
public:
    explicit Announcer(QWidget *window) : QWidget(window)
    {
        setObjectName(QLatin1String(kAnnouncerName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 0, 0);
        hide(); // also when made before its window is shown
    }

    void add(const QString &text)
    {
        m_pending.append(text);
        if (m_pending.size() == 1)
            QTimer::singleShot(0, this, &Announcer::flush);
    }

    void flush()
    {
        if (m_pending.isEmpty())
            return;
        setAccessibleName(m_pending.join(QLatin1String(". ")));
        m_pending.clear();
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

private:
    QStringList m_pending;
};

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
    auto *announcer = dynamic_cast<Announcer *>(object);
    return announcer ? new AnnouncerInterface(announcer) : nullptr;
}

Announcer *existingAnnouncer(const QWidget *window)
{
    return dynamic_cast<Announcer *>(
        window->findChild<QWidget *>(QLatin1String(kAnnouncerName), Qt::FindDirectChildrenOnly));
}

Announcer *announcerOf(QWidget *window)
{
    static const bool installed = [] {
        QAccessible::installFactory(announcerInterface);
        return true;
    }();
    (void)installed;
    if (Announcer *found = existingAnnouncer(window))
        return found;
    return new Announcer(window);
}

} // namespace

void announce(QWidget *window, const QString &text)
{
    if (!window || text.isEmpty())
        return;
    announcerOf(window->window())->add(text);
}

void flushAnnouncements()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (Announcer *announcer = existingAnnouncer(window))
            announcer->flush();
}

} // namespace desktop::widgets
