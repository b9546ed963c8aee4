#include "desktop/widgets/linklabel.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace desktop::widgets {
namespace {

class LinkFilter final : public QObject {
public:
    LinkFilter(QLabel *label, std::function<void()> onClick)
        : QObject(label), m_label(label), m_onClick(std::move(onClick))
    {
    }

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
        default:
            break;
        }
        return false;
    }

private:
    QLabel *m_label;
    std::function<void()> m_onClick;
    bool m_pressed = false;
};

} // namespace

void makeLink(QLabel *label, std::function<void()> onClick)
{
    label->installEventFilter(new LinkFilter(label, std::move(onClick)));
    label->setCursor(Qt::PointingHandCursor);
    label->setFocusPolicy(Qt::StrongFocus);
    if (label->accessibleName().isEmpty())
        label->setAccessibleName(label->text());
}

} // namespace desktop::widgets
