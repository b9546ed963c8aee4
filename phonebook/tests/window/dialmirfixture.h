#pragma once

#include "desktop/fakedesktop.h"
#include "tests/support/faultyfileapi.h"
#include "model/records.h"
#include "ui/tform1.h"

#include <QByteArray>
#include <QLineEdit>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace phonebook::test {

/// The 546 bytes a book holds for one entry (zero bytes behind each text).
QByteArray recordBytes(const TBookRecord &record);
/// The 202 bytes of "Config.cfg".
QByteArray configBytes(const QString &bookPath, const QString &bookName);
/// A record from six texts, in record order.
TBookRecord entry(const QString &surname, const QString &firstName = {},
                  const QString &patronymic = {}, const QString &phone = {},
                  const QString &email = {}, const QString &icq = {});

QByteArray readFile(const QString &path);
/// Runs the event loop until condition holds, up to ms milliseconds; whether it holds.
bool waitFor(const std::function<bool()> &condition, int ms = 3000);
void writeFile(const QString &path, const QByteArray &bytes);

/// A working folder of its own with a "Data" folder, made the current directory, and the main
/// window started in it on the recording desktop.
class DialmirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString base() const { return m_dir.path(); }
    QString data(const QString &name = {}) const { return base() + "/Data/" + name; }

    /// A book file made of records, and optionally the configuration choosing it.
    void makeBook(const QString &name, const std::vector<TBookRecord> &records);
    void chooseBook(const QString &name);

    /// Starts the window (FormCreate runs), shows it, and runs the first ticks of both polls.
    TForm1 &start();

    template <typename T> T *w(const char *name) const
    {
        T *widget = form->findChild<T *>(QLatin1String(name));
        // A page is built when first needed: here, when the test first looks at it.
        if (!widget) {
            form->buildPages();
            widget = form->findChild<T *>(QLatin1String(name));
        }
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QTimer *timer(const char *name) const { return w<QTimer>(name); }
    QLineEdit *edit(const char *name) const { return w<QLineEdit>(name); }

    /// Types text into a widget as key presses, one character at a time (Cyrillic too).
    static void type(QWidget *widget, const QString &text);
    static void pressEnter(QWidget *widget);

    /// Selects a menu item and lets page switching act on it.
    void select(const char *radioButton);

    /// The warning texts shown since the last clear, each checked to come after a beep.
    QStringList warnings() const;
    QStringList boxTexts() const;

    QTemporaryDir m_dir;
    QString m_oldCurrent;
    desktop::FakeDesktop desk;
    FaultyFileApi faults;
    std::unique_ptr<TForm1> form;
};

} // namespace phonebook::test
