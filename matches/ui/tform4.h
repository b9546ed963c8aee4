#pragma once

#include <QDialog>

#include <memory>

namespace desktop {
class Desktop;
}

namespace Ui {
class TForm4;
}

namespace matches {

/// The about box, with links to the maker's mail and web site.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(desktop::Desktop &desktop, QWidget *parent = nullptr);
    ~TForm4() override;

    void Button1Click(); // button "Ок"
    void Label1Click();  // the e-mail link label
    void Label2Click();  // the web address link label

private:
    std::unique_ptr<Ui::TForm4> m_ui;
    desktop::Desktop &m_desktop;
};

} // namespace matches
