#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

namespace plotter {

/// The forms' font, 8 points, with look-alikes of the original face before the system's
/// default: the wide default face wraps the forms' fixed-size labels onto too many lines.
inline void useFormFont(QWidget &form)
{
    QFont font = form.font();
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans"), font.family()});
    form.setFont(font);
}

/// Stand-ins for the Windows faces the forms name. Left to fontconfig, "Comic Sans MS"
/// becomes a thin calligraphic face; the bold geometric sans that Dialmir's confirmation
/// also falls back to keeps the developer's name bold and legible, and the two programs alike.
inline void substituteFaces()
{
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("URW Gothic"));
        return true;
    }();
    (void)done;
}

} // namespace plotter
