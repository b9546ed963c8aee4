#pragma once

#include "desktop/fakedesktop.h"
#include "ui/tform1.h"

#include <QByteArray>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace plotter {

// The windows are laid out for a screen of the size the program was made for, and offscreen's
// own screen (800 x 600) is too small for the main window, which then scrolls. Each test
// program names its screen, so that it runs the same by hand as under ctest.
inline const bool kTestScreenChosen = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" PLOTTER_TEST_SCREEN);
    return true;
}();

// The main window on the offscreen screen, driven by real key and mouse events.
class FormFixture : public testing::Test {
protected:
    void open(const QString &separator)
    {
        form = std::make_unique<TForm1>(desk, separator);
        form->showAtStart();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void SetUp() override { open(QStringLiteral(".")); }

    template <class T> T *child(const char *name) const
    {
        T *widget = form->findChild<T *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QComboBox *combo() const { return child<QComboBox>("Combo1"); }
    QLineEdit *field(const char *name) const { return child<QLineEdit>(name); }
    QLabel *label(const char *name) const { return child<QLabel>(name); }
    QWidget *client() const { return child<QWidget>("client"); }

    /// Picks a list position with the arrow keys, as a user can.
    void choose(int position)
    {
        QComboBox *list = combo();
        if (list->currentIndex() == position)
            QTest::keyClick(list, position > 0 ? Qt::Key_Up : Qt::Key_Down);
        while (list->currentIndex() < position)
            QTest::keyClick(list, Qt::Key_Down);
        while (list->currentIndex() > position)
            QTest::keyClick(list, Qt::Key_Up);
    }

    /// Types a text into a field, or pastes it with Ctrl+V when it is long.
    void type(const char *name, const QString &text)
    {
        QLineEdit *edit = field(name);
        edit->clear();
        if (text.size() > 64) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            return;
        }
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), {});
    }

    void click(const char *button)
    {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    }

    /// Chooses a kind, types its coefficients and presses "Строить!".
    void build(int position, const QString &a, const QString &b, const QString &c,
               const QString &z = QString())
    {
        choose(position);
        const std::pair<const char *, QString> texts[] = {{"a", a}, {"b", b}, {"c", c}, {"z", z}};
        for (const auto &[name, text] : texts) {
            if (field(name)->isVisible())
                type(name, text);
            else
                field(name)->setText(text); // a hidden field keeps what it was given
        }
        click("Command1");
    }

    int blackPoints() const
    {
        const QImage &image = form->plotImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                count += row[x] == qRgba(0, 0, 0, 255);
        }
        return count;
    }

    desktop::FakeDesktop desk;
    std::unique_ptr<TForm1> form;
};

} // namespace plotter
