#pragma once

class QString;
class QWidget;

namespace desktop::widgets {

/// Has a screen reader say text once, now, without anything shown: what a sighted user sees
/// change in a window (a move, a result, a new text) is told in words through it. Qt has no
/// announcement call of its own; see announcer.cpp for the mechanism.
void announce(QWidget *window, const QString &text);

} // namespace desktop::widgets
