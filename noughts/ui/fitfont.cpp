#include "ui/fitfont.h"

#include <QFontMetrics>
#include <QLabel>

namespace noughts {

namespace {

// The narrower stand-in, tried only where the label's own face does not fit.
const char *const kNarrowFace = "DejaVu Sans Condensed";
constexpr int kSmallest = 6;

bool fits(const QFont &font, const QString &text, QSize box)
{
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(text) <= box.width() && metrics.height() <= box.height();
}

} // namespace

void setPixelFont(QWidget *widget, int pixels)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

void fitLabelFont(QLabel *label, int designedPixels)
{
    const QSize box = label->size();
    QFont own = label->font();
    QFont narrow = own;
    narrow.setFamily(QString::fromLatin1(kNarrowFace));
    for (int pixels = designedPixels; pixels >= kSmallest; --pixels) {
        for (QFont *font : {&own, &narrow}) {
            font->setPixelSize(pixels);
            if (fits(*font, label->text(), box)) {
                label->setFont(*font);
                return;
            }
        }
    }
    own.setPixelSize(kSmallest);
    label->setFont(own);
}

} // namespace noughts
