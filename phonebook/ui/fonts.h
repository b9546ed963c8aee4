#pragma once

#include <QStringList>

class QPlainTextEdit;
class QWidget;

namespace phonebook {

/// Dialmir's faces are Windows fonts; the nearest free faces stand in for them. Idempotent.
void substituteFonts();

/// The stand-in faces are taller than the faces the boxes were drawn for. For a label or
/// button whose caption, descenders included, does not fit its box at its style sheet's font,
/// sets the largest smaller pixel size at which it does; a caption that fits is left alone.
void fitCaption(QWidget *control);

/// Every line of a memo on one line and all of them in view: the largest pixel size up from
/// the style sheet's at which one of the faces (the given one first) holds them, at 100 %.
void fitMemoLines(QPlainTextEdit *memo, const QStringList &lines, const QStringList &narrowerFaces);

} // namespace phonebook
