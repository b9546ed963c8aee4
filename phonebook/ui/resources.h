#pragma once

#include <QString>

// Where Dialmir finds its files and what its link labels point at.
namespace phonebook::resources {

// Read from the data folder under the working folder at start-up.
inline const QString kIconFile = QStringLiteral("VD.ico");
inline const QString kSoundFile = QStringLiteral("Start.wav");

// The contact addresses behind the help page's link labels.
inline const QString kContactEmail = QStringLiteral("dialmir@example.org");
inline const QString kWebAddress = QStringLiteral("https://dialmir.example.org/");

} // namespace phonebook::resources
