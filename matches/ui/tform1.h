#pragma once

#include <QWidget>

namespace desktop {
class Desktop;
}

namespace matches {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(desktop::Desktop &desktop, QWidget *parent = nullptr);

private:
    desktop::Desktop &m_desktop;
};

} // namespace matches
