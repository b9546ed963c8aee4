#pragma once

#include <QLabel>
#include <QStringList>

namespace plotter {

/// The characteristics label. A label wraps at blanks only, so a long word (a c typed without
/// blanks) would run past the window's edge and be cut off; this one breaks such a word
/// anywhere and wraps everything else at blanks as a label does.
class XarLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    /// The text as it is shown, one entry a line.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    template <class Visit> void layOut(Visit &&visit) const;
};

} // namespace plotter
