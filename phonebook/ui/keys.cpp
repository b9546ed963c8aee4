#include "ui/keys.h"

#include "model/cp1251.h"
#include "model/storage.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>

#include <algorithm>

namespace phonebook {

std::optional<QString> typedCharacters(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return std::nullopt;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QString(kEnter);
    case Qt::Key_Backspace:
        return QString(kBackspace);
    default:
        break;
    }
    if (key.matches(QKeySequence::Paste))
        return QString(QChar(0x16));
    if (key.matches(QKeySequence::Copy))
        return QString(QChar(0x03));
    if (key.matches(QKeySequence::Cut))
        return QString(QChar(0x18));
    if ((key.modifiers() & Qt::ControlModifier) && key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z)
        return QString(QChar(key.key() - Qt::Key_A + 1));
    if (key.key() == Qt::Key_Delete)
        return QString(); // X sends it as character 127; it types none
    return key.text();
}

void keepCp1251Only(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
        QString kept;
        kept.reserve(text.size());
        int cursor = edit->cursorPosition();
        int position = 0;
        for (const char32_t ch : text.toUcs4()) {
            const int width = QChar::requiresSurrogates(ch) ? 2 : 1;
            if (IsCp1251Char(ch))
                kept.append(QString::fromUcs4(&ch, 1));
            else if (position < edit->cursorPosition())
                cursor -= width;
            position += width;
        }
        if (kept.size() != text.size()) {
            edit->setText(kept);
            edit->setCursorPosition(std::max(0, cursor));
        }
    });
}

bool isPhoneChar(QChar key)
{
    return (key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == QLatin1Char('-') ||
           key == kBackspace;
}

bool isForbiddenInName(QChar key)
{
    return key.unicode() < 0x80 &&
           kForbiddenNameChars.find(static_cast<char>(key.unicode())) != std::string_view::npos;
}

} // namespace phonebook
