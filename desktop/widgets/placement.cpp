#include "desktop/widgets/placement.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace desktop::widgets {
namespace {

QRect availableArea(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The frame moved as little as it takes to lie on the screen.
QRect onScreen(const QWidget *window, QRect frame)
{
    const QRect area = availableArea(window);
    if (area.isValid()) {
        frame.moveLeft(std::clamp(frame.left(), area.left(),
                                  std::max(area.left(), area.right() + 1 - frame.width())));
        frame.moveTop(std::clamp(frame.top(), area.top(),
                                 std::max(area.top(), area.bottom() + 1 - frame.height())));
    }
    return frame;
}

void moveFrame(QWidget *window, const QRect &frame)
{
    // For a window, move() places the frame's corner once the window manager has framed it.
    window->move(onScreen(window, frame).topLeft());
}

// Where a window's frame goes, worked out from the window as it is at the time.
using Placement = std::function<QRect()>;

// Places the window once more when its frame first shows up, then goes. The frame's size
// reaches Qt in a property of the window manager's, which brings no event of its own and may
// come after the window's last move or expose; and a manager still busy mapping the window
// may drop a move asked meanwhile. So the watch looks again for a while, and moves the window
// again (a few times at most) until the manager reports the frame where it belongs.
class FrameWatch final : public QObject {
public:
    static constexpr const char *kName = "desktop-widgets-frame-watch";

    FrameWatch(QWidget *window, Placement where)
        : QObject(window->windowHandle()), m_window(window), m_where(std::move(where))
    {
        setObjectName(QString::fromLatin1(kName));
        window->windowHandle()->installEventFilter(this);
        m_timer = startTimer(kLookEveryMs);
        m_age.start();
        m_sinceChange.start();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Move || type == QEvent::Resize)
            m_sinceChange.start();
        if (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize)
            look();
        return false;
    }

protected:
    void timerEvent(QTimerEvent *) override
    {
        // Without a window manager no frame comes.
        if (m_age.hasExpired(kWatchMs))
            done();
        else
            look();
    }

private:
    static constexpr int kLookEveryMs = 20;
    static constexpr int kWatchMs = 5000;
    static constexpr int kAnswerMs = 150; // the manager's answer to a move
    static constexpr int kSettledMs = 1000;
    static constexpr int kMoves = 4;

    void look()
    {
        // Until the manager has mapped the window, what Qt knows of its place is what it asked.
        if (m_done || !m_window || !isFramed(m_window) || !m_window->windowHandle()->isExposed())
            return;
        // A window maximised meanwhile is where the window manager keeps it.
        if (m_window->windowState() &
            (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
            return done();
        if (!m_target)
            m_target = onScreen(m_window, m_where()).topLeft();
        const bool answered = m_moves == 0 || m_sinceMove.hasExpired(kAnswerMs);
        // The first move is asked even where Qt holds the frame in place already: it may
        // believe so before the server does, and a plain move() would then send nothing.
        if (m_moves > 0 && m_window->frameGeometry().topLeft() == *m_target) {
            // Done once the manager has left it there a while: a busy one may still move it.
            if (answered && m_sinceMove.hasExpired(kSettledMs) &&
                m_sinceChange.hasExpired(kSettledMs))
                done();
            return;
        }
        if (!answered || m_moves == kMoves)
            return;
        m_window->windowHandle()->setFramePosition(*m_target);
        ++m_moves;
        m_sinceMove.start();
    }

    void done()
    {
        m_done = true;
        killTimer(m_timer);
        deleteLater();
    }

    QPointer<QWidget> m_window;
    Placement m_where;
    std::optional<QPoint> m_target;
    QElapsedTimer m_age;
    QElapsedTimer m_sinceMove;
    QElapsedTimer m_sinceChange;
    int m_timer = 0;
    int m_moves = 0;
    bool m_done = false;
};

void watchForFrame(QWidget *window, const Placement &where)
{
    // A later placement replaces an earlier one still waiting for the frame.
    const QString name = QString::fromLatin1(FrameWatch::kName);
    for (QObject *old : window->windowHandle()->findChildren<QObject *>(name))
        delete old;
    new FrameWatch(window, where);
}

// A window not shown yet has no native window to watch: the watch starts when it shows.
class ShowWatch final : public QObject {
public:
    static constexpr const char *kName = "desktop-widgets-show-watch";

    ShowWatch(QWidget *window, Placement where) : QObject(window), m_where(std::move(where))
    {
        setObjectName(QString::fromLatin1(kName));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // Watched even where Qt knows a frame already, from an earlier showing or from
            // the manager's answer to a request before the window is mapped: the first place
            // was asked without it.
            auto *window = static_cast<QWidget *>(watched);
            if (window->windowHandle())
                watchForFrame(window, m_where);
            deleteLater();
        }
        return false;
    }

private:
    Placement m_where;
};

void place(QWidget *window, const Placement &where)
{
    moveFrame(window, where());
    const QString name = QString::fromLatin1(ShowWatch::kName);
    for (QObject *old : window->findChildren<QObject *>(name, Qt::FindDirectChildrenOnly))
        delete old;
    if (!window->isVisible())
        new ShowWatch(window, where);
    else if (!isFramed(window) && window->windowHandle())
        watchForFrame(window, where);
}

} // namespace

bool isFramed(const QWidget *window)
{
    return window->frameGeometry().size() != window->geometry().size();
}

void placeFrameAt(QWidget *window, QPoint frameTopLeft, const std::function<void()> &beforeEach)
{
    place(window, [window, frameTopLeft, beforeEach] {
        if (beforeEach)
            beforeEach();
        QRect frame = window->frameGeometry();
        frame.moveTopLeft(frameTopLeft);
        return frame;
    });
}

void centreOnScreen(QWidget *window, const std::function<void()> &beforeEach)
{
    place(window, [window, beforeEach] {
        if (beforeEach)
            beforeEach();
        QRect frame = window->frameGeometry();
        frame.moveCenter(availableArea(window).center());
        return frame;
    });
}

void centreOnParent(QWidget *window, const QWidget *parent)
{
    place(window, [window, owner = QPointer<const QWidget>(parent->window())] {
        QRect frame = window->frameGeometry();
        frame.moveCenter(owner ? owner->frameGeometry().center() : availableArea(window).center());
        return frame;
    });
}

} // namespace desktop::widgets
