#pragma once

class QString;
class QWidget;

namespace desktop::widgets {

/// Has a screen reader say text once, without anything shown: what a sighted user sees
/// change in a window (a move, a result, a new text) is told in words through it. Texts
/// announced in one step (one handler, as the player's move and the computer's answer) are
/// said together, in order, when the step ends: a screen reader cuts one announcement short
/// with the next. Qt has no announcement call of its own; see announcer.cpp for the mechanism.
void announce(QWidget *window, const QString &text);

/// Says at once what was announced in this step: before a modal box, whose loop would
/// otherwise let it be said after the box.
void flushAnnouncements();

} // namespace desktop::widgets
