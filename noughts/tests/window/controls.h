#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace noughts::testing {

// A control of a window by its object name, as the forms name them; a missing one fails the
// test that asks for it.
template <class T> T *control(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        throw std::logic_error(std::string("no control named ") + name);
    return found;
}

} // namespace noughts::testing
