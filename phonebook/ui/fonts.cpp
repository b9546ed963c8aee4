#include "ui/fonts.h"

#include <QAbstractButton>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QString>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace phonebook {
namespace {

constexpr int kSmallestPixelSize = 8;

QString captionOf(const QWidget *control)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->textFormat() == Qt::RichText ? QString() : label->text();
    return {};
}

// Where the style puts the caption's line, horizontally; vertically it is centred in it.
QRect textArea(const QWidget *control)
{
    QStyleOptionButton option;
    option.initFrom(control);
    option.text = captionOf(control);
    if (qobject_cast<const QRadioButton *>(control))
        return control->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, control);
    if (qobject_cast<const QPushButton *>(control))
        return control->style()->subElementRect(QStyle::SE_PushButtonContents, &option, control);
    return control->contentsRect();
}

// The ink of the caption, not the face's line box, must lie within the control: the stand-in
// faces reserve far more room above and below their letters than they use.
bool captionFits(const QWidget *control, const QFont &font)
{
    const QString text = captionOf(control);
    const QFontMetricsF metrics(font);
    const QRect area = textArea(control);
    const QRectF ink = metrics.tightBoundingRect(text);
    const qreal baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    // The style clips the caption to its area. Anti-aliasing spreads the ink a pixel beyond
    // its outline.
    const QRect within = area.intersected(control->rect());
    constexpr qreal kSlack = 1;
    return metrics.horizontalAdvance(text) <= area.width() &&
           baseline + ink.top() >= within.top() + kSlack &&
           baseline + ink.bottom() <= within.bottom() + 1 - kSlack;
}

// Pixels of exactly the caption's colour.
int inkPixels(QWidget *control)
{
    const QPalette::ColorGroup group = control->isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QRgb ink = control->palette().color(group, control->foregroundRole()).rgb();
    const QImage image = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        count += int(std::count(line, line + image.width(), ink));
    }
    return count;
}

// What the style really draws: as much ink in the box as in a box larger all round.
bool drawnWhole(QWidget *control)
{
    const QSize size = control->size();
    const int inBox = inkPixels(control);
    control->resize(size + QSize(40, 40));
    const int roomy = inkPixels(control);
    control->resize(size);
    return inBox == roomy;
}

QString fontDeclaration(const QFont &font, int pixelSize)
{
    return QStringLiteral("font: %1 %2 %3px \"%4\";")
        .arg(font.bold() ? QStringLiteral("bold") : QStringLiteral("normal"),
             font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"))
        .arg(pixelSize)
        .arg(font.family());
}

// While trying sizes: a style sheet of the control's own, the one thing that takes
// precedence over the window's. The controls have none otherwise.
void tryPixelSize(QWidget *control, const QFont &font, int pixelSize)
{
    control->setStyleSheet(QStringLiteral("* { %1 }").arg(fontDeclaration(font, pixelSize)));
}

// The chosen size as a rule for the window's style sheet: the control named through its named
// ancestors, more specific than any rule of the forms. A style sheet on every control that
// needs one would make each repolish of the menu slow.
QString windowRule(QWidget *control, const QFont &font, int pixelSize)
{
    control->setStyleSheet(QString());
    QString selector;
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            selector.prepend(QLatin1Char('#') + w->objectName() + QLatin1Char(' '));
        if (w->isWindow())
            break;
    }
    return QStringLiteral("\n%1{ %2 }").arg(selector, fontDeclaration(font, pixelSize));
}

} // namespace

void substituteFonts()
{
    static const bool done = [] {
        QFont::insertSubstitutions(QStringLiteral("Century"),
                                   {QStringLiteral("Century Schoolbook"), QStringLiteral("C059")});
        QFont::insertSubstitutions(QStringLiteral("Garamond"),
                                   {QStringLiteral("P052"), QStringLiteral("Nimbus Roman")});
        QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans")});
        // Left to fontconfig, the confirmation's face would become a calligraphic one; the
        // geometric sans keeps its captions within their controls.
        QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("URW Gothic"));
        return true;
    }();
    (void)done;
}

QString fittedCaptionRule(QWidget *control)
{
    control->ensurePolished();
    const QString caption = captionOf(control);
    if (caption.isEmpty())
        return {};
    QFont font = control->font();
    const int given = font.pixelSize();
    if (given <= 0)
        return {};
    // Every main window is made alike, so the drawing is tried once per control and caption.
    static QHash<QString, int> chosen;
    const QString key = QStringLiteral("%1|%2|%3|%4x%5")
                            .arg(control->objectName(), caption, font.toString())
                            .arg(control->width())
                            .arg(control->height());
    auto known = chosen.constFind(key);
    if (known == chosen.constEnd()) {
        int size = given;
        if (!captionFits(control, font) || !drawnWhole(control)) {
            // The metrics give a first size; the drawing has the last word.
            while (size > kSmallestPixelSize) {
                font.setPixelSize(--size);
                if (captionFits(control, font))
                    break;
            }
            tryPixelSize(control, font, size);
            while (size > kSmallestPixelSize && !drawnWhole(control))
                tryPixelSize(control, font, --size);
            // The metrics err on the safe side: as close to the given size as the drawing allows.
            while (size + 1 < given) {
                tryPixelSize(control, font, size + 1);
                if (!drawnWhole(control))
                    break;
                ++size;
            }
        }
        known = chosen.insert(key, size);
    }
    return *known == given ? QString() : windowRule(control, font, *known);
}

QString fittedMemoRule(QPlainTextEdit *memo, const QStringList &lines,
                       const QStringList &narrowerFaces)
{
    memo->ensurePolished();
    const QFont given = memo->font();
    const int frame = memo->frameWidth();
    const qreal margin = memo->document()->documentMargin();
    qreal width = memo->width() - 2 * frame - 2 * margin;
    if (memo->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        width -= memo->verticalScrollBar()->sizeHint().width();
    const qreal height = memo->height() - 2 * frame - 2 * margin;
    QStringList faces{given.family()};
    faces += narrowerFaces;
    for (int size = std::max(given.pixelSize(), kSmallestPixelSize); size >= kSmallestPixelSize;
         --size) {
        for (const QString &face : faces) {
            QFont font = given;
            font.setFamily(face);
            font.setPixelSize(size);
            const QFontMetricsF metrics(font);
            const bool fits = std::all_of(lines.begin(), lines.end(),
                                          [&](const QString &line) {
                                              return metrics.horizontalAdvance(line) <= width;
                                          }) &&
                              (std::ceil(metrics.lineSpacing()) + 1) * lines.size() <= height;
            if (fits) {
                if (face == given.family() && size == given.pixelSize())
                    return {};
                return windowRule(memo, font, size);
            }
        }
    }
    return {};
}

} // namespace phonebook
