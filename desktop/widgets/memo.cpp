#include "desktop/widgets/memo.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace desktop::widgets {

void centreLines(QTextEdit *memo)
{
    QTextCursor cursor(memo->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(format);
}

} // namespace desktop::widgets
