#pragma once

#include <QFont>
#include <QWidget>
#include <QStringList>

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

} // namespace plotter
