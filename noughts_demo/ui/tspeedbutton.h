#pragma once

#include <QAbstractButton>
#include <QImage>

class QPainter;
class QRectF;

namespace noughts_demo {

/// A picture button: a raised face with a picture centred on it, or a drawn mark when the
/// picture could not be read. It takes the focus by Tab, and Space, Enter or Return click it.
class TSpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Mark { None, Cross, Nought };

    explicit TSpeedButton(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    /// Replaces the picture by a drawn mark (None leaves the face blank).
    void setDrawnMark(Mark mark);

    const QImage &picture() const { return m_picture; }
    Mark drawnMark() const { return m_mark; }

    /// The focus ring is drawn while the button has the focus and the keyboard is in use on
    /// the board, so a mouse player sees the faces exactly as designed.
    bool focusRingShown() const { return hasFocus() && m_keyboardInUse; }
    void setKeyboardInUse(bool inUse);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void drawMark(QPainter &painter, const QRectF &face) const;
    void drawFocus(QPainter &painter) const;

    QImage m_picture;
    Mark m_mark = Mark::None;
    bool m_keyboardInUse = false;
};

} // namespace noughts_demo
