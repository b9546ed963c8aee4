// What a screen reader finds in the two windows, walked through Qt's accessibility tree.
#include "gamefixture.h"

#include "ui/texts.h"

#include <QAccessible>
#include <QTextEdit>
#include <QTest>

#include <functional>

namespace noughts_demo::testing {
namespace {

struct Found {
    QString name;
    QAccessible::Role role;
    QObject *object;
};

// Every interface below the window's, depth first.
std::vector<Found> walk(QAccessibleInterface *root, QStringList &unnamed)
{
    std::vector<Found> found;
    std::function<void(QAccessibleInterface *, const QString &)> visit =
        [&](QAccessibleInterface *node, const QString &path) {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface *child = node->child(i);
                if (!child)
                    continue;
                const QString name = child->text(QAccessible::Name);
                const QAccessible::State state = child->state();
                const QString where =
                    path + QLatin1Char('/') +
                    (child->object() ? child->object()->objectName() : QString::number(i));
                if (state.focusable && !state.invisible && name.trimmed().isEmpty())
                    unnamed << where;
                found.push_back({name, child->role(), child->object()});
                visit(child, where);
            }
        };
    visit(root, root->object()->objectName());
    return found;
}

using AccessibilityTest = GameFixture;

TEST_F(AccessibilityTest, EveryReachableControlHasANameAndTheWindowsAreWindows)
{
    struct Window {
        QWidget *widget;
        QString title;
        int focusable; // controls Tab or a click can reach
        QAccessible::Role role;
    };
    splash->show();
    game->show();
    // The splash is an alert, so that its text is read as it shows.
    for (const Window &w :
         {Window{splash.get(), QStringLiteral("Приветствие"), 1, QAccessible::AlertMessage},
          Window{game.get(), QStringLiteral("Гридаль v0.69 demo"), 14, QAccessible::Window}}) {
        SCOPED_TRACE(w.title.toStdString());
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(w.widget);
        ASSERT_NE(root, nullptr) << "no interface without a bridge";
        EXPECT_EQ(root->role(), w.role);
        EXPECT_EQ(root->text(QAccessible::Name), w.title);
        QStringList unnamed;
        const std::vector<Found> found = walk(root, unnamed);
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral(", ")).toStdString();
        int focusable = 0;
        for (const Found &f : found) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(f.object);
            focusable += iface && iface->state().focusable && !iface->state().invisible;
        }
        EXPECT_EQ(focusable, w.focusable) << "the walk reached every control";
    }
    const QString memo =
        splash->findChild<QTextEdit *>(QStringLiteral("Memo1"))->toPlainText().trimmed();
    EXPECT_FALSE(memo.isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(splash.get())->text(QAccessible::Description),
              memo);
}

TEST_F(AccessibilityTest, CellsAreNamedByRowColumnAndContent)
{
    game->show();
    auto namesInTree = [this] {
        QStringList unnamed;
        QStringList names;
        for (const Found &f : walk(QAccessible::queryAccessibleInterface(game.get()), unnamed)) {
            if (f.role == QAccessible::Button && f.name.startsWith(QStringLiteral("ряд")))
                names << f.name;
        }
        // The tree lists the buttons as the form made them; rows and columns sort them.
        names.sort();
        return names.join(QLatin1Char('\n')).toStdString();
    };
    auto expected = [](const std::array<const char *, kCellCount> &contents) {
        QStringList names;
        for (int cell = 0; cell < kCellCount; ++cell)
            names << QStringLiteral("ряд %1, столбец %2: %3")
                         .arg(cell / 3 + 1)
                         .arg(cell % 3 + 1)
                         .arg(QString::fromUtf8(contents[cell]));
        return names.join(QLatin1Char('\n')).toStdString();
    };
    EXPECT_EQ(namesInTree(), expected({"пусто", "пусто", "пусто", "пусто", "пусто", "пусто",
                                       "пусто", "пусто", "пусто"}));

    // The human's fork: the centre, the computer's random nought on 1, a corner it blocks,
    // then two threats at once; the anti-diagonal wins and the two cells left are closed.
    draws = {1};
    game->SpeedButton5Click();
    game->Timer2Timer();
    EXPECT_EQ(namesInTree(), expected({"пусто", "нолик", "пусто", "пусто", "крестик", "пусто",
                                       "пусто", "пусто", "пусто"}));
    for (void (TForm1::*click)() : {&TForm1::SpeedButton1Click, &TForm1::SpeedButton7Click}) {
        (game.get()->*click)();
        game->Timer3Timer();
        game->Timer2Timer();
    }
    game->SpeedButton2Click();
    game->Timer3Timer();
    ASSERT_EQ(game->game().ResultText, GameResult::HumanWon);
    EXPECT_EQ(namesInTree(), expected({"крестик", "нолик", "крестик", "нолик", "крестик", "закрыто",
                                       "крестик", "закрыто", "нолик"}));
    game->Button1Click();
    EXPECT_EQ(namesInTree(), expected({"пусто", "пусто", "пусто", "пусто", "пусто", "пусто",
                                       "пусто", "пусто", "пусто"}));
}

} // namespace
} // namespace noughts_demo::testing
