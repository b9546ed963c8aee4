#pragma once

#include <QTimer>

namespace desktop::widgets {

/// Starts a timer that is not running. QTimer::start on a running timer would restart its
/// countdown, so a timer armed again and again would never fire.
inline void arm(QTimer *timer)
{
    if (!timer->isActive())
        timer->start();
}

inline void disarm(QTimer *timer)
{
    timer->stop();
}

} // namespace desktop::widgets
