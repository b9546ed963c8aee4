#include "ui/fonts.h"

#include <QAbstractButton>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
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
#include <limits>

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

// The style centres the face's line box in the caption's area and clips the caption to the
// area: the ink of the caption must lie within it. The line starts at the area's left, or in
// its middle on a push button. Judged from the metrics alone, so that no start of the program
// draws anything to find the sizes; the look test holds them against the drawing.
bool captionFits(const QWidget *control, const QFont &font)
{
    const QString text = captionOf(control);
    const QFontMetricsF metrics(font);
    const QRect area = textArea(control);
    const QRectF ink = metrics.tightBoundingRect(text);
    const qreal advance = metrics.horizontalAdvance(text);
    const qreal baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    const qreal start = qobject_cast<const QPushButton *>(control)
                            ? area.left() + (area.width() - advance) / 2
                            : area.left();
    // The style clips the caption to its area. Anti-aliasing spreads the ink a pixel beyond
    // its outline, and hinting may move it by one more.
    const QRect within = area.intersected(control->rect());
    constexpr qreal kSlack = 2;
    // A radio button's caption whose line box overflows its area is cut at the area's edge.
    const bool lineFits =
        !qobject_cast<const QRadioButton *>(control) || metrics.height() <= area.height();
    return lineFits && advance <= area.width() &&
           start + ink.right() <= within.right() + 1 - kSlack &&
           baseline + ink.top() >= within.top() + kSlack &&
           baseline + ink.bottom() <= within.bottom() + 1 - kSlack;
}

// The largest pixel size up to the control's own at which its caption fits; its own where
// it has no caption or no pixel size.
int fittedPixelSize(QWidget *control)
{
    control->ensurePolished();
    QFont font = control->font();
    const int given = font.pixelSize();
    if (captionOf(control).isEmpty() || given <= 0 || captionFits(control, font))
        return given;
    // A caption that fits at one size fits at every smaller one: halving the range loads
    // glyphs at a few sizes rather than at every size down from the given one.
    int fits = kSmallestPixelSize;
    int fails = given;
    while (fails - fits > 1) {
        const int middle = (fits + fails) / 2;
        font.setPixelSize(middle);
        (captionFits(control, font) ? fits : fails) = middle;
    }
    return fits;
}

QString fontDeclaration(const QFont &font, int pixelSize)
{
    return QStringLiteral("font: %1 %2 %3px \"%4\";")
        .arg(font.bold() ? QStringLiteral("bold") : QStringLiteral("normal"),
             font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"))
        .arg(pixelSize)
        .arg(font.family());
}

// The chosen size as a rule for the window's style sheet: the control named through its named
// ancestors, more specific than any rule of the forms. A style sheet on every control that
// needs one would make each repolish of the menu slow.
QString windowRule(const QWidget *control, const QFont &font, int pixelSize)
{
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

QString fittedCaptionRules(const QList<QWidget *> &controls, const QList<QList<QWidget *>> &groups)
{
    QHash<QWidget *, int> sizes;
    for (QWidget *control : controls)
        sizes.insert(control, fittedPixelSize(control));
    // Side by side, a group reads as one: each of its members at the size all of them fit.
    for (const QList<QWidget *> &group : groups) {
        int common = std::numeric_limits<int>::max();
        for (QWidget *control : group)
            common = std::min(common, sizes.value(control, fittedPixelSize(control)));
        for (QWidget *control : group) {
            if (control->font().pixelSize() > 0)
                sizes.insert(control, common);
        }
    }
    QString rules;
    for (QWidget *control : controls) {
        const int size = sizes.value(control);
        if (size != control->font().pixelSize())
            rules += windowRule(control, control->font(), size);
    }
    return rules;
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
