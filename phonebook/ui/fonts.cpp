#include "ui/fonts.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace phonebook {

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

} // namespace phonebook
