#pragma once

#include <QString>

#include <string>

namespace phonebook {

// The storage speaks UTF-8 std::string, the window QString.
inline QString qs(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

inline std::string std8(const QString &text)
{
    return text.toStdString();
}

} // namespace phonebook
