#pragma once

class QPlainTextEdit;
class QTextEdit;

namespace desktop::widgets {

/// Lets the keyboard move a caret through a read-only memo and select its text, so a screen
/// reader can read it line by line; it stays read-only. Call it after setReadOnly, which
/// resets what the keyboard may do.
void giveKeyboardCaret(QTextEdit *memo);
void giveKeyboardCaret(QPlainTextEdit *memo);

/// Centres every line of a read-only memo, as the forms' centred memos show their texts,
/// and gives it the keyboard caret.
void centreLines(QTextEdit *memo);

} // namespace desktop::widgets
