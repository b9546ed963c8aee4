#pragma once

#include "ui/tform1.h"
#include "ui/tform2.h"

#include "desktop/fakedesktop.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace matches::testing {

/// A main window on the recording desktop, with a fixed clock so the computer's moves repeat,
/// and the timers' steps run by the test instead of the event loop.
class Board {
public:
    static constexpr const char *kSteps[] = {"Kur", "Sta", "Win", "AI"};

    Board() : Board(m_ownRandom) {}
    explicit Board(common::RandomSource &random) : form(desktop, random, [] { return 1'000'000; })
    {
        // Dialogs are answered in place: the test's answer runs while the dialog is shown.
        form.setModalRunner([this](QDialog &dialog) {
            dialog.show();
            shownDialogs.push_back(&dialog);
            if (answer)
                answer(dialog);
            if (dialog.isVisible())
                dialog.close();
        });
    }

    template <class T> T *control(const char *name) const
    {
        T *found = form.centralWidget()->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit *edit(const char *name) const { return control<QLineEdit>(name); }
    QLabel *label(const char *name) const { return control<QLabel>(name); }
    /// The hidden picture of a digit 0 to 5, and the counter of box 1 to 5. Names from a
    /// table: GCC 12 warns (-Wrestrict, Release) about "k" + std::to_string(...).
    QLabel *digit(int value) const
    {
        static const char *const names[] = {"k0", "k1", "k2", "k3", "k4", "k5"};
        return label(names[value]);
    }
    QLabel *counter(int box) const
    {
        static const char *const names[] = {"ku1", "ku2", "ku3", "ku4", "ku5"};
        return label(names[box - 1]);
    }
    QPushButton *button(const char *name) const { return control<QPushButton>(name); }
    QAction *action(const char *name) const
    {
        return form.findChild<QAction *>(QLatin1String(name));
    }
    QTimer *timer(const char *name) const
    {
        QTimer *found = form.findChild<QTimer *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    bool armed(const char *name) const { return timer(name)->isActive(); }

    /// The one-shot steps that are armed, in the order of kSteps.
    std::vector<std::string> armedSteps() const
    {
        std::vector<std::string> out;
        for (const char *name : kSteps)
            if (armed(name))
                out.push_back(name);
        return out;
    }

    /// Runs one timer's handler as the toolkit would when it fires; it must be armed.
    void step(const char *name)
    {
        ASSERT_TRUE(armed(name)) << name << " fired without being armed";
        const std::string n = name;
        if (n == "Kur")
            form.KurTimer();
        else if (n == "Sta")
            form.StaTimer();
        else if (n == "Win")
            form.WinTimer();
        else if (n == "AI")
            form.AITimer();
    }

    /// Runs the armed steps round by round, each round in the given order, until none is
    /// left, then lets the poll run. The computer's step on an empty board stays armed; the
    /// bound ends a chain that would never stop.
    void settle(const std::vector<const char *> &order = {"Kur", "Sta", "Win", "AI"})
    {
        for (int round = 0; round < 50; ++round) {
            bool any = false;
            for (const char *name : order)
                if (armed(name)) {
                    step(name);
                    any = true;
                }
            if (!any)
                break;
        }
        form.Timer1Timer();
    }

    void setSettings(bool twoPeople, bool opponentFirst)
    {
        answer = [twoPeople, opponentFirst](QDialog &dialog) {
            dialog.findChild<QRadioButton *>(twoPeople ? "RadioButton2" : "RadioButton1")
                ->setChecked(true);
            dialog.findChild<QCheckBox *>("pipi")->setChecked(opponentFirst);
            dialog.findChild<QPushButton *>("Button1")->click();
        };
        form.N6Click();
        answer = nullptr;
    }

    /// Types a move into a player's fields and presses that player's button.
    void play(int player, const QString &box, const QString &count)
    {
        QLineEdit *boxField = edit(player == 1 ? "SX" : "SX2");
        QLineEdit *countField = edit(player == 1 ? "Ko" : "Ko2");
        boxField->setText(box);
        countField->setText(count);
        button(player == 1 ? "Hod" : "Hod2")->click();
    }

private:
    common::MersenneRandom m_ownRandom; // before the form, which plays with it

public:
    desktop::FakeDesktop desktop;
    TForm1 form;
    std::function<void(QDialog &)> answer;
    std::vector<QDialog *> shownDialogs;
};

inline std::string text(const QString &s)
{
    return s.toStdString();
}

} // namespace matches::testing
