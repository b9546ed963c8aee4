#include "ui/tspeedbutton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace noughts_demo {

TSpeedButton::TSpeedButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

// Space is the button's own key; Enter and Return play the cell too, as a click.
void TSpeedButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TSpeedButton::setPicture(const QImage &picture)
{
    m_picture = picture;
    m_mark = Mark::None;
    update();
}

void TSpeedButton::setDrawnMark(Mark mark)
{
    m_picture = QImage();
    m_mark = mark;
    update();
}

void TSpeedButton::setKeyboardInUse(bool inUse)
{
    if (inUse == m_keyboardInUse)
        return;
    m_keyboardInUse = inUse;
    update();
}

QSize TSpeedButton::sizeHint() const
{
    return {57, 57};
}

void TSpeedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    // A pressed face moves its content by one pixel, as a pressed button does.
    const QPointF shift = isDown() ? QPointF(1, 1) : QPointF(0, 0);
    const QRectF face = QRectF(rect()).translated(shift);
    if (!m_picture.isNull()) {
        const QSizeF size = m_picture.deviceIndependentSize();
        QRectF target(QPointF(), size);
        target.moveCenter(face.center());
        painter.drawImage(target, m_picture);
    } else if (m_mark != Mark::None) {
        drawMark(painter, face);
    }
    if (focusRingShown())
        drawFocus(painter);
}

// Over the picture, which covers the whole face: a dashed ring in two colours shows on
// light and dark pictures alike.
void TSpeedButton::drawFocus(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF ring = QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(ring);
    painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
    painter.drawRect(ring);
    painter.restore();
}

void TSpeedButton::drawMark(QPainter &painter, const QRectF &face) const
{
    painter.save();

    // Drawn in logical units, so the mark stays sharp at any scale.
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(face.width(), face.height());
    const qreal inset = side * 0.22;
    const QRectF box = QRectF(face.center() - QPointF(side / 2, side / 2), QSizeF(side, side))
                           .adjusted(inset, inset, -inset, -inset);
    if (m_mark == Mark::Cross) {
        painter.setPen(QPen(QColor(20, 60, 200), side * 0.12, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
    } else {
        painter.setPen(QPen(QColor(210, 20, 20), side * 0.1));
        painter.drawEllipse(box);
    }
    painter.restore();
}

} // namespace noughts_demo
