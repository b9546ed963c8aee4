#include "ui/maximise.h"

#include "desktop/widgets/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace phonebook {
namespace {

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// The window a window property names, if it names one.
std::optional<xcb_window_t> windowProperty(xcb_connection_t *connection, xcb_window_t window,
                                           xcb_atom_t property)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < int(sizeof(xcb_window_t)))
        return std::nullopt;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
}

} // namespace

QSize restoredSize(const QWidget *window)
{
    QSize size = window->sizeHint();
    if (const QScreen *screen = window->screen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
    return size.expandedTo(QSize(200, 150));
}

bool windowManagerRuns()
{
    const auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    static constexpr char kName[] = "_NET_SUPPORTING_WM_CHECK";
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    // A manager that died leaves the root's property behind, naming a window gone with it.
    const std::optional<xcb_window_t> check = windowProperty(connection, screen->root, atom->atom);
    return check && windowProperty(connection, *check, atom->atom) == check;
}

void showMaximisedEverywhere(QWidget *window)
{
    window->resize(restoredSize(window));
    desktop::widgets::centreOnScreen(window);
    window->showMaximized();
    // Only X11 may lack a window manager. Elsewhere the compositor maximises, and a size set
    // against its configuration is a protocol error on Wayland. Qt reports the state asked
    // for whether or not anyone honours it, so the X server is asked who runs.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || windowManagerRuns())
        return;
    if (const QScreen *screen = window->screen())
        window->setGeometry(screen->availableGeometry());
}

} // namespace phonebook
