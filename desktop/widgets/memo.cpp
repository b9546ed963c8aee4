#include "desktop/widgets/memo.h"

#include <QPlainTextEdit>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace desktop::widgets {
namespace {

constexpr Qt::TextInteractionFlags kReadable =
    Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;

} // namespace

void giveKeyboardCaret(QTextEdit *memo)
{
    memo->setTextInteractionFlags(memo->textInteractionFlags() | kReadable);
}

void giveKeyboardCaret(QPlainTextEdit *memo)
{
    memo->setTextInteractionFlags(memo->textInteractionFlags() | kReadable);
}

void centreLines(QTextEdit *memo)
{
    QTextCursor cursor(memo->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(format);
    giveKeyboardCaret(memo);
}

} // namespace desktop::widgets
