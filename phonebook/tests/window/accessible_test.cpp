// What a screen reader finds: every control the user can reach named, the bars by their
// field, and the two windows as windows.
#include "dialmirfixture.h"

#include "ui/tform2.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>

#include <functional>

namespace phonebook::test {
namespace {

using AccessibleTest = DialmirTest;

// Controls a user reaches with Tab or a click, or that report state to the user.
bool needsName(QAccessibleInterface *node)
{
    switch (node->role()) {
    case QAccessible::PushButton:
    case QAccessible::RadioButton:
    case QAccessible::CheckBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::ProgressBar:
    case QAccessible::Link:
    case QAccessible::Grouping:
        return true;
    default:
        return node->state().focusable;
    }
}

// Walks the tree from a window; returns how many nodes were looked at.
int expectEveryControlNamed(QWidget *window)
{
    int nodes = 0;
    std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node,
                                                                int depth) {
        ASSERT_LT(depth, 20);
        ++nodes;
        if (needsName(node)) {
            EXPECT_FALSE(node->text(QAccessible::Name).trimmed().isEmpty())
                << "no name: " << node->object()->objectName().toStdString() << " (role "
                << node->role() << ")";
        }
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            ASSERT_NE(child, nullptr);
            walk(child, depth + 1);
        }
    };
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window);
    EXPECT_NE(root, nullptr);
    if (root)
        walk(root, 0);
    return nodes;
}

TEST_F(AccessibleTest, EveryReachableControlOfBothWindowsHasAName)
{
    start();
    form->buildPages();   // each is otherwise built when first shown
    form->Label10Click(); // the options page's list and its buttons
    EXPECT_GT(expectEveryControlNamed(form.get()), 60);
    select("RadioButton6");
    EXPECT_GE(expectEveryControlNamed(&form->form2()), 4);
}

TEST_F(AccessibleTest, TheMainWindowIsAWindowAndTheConfirmationAnAlertThatTellsItsQuestionOnce)
{
    start();
    struct Case {
        QWidget *window;
        QAccessible::Role role;
    };
    for (const Case c :
         {Case{form.get(), QAccessible::Window}, Case{&form->form2(), QAccessible::AlertMessage}}) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(c.window);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), c.role) << c.window->objectName().toStdString();
        EXPECT_FALSE(node->text(QAccessible::Name).isEmpty());
    }
    // The question is the alert's text, read from its label; given again as its description
    // it would be read twice.
    QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(&form->form2());
    QStringList texts;
    for (int i = 0; i < alert->childCount(); ++i)
        texts << alert->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(texts.contains(QStringLiteral("Вы уверены?"))) << texts.join(", ").toStdString();
    EXPECT_FALSE(alert->text(QAccessible::Description).contains(QStringLiteral("Вы уверены")));
}

TEST_F(AccessibleTest, TheSevenProgressBarsAreNamedByTheirField)
{
    start();
    const std::pair<const char *, const char *> bars[] = {
        {"ProgressBar1", "Фамилия"}, {"ProgressBar2", "Имя"},    {"ProgressBar3", "Отчество"},
        {"ProgressBar4", "Телефон"}, {"ProgressBar5", "E-mail"}, {"ProgressBar7", "ICQ"},
        {"ProgressBar6", "запись"}};
    QStringList names;
    for (const auto &[name, field] : bars) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(w<QProgressBar>(name));
        ASSERT_NE(node, nullptr);
        const QString spoken = node->text(QAccessible::Name);
        EXPECT_TRUE(spoken.contains(QString::fromUtf8(field), Qt::CaseInsensitive))
            << name << ": \"" << spoken.toStdString() << "\"";
        names << spoken;
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 7);
}

TEST_F(AccessibleTest, TheBookInUseIsNamedAsSuchAndAnEmptyLabelIsNotThere)
{
    start();
    auto *label = w<QLabel>("Label9");
    EXPECT_TRUE(label->isHidden()) << "an empty label would take a name from around it";
    form.reset();

    makeBook("home.dm", {});
    chooseBook("home.dm");
    start();
    label = w<QLabel>("Label9");
    EXPECT_FALSE(label->isHidden());
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), "Книга в работе: home.dm");
}

} // namespace
} // namespace phonebook::test
