#include "ui/xarlabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTextLayout>
#include <QTextOption>

namespace plotter {

// Calls visit(layout, line, top) for every line of the text within the contents' width.
template <class Visit> void XarLabel::layOut(Visit &&visit) const
{
    const QRectF area = contentsRect();
    const QFontMetricsF metrics(font());
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal top = area.top();
    for (const QString &paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(area.width());
            line.setPosition(QPointF(area.left(), top));
            top += metrics.lineSpacing();
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i)
            visit(layout, layout.lineAt(i));
    }
}

QStringList XarLabel::shownLines() const
{
    QStringList lines;
    layOut([&lines](const QTextLayout &layout, const QTextLine &line) {
        lines << layout.text().mid(line.textStart(), line.textLength());
    });
    return lines;
}

void XarLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Reached by Tab only, it shows the focus as other controls do, or the focus seems lost.
    if (hasFocus()) {
        QStyleOptionFocusRect mark;
        mark.initFrom(this);
        mark.backgroundColor = palette().color(backgroundRole());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &mark, &painter, this);
    }
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    layOut([&painter](const QTextLayout &, const QTextLine &line) {
        line.draw(&painter, QPointF(0, 0));
    });
}

} // namespace plotter
