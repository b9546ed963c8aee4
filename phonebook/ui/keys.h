#pragma once

#include <QChar>
#include <QString>

#include <optional>

class QKeyEvent;
class QLineEdit;

namespace phonebook {

inline constexpr QChar kEnter(13);
inline constexpr QChar kBackspace(8);

/// The characters a key press types, as the original's keyboard delivers them: Return is
/// character 13, Backspace 8, Ctrl+letter its control character, copy, cut and paste
/// (Shift+Insert and its kin too) the control characters of Ctrl+C, Ctrl+X, Ctrl+V. Nothing for
/// Tab and Backtab, which move the focus and reach no field's key filter.
std::optional<QString> typedCharacters(const QKeyEvent &key);

/// Drops from an edit's text, whenever it changes, every character Windows-1251 cannot hold,
/// keeping the cursor where it was among the rest.
void keepCp1251Only(QLineEdit *edit);

/// Digits, '-' and Backspace: what the phone and ICQ fields take.
bool isPhoneChar(QChar key);

/// A character the storage refuses in a book's name.
bool isForbiddenInName(QChar key);

} // namespace phonebook
