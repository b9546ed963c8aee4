#include "dialmirfixture.h"

#include "model/cp1251.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRadioButton>
#include <QTest>

namespace phonebook::test {
namespace {

void appendField(QByteArray &out, const std::string &utf8, int capacity)
{
    const std::optional<std::string> bytes = Utf8ToCp1251(utf8);
    EXPECT_TRUE(bytes.has_value()) << utf8;
    const std::string text = bytes.value_or(std::string()).substr(0, capacity);
    out.append(static_cast<char>(text.size()));
    out.append(text.data(), static_cast<qsizetype>(text.size()));
    out.append(QByteArray(capacity - static_cast<int>(text.size()), '\0'));
}

} // namespace

QByteArray recordBytes(const TBookRecord &record)
{
    QByteArray out;
    for (const std::string *text : {&record.Surname, &record.FirstName, &record.Patronymic,
                                    &record.Phone, &record.Email, &record.Icq})
        appendField(out, *text, kBookFieldCapacity);
    return out;
}

QByteArray configBytes(const QString &bookPath, const QString &bookName)
{
    QByteArray out;
    appendField(out, bookPath.toStdString(), kConfigTextCapacity);
    appendField(out, bookName.toStdString(), kConfigTextCapacity);
    return out;
}

TBookRecord entry(const QString &surname, const QString &firstName, const QString &patronymic,
                  const QString &phone, const QString &email, const QString &icq)
{
    return {surname.toStdString(), firstName.toStdString(), patronymic.toStdString(),
            phone.toStdString(),   email.toStdString(),     icq.toStdString()};
}

bool waitFor(const std::function<bool()> &condition, int ms)
{
    for (int waited = 0; waited < ms; waited += 5) {
        if (condition())
            return true;
        QTest::qWait(5);
    }
    return condition();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void DialmirTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(QDir(base()).mkdir(QStringLiteral("Data")));
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::darkCyan);
    ASSERT_TRUE(icon.save(data(QStringLiteral("VD.ico")), "ICO"));
    m_oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(base()));
}

void DialmirTest::TearDown()
{
    form.reset();
    QDir::setCurrent(m_oldCurrent);
}

void DialmirTest::makeBook(const QString &name, const std::vector<TBookRecord> &records)
{
    QByteArray bytes;
    for (const TBookRecord &record : records)
        bytes += recordBytes(record);
    writeFile(data(name), bytes);
}

void DialmirTest::chooseBook(const QString &name)
{
    writeFile(data(QStringLiteral("Config.cfg")), configBytes(data(name), name));
}

TForm1 &DialmirTest::start()
{
    form = std::make_unique<TForm1>(desk, faults);
    form->show();
    QApplication::setActiveWindow(form.get());
    form->Timer1Timer();
    form->Timer5Timer();
    return *form;
}

void DialmirTest::type(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void DialmirTest::pressEnter(QWidget *widget)
{
    QTest::keyClick(widget, Qt::Key_Return);
}

void DialmirTest::select(const char *radioButton)
{
    w<QRadioButton>(radioButton)->setChecked(true);
    form->Timer1Timer();
}

QStringList DialmirTest::warnings() const
{
    QStringList texts;
    qsizetype beeped = 0;
    for (const auto &box : desk.boxes) {
        if (box.kind == desktop::BoxKind::Warning)
            texts << box.text;
        if (box.kind == desktop::BoxKind::Warning || box.kind == desktop::BoxKind::Information)
            ++beeped;
    }
    // Warnings and the information box come right after the system beep; error boxes do not.
    EXPECT_EQ(desk.beepsBeforeBoxes, beeped) << "a box without its beep, or a stray beep";
    return texts;
}

QStringList DialmirTest::boxTexts() const
{
    QStringList texts;
    for (const auto &box : desk.boxes)
        texts << box.text;
    return texts;
}

} // namespace phonebook::test
