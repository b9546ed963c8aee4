#pragma once

#include <QList>
#include <QStringList>

class QPlainTextEdit;
class QWidget;

namespace phonebook {

/// Dialmir's faces are Windows fonts; the nearest free faces stand in for them. Idempotent.
void substituteFonts();

/// The stand-in faces are taller than the faces the boxes were drawn for. For each label or
/// button whose caption, descenders included, does not fit its box at its style sheet's font
/// (by the font's metrics: the ink box of the caption where the style puts it), a rule for the
/// window's style sheet giving the largest smaller pixel size at which it does; nothing for a
/// caption that fits. The members of each group, standing side by side, all take the smallest
/// of their sizes.
QString fittedCaptionRules(const QList<QWidget *> &controls,
                           const QList<QList<QWidget *>> &groups = {});

/// Every line of a memo on one line and all of them in view: a rule for the window's style
/// sheet giving the largest pixel size up from the given one at which one of the faces (the
/// given one first) holds them, at 100 %; nothing when the given font does.
QString fittedMemoRule(QPlainTextEdit *memo, const QStringList &lines,
                       const QStringList &narrowerFaces);

} // namespace phonebook
