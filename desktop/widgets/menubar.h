#pragma once

class QMenuBar;

namespace desktop::widgets {

/// Draws the item a keyboard user has selected on the bar (after Alt or F10, or after Escape
/// closed its menu) highlighted, as the item of an open menu is. Fusion highlights a bar item
/// only while its menu is open, and the programs' captions carry no mnemonic to underline, so
/// Alt, F10 and the arrows showed nothing. At rest and under the mouse pointer the bar is
/// drawn as before. The bar owns the style it is given.
void showKeyboardSelection(QMenuBar *bar);

} // namespace desktop::widgets
