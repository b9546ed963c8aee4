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

// Where the caption's line and ink fall at a font, by the metrics alone.
struct CaptionBox {
    QRect area;   // where the style puts the caption's line
    QRect within; // where it is seen: the area clipped to the control
    QRectF ink;   // the ink, relative to the line's start and baseline
    qreal advance;
    qreal lineHeight;
    qreal baseline;
    qreal start;
};

// The style centres the face's line box in the caption's area and clips the caption to the
// area: the ink of the caption must lie within it. The line starts at the area's left, or in
// its middle on a push button.
CaptionBox captionBox(const QWidget *control, const QFont &font)
{
    const QFontMetricsF metrics(font);
    CaptionBox box;
    box.area = textArea(control);
    box.within = box.area.intersected(control->rect());
    box.ink = metrics.tightBoundingRect(captionOf(control));
    box.advance = metrics.horizontalAdvance(captionOf(control));
    box.lineHeight = metrics.height();
    box.baseline = box.area.top() + (box.area.height() - metrics.height()) / 2 + metrics.ascent();
    box.start = qobject_cast<const QPushButton *>(control)
                    ? box.area.left() + (box.area.width() - box.advance) / 2
                    : box.area.left();
    return box;
}

// Anti-aliasing spreads the ink a pixel beyond its outline, and hinting may move it by one
// more.
constexpr qreal kSlack = 2;

// Judged from the metrics alone, so that no start of the program draws anything to find the
// sizes; the look test holds them against the drawing.
bool captionFits(const QWidget *control, const QFont &font)
{
    const CaptionBox box = captionBox(control, font);
    // A radio button's caption whose line box overflows its area is cut at the area's edge.
    const bool lineFits =
        !qobject_cast<const QRadioButton *>(control) || box.lineHeight <= box.area.height();
    return lineFits && box.advance <= box.area.width() &&
           box.start + box.ink.right() <= box.within.right() + 1 - kSlack &&
           box.baseline + box.ink.top() >= box.within.top() + kSlack &&
           box.baseline + box.ink.bottom() <= box.within.bottom() + 1 - kSlack;
}

// By how much the size must shrink for the caption to fit, as the line and the ink shrink
// with the size: a first guess, which captionFits then settles.
qreal shrinkGuess(const QWidget *control, const QFont &font)
{
    const CaptionBox box = captionBox(control, font);
    qreal factor = 1;
    const auto room = [&factor](qreal available, qreal used) {
        if (used > 0)
            factor = std::min(factor, std::max<qreal>(available, 0) / used);
    };
    room(box.area.width(), box.advance);
    room(box.within.height() + 1 - 2 * kSlack, box.ink.height());
    if (qobject_cast<const QRadioButton *>(control))
        room(box.area.height(), box.lineHeight);
    return factor;
}

// The controls that have a caption and a pixel size, polished, so that each has its style
// sheet's font.
QList<QWidget *> captioned(const QList<QWidget *> &controls)
{
    QList<QWidget *> found;
    for (QWidget *control : controls) {
        control->ensurePolished();
        if (!captionOf(control).isEmpty() && control->font().pixelSize() > 0)
            found.append(control);
    }
    return found;
}

bool allFit(const QList<QWidget *> &controls, int pixelSize)
{
    return std::all_of(controls.begin(), controls.end(), [pixelSize](QWidget *control) {
        QFont font = control->font();
        font.setPixelSize(pixelSize);
        return captionFits(control, font);
    });
}

// The largest pixel size, up to the smallest of the controls' own, at which all of their
// captions fit. A caption that fits at one size fits at every smaller one, so the size is
// walked to from a guess scaled by the metrics: each size tried loads the faces' glyphs at
// that size, so only the few sizes around the answer are tried.
int commonFit(const QList<QWidget *> &controls)
{
    int given = std::numeric_limits<int>::max();
    for (const QWidget *control : controls)
        given = std::min(given, control->font().pixelSize());
    if (controls.isEmpty() || given <= kSmallestPixelSize || allFit(controls, given))
        return given;
    qreal factor = 1;
    for (const QWidget *control : controls)
        factor = std::min(factor, shrinkGuess(control, control->font()));
    int size = std::clamp(int(std::floor(given * factor)), kSmallestPixelSize, given - 1);
    if (allFit(controls, size)) {
        while (size + 1 < given && allFit(controls, size + 1))
            ++size;
    } else {
        while (size > kSmallestPixelSize && !allFit(controls, size))
            --size;
    }
    return size;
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
    // Side by side, a group reads as one: each of its members at the size all of them fit.
    for (const QList<QWidget *> &group : groups) {
        const QList<QWidget *> members = captioned(group);
        const int common = commonFit(members);
        for (QWidget *control : members)
            sizes.insert(control, common);
    }
    QString rules;
    for (QWidget *control : captioned(controls)) {
        const int size = sizes.contains(control) ? sizes.value(control) : commonFit({control});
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
