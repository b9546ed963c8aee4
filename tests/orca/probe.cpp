// A small window for each shared piece the screen reader tests hear: a message box, a
// read-only memo, a link label and an announcement.
// Usage: orca_probe box <text> | startbox <text> | memo | link | announce <text>... [box]
#include "desktop/qtdesktop.h"
#include "desktop/widgets/announcer.h"
#include "desktop/widgets/linklabel.h"
#include "desktop/widgets/memo.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);
    const QString text = args.value(2);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Проба"));
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("Начать"), &window);
    layout->addWidget(button);
    desktop::QtDesktop desktop;

    if (mode == QLatin1String("box")) {
        QObject::connect(button, &QPushButton::clicked, &window, [&] {
            desktop.showMessage(&window, desktop::BoxKind::Information, QStringLiteral("Итог"),
                                text);
        });
    } else if (mode == QLatin1String("startbox")) {
        // As a program's start-up box: before any window, with no parent.
        desktop.showMessage(nullptr, desktop::BoxKind::Warning, QStringLiteral("Итог"), text);
    } else if (mode == QLatin1String("memo")) {
        auto *memo = new QTextEdit(&window);
        memo->setReadOnly(true);
        memo->setPlainText(QStringLiteral("Первая строка\nВторая строка\nТретья строка"));
        desktop::widgets::centreLines(memo);
        layout->addWidget(memo);
    } else if (mode == QLatin1String("link")) {
        auto *link = new QLabel(QStringLiteral("vandrel@example.org"), &window);
        desktop::widgets::makeLink(link, [] {
            std::puts("link pressed");
            std::fflush(stdout);
        });
        layout->addWidget(link);
    } else if (mode == QLatin1String("announce")) {
        // Every text given, announced in one step; with "box" last, a message box follows.
        QObject::connect(button, &QPushButton::clicked, &window, [&] {
            for (const QString &each : args.mid(2)) {
                if (each == QLatin1String("box"))
                    desktop.showMessage(&window, desktop::BoxKind::Information,
                                        QStringLiteral("Итог"), QStringLiteral("Ничья"));
                else
                    desktop::widgets::announce(&window, each);
            }
        });
    } else {
        std::fputs("usage: orca_probe box <text> | startbox <text> | memo | link | announce "
                   "<text>... [box]\n",
                   stderr);
        return 2;
    }
    // Focus moved here shows that what came before it has all been said.
    layout->addWidget(new QPushButton(QStringLiteral("Дальше"), &window));
    window.resize(320, 200);
    window.show();
    button->setFocus();
    return QApplication::exec();
}
