// The yardstick of tarvichi's memory figure: a Qt main window of the board's size showing one
// line of text, so that the font machinery every real window loads is counted on both sides.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.setCentralWidget(new QLabel(QStringLiteral("Пустое окно")));
    window.resize(689, 449);
    window.show();
    return app.exec();
}
