// The screen reader's view: the accessible tree of each window, walked from the window down.
#include "formfixture.h"

#include "ui/tform2.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QStringList>

#include <string>

namespace plotter {
namespace {

// The controls a user can reach by keyboard or pointer, which must say what they are.
bool isControl(const QAccessibleInterface *node)
{
    switch (node->role()) {
    case QAccessible::PushButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::MenuItem:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Link:
        return true;
    default:
        return node->state().focusable;
    }
}

QString describe(const QAccessibleInterface *node)
{
    const QObject *object = node->object();
    return QStringLiteral("%1 (role %2)")
        .arg(object ? object->objectName() + QLatin1Char(' ') +
                          QLatin1String(object->metaObject()->className())
                    : QStringLiteral("?"))
        .arg(static_cast<int>(node->role()));
}

// Every shown control below node without a name, and how many named ones were met.
void walk(QAccessibleInterface *node, QStringList &nameless, int &named, int depth = 0)
{
    ASSERT_LT(depth, 32) << "the tree does not end";
    if (node->state().invisible)
        return;
    if (isControl(node)) {
        if (node->text(QAccessible::Name).trimmed().isEmpty())
            nameless << describe(node);
        else
            ++named;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (child)
            walk(child, nameless, named, depth + 1);
    }
}

class Accessible : public FormFixture {
protected:
    // How many named controls are below a window; fails on a control without a name.
    int namedControlsUnder(QWidget *window)
    {
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window);
        EXPECT_NE(root, nullptr);
        if (!root)
            return 0;
        QStringList nameless;
        int named = 0;
        walk(root, nameless, named);
        EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QStringLiteral(", ")).toStdString();
        return named;
    }

    static QString nameOf(QWidget *widget)
    {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
        return node ? node->text(QAccessible::Name) : QString();
    }
};

TEST_F(Accessible, EveryControlOfTheMainWindowHasAName)
{
    // Every kind, so that every coefficient field is shown once: the list, its edit part,
    // the two buttons, the two menus, and the fields shown.
    const std::pair<int, int> kinds[] = {{kNoSelection, 6}, {0, 9}, {1, 8}, {5, 10}};
    for (const auto &[position, controls] : kinds) {
        if (position != kNoSelection)
            choose(position);
        EXPECT_EQ(namedControlsUnder(form.get()), controls) << "at " << position;
    }
}

TEST_F(Accessible, CoefficientFieldsAndTheListCarryTheirCaptions)
{
    choose(5);
    const std::pair<const char *, const char *> fields[] = {
        {"a", "Значение a"}, {"b", "Значение b"}, {"c", "Значение c"}, {"z", "Значение z"}};
    for (const auto &[name, caption] : fields)
        EXPECT_EQ(nameOf(field(name)).toStdString(), caption);
    // The list's name is its text on Linux, where the caption reaches it as its label.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(combo());
    ASSERT_NE(list, nullptr);
    QStringList labels;
    for (const auto &[other, relation] : list->relations(QAccessible::Label))
        labels << other->text(QAccessible::Name);
    EXPECT_TRUE(labels.contains(label("Label4")->text()))
        << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(combo()->accessibleName(), label("Label4")->text());
}

TEST_F(Accessible, WindowsReportTheRolesThatGetThemRead)
{
    // The developer box, which has nothing to take the focus, is a dialog: a screen reader
    // reads a dialog's texts as it appears, a plain window's title alone.
    form->mistlabClick();
    const std::pair<QWidget *, QAccessible::Role> windows[] = {
        {form.get(), QAccessible::Window}, {form->developerBox(), QAccessible::Dialog}};
    for (const auto &[window, role] : windows) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(window);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), role) << window->objectName().toStdString();
        EXPECT_EQ(node->text(QAccessible::Name), window->windowTitle());
    }
}

TEST_F(Accessible, DeveloperBoxReadsAsItsFiveTexts)
{
    form->mistlabClick();
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(form->developerBox());
    ASSERT_NE(box, nullptr);
    QStringList nameless;
    int named = 0;
    walk(box, nameless, named);
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QStringLiteral(", ")).toStdString();
    QStringList read;
    for (int i = 0; i < box->childCount(); ++i) {
        if (box->child(i)->role() == QAccessible::StaticText)
            read << box->child(i)->text(QAccessible::Name);
    }
    ASSERT_EQ(read.size(), 5);
    for (const QString &text : read)
        EXPECT_FALSE(text.isEmpty());
    // The maker's name, a single word, is one a dialog's reading leaves out: it is said as the
    // box's description.
    EXPECT_EQ(box->text(QAccessible::Description), read[0]);
}

} // namespace
} // namespace plotter
