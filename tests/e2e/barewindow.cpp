// The yardstick of the start-up measure: a Qt window of a given size showing one line of text,
// so that the font machinery every real window loads is counted on both sides.
// Usage: barewindow <width> <height>
#include <QApplication>
#include <QLabel>
#include <QString>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Пустое окно"));
    window.setWindowTitle(QStringLiteral("bare window"));
    const int width = argc > 2 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    const int height = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    window.resize(width > 0 ? width : 640, height > 0 ? height : 480);
    window.show();
    return app.exec();
}
