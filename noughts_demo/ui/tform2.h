#pragma once

#include <QWidget>

namespace desktop {
class Desktop;
}

namespace noughts_demo {

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(desktop::Desktop &desktop, QWidget *parent = nullptr);

private:
    desktop::Desktop &m_desktop;
};

} // namespace noughts_demo
