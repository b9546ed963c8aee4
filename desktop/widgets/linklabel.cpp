#include "desktop/widgets/linklabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace desktop::widgets {
namespace {

class LinkFilter final : public QObject {
public:
    LinkFilter(QLabel *label, std::function<void()> onClick)
        : QObject(label), m_label(label), m_onClick(std::move(onClick))
    {
    }

    void click() { m_onClick(); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_label)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                m_pressed = true;
            break;
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const bool click = m_pressed && mouse->button() == Qt::LeftButton &&
                               m_label->rect().contains(mouse->position().toPoint());
            m_pressed = false;
            if (click)
                m_onClick();
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_onClick();
                return true;
            }
            break;
        }
        case QEvent::FocusIn: {
            // The mark is for the keyboard: a click that focuses the label shows none, so a
            // mouse user sees the label as before.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason)
                m_keyboardFocus = reason == Qt::TabFocusReason ||
                                  reason == Qt::BacktabFocusReason ||
                                  reason == Qt::ShortcutFocusReason;
            m_label->update();
            break;
        }
        case QEvent::FocusOut:
            m_label->update();
            break;
        case QEvent::Paint:
            if (m_painting || !m_label->hasFocus() || !m_keyboardFocus)
                break;
            // The label paints itself first, then the mark goes over it.
            m_painting = true;
            QCoreApplication::sendEvent(m_label, event);
            m_painting = false;
            paintFocusMark();
            return true;
        default:
            break;
        }
        return false;
    }

private:
    void paintFocusMark()
    {
        QPainter painter(m_label);
        QStyleOptionFocusRect option;
        option.initFrom(m_label);
        const QRect text = m_label->fontMetrics().boundingRect(
            m_label->contentsRect(), int(m_label->alignment()), m_label->text());
        option.rect = text.adjusted(-1, 0, 1, 0).intersected(m_label->rect());
        option.backgroundColor = m_label->palette().color(m_label->backgroundRole());
        m_label->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, m_label);
    }

    QLabel *m_label;
    std::function<void()> m_onClick;
    bool m_pressed = false;
    bool m_keyboardFocus = false;
    bool m_painting = false;
};

LinkFilter *filterOf(QObject *label)
{
    for (QObject *child : label->children())
        if (auto *filter = dynamic_cast<LinkFilter *>(child))
            return filter;
    return nullptr;
}

// A label is read as a link, which Enter follows, and offers the press a link has.
class LinkInterface final : public QAccessibleWidget {
public:
    explicit LinkInterface(QLabel *label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }

    void doAction(const QString &action) override
    {
        if (action == pressAction()) {
            if (LinkFilter *filter = filterOf(widget()))
                filter->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

constexpr const char *kLinkProperty = "desktop_widgets_link";

QAccessibleInterface *linkInterface(const QString &, QObject *object)
{
    if (!object || !object->property(kLinkProperty).toBool())
        return nullptr;
    auto *label = qobject_cast<QLabel *>(object);
    return label ? new LinkInterface(label) : nullptr;
}

} // namespace

void makeLink(QLabel *label, std::function<void()> onClick)
{
    static const bool installed = [] {
        QAccessible::installFactory(linkInterface);
        return true;
    }();
    (void)installed;
    label->setProperty(kLinkProperty, true);
    // A label made its interface when it was given its text, as a plain label: it is made
    // anew, as a link.
    QAccessible::deleteAccessibleInterface(
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(label)));
    label->installEventFilter(new LinkFilter(label, std::move(onClick)));
    label->setCursor(Qt::PointingHandCursor);
    label->setFocusPolicy(Qt::StrongFocus);
    if (label->accessibleName().isEmpty())
        label->setAccessibleName(label->text());
}

} // namespace desktop::widgets
