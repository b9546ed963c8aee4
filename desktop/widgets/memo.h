#pragma once

class QTextEdit;

namespace desktop::widgets {

/// Centres every line of a memo, as the forms' centred memos show their texts.
void centreLines(QTextEdit *memo);

} // namespace desktop::widgets
