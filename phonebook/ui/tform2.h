#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TForm2;
}

namespace phonebook {

class TForm1;

/// The exit confirmation: a borderless window of which only the question and the two buttons
/// are seen. Where the platform composites, its background is transparent; where it does not,
/// its red background is a colour key that a shape mask cuts away.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(TForm1 &form1);
    ~TForm2() override;

    void Button1Click(); // "Выйти"
    void Button2Click(); // "Остаться"

    /// Whether the windows of this session are composited (Wayland, or X11 with a compositing
    /// manager holding the _NET_WM_CM_S<screen> selection).
    static bool platformComposites();
    /// A translucent window, or the colour key and its mask; chosen at construction by
    /// platformComposites(). Only while hidden.
    void setTranslucent(bool translucent);
    bool isTranslucent() const { return m_translucent; }

    /// Cuts away the red key and every pixel blended with it (recomputed whenever it is shown).
    void applyColourKey();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TForm2> m_ui;
    TForm1 &m_form1;
    QString m_keyedStyle;
    bool m_translucent = false;
};

} // namespace phonebook
