// The window under failing file operations: the N-th operation of a click fails, once or from
// then on, for every N until the click goes through untouched. Each failure must reach the
// user as a message, never as a success, and leave the books and "Config.cfg" as they were.
#include "dialmirfixture.h"

#include "ui/texts.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>

#include <functional>
#include <map>

namespace phonebook::test {
namespace {

using Files = std::map<QString, QByteArray>;

struct FaultMode {
    const char *name;
    bool persistent;
    int error;
};
const FaultMode kModes[] = {
    {"once, EIO", false, EIO},
    {"from then on, EIO", true, EIO},
    {"disk full", true, ENOSPC},
    {"write-protected", true, EACCES},
};

class FaultRunTest : public DialmirTest {
protected:
    // The books and the configuration, by name.
    Files snapshot() const
    {
        Files files;
        for (const QString &name : QDir(data()).entryList(QDir::Files | QDir::Hidden)) {
            if (name.endsWith(".dm") || name == "Config.cfg")
                files[name] = readFile(data(name));
        }
        return files;
    }

    void restore()
    {
        QDir(data()).removeRecursively();
        QDir(base()).mkdir("Data");
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::darkCyan);
        icon.save(data("VD.ico"), "ICO");
        makeBook("home.dm", {entry("Иванов", "Иван", "", "111"), entry("Петров", "", "", "222")});
        makeBook("work.dm", {entry("Сидоров", "", "", "333")});
        chooseBook("home.dm");
    }

    void choose(const QString &name)
    {
        auto *list = w<QListWidget>("ListBox1");
        list->setCurrentItem(list->findItems(name, Qt::MatchExactly).value(0));
    }

    struct Operation {
        const char *name;
        std::function<void()> prepare; // runs without faults
        std::function<void()> act;
        std::function<Files(const Files &)> success; // the files after a click that worked
        // Besides "unchanged", what a failing click may leave behind, the user being told:
        // states where the failure came after part of the change was in place.
        std::vector<std::function<Files(const Files &)>> partial = {};
    };

    static QString summary(const Files &files)
    {
        QStringList out;
        for (const auto &[name, bytes] : files)
            out << QStringLiteral("%1 (%2 bytes, %3)")
                       .arg(name)
                       .arg(bytes.size())
                       .arg(QString::number(qHash(bytes), 16));
        return out.join(", ");
    }
    QString callLog() const
    {
        QStringList calls;
        for (const std::string &call : faults.log())
            calls << QString::fromStdString(call);
        return calls.join(' ');
    }

    int m_tolerated = 0;
    int m_partial = 0;
    // Marks the whole new record as a state a failure may leave: a disk that fails for good
    // once the record is written also fails the sync and the undoing of it.
    const std::function<Files(const Files &)> kWholeNewState = [this](const Files &before) {
        return m_success(before);
    };
    std::function<Files(const Files &)> m_success;

    /// Runs an operation under every fault position and mode; gives the faults injected.
    int run(const Operation &op)
    {
        m_success = op.success;
        int injected = 0;
        for (const FaultMode &mode : kModes) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(::testing::Message()
                             << op.name << ", " << mode.name << ", call " << n);
                form.reset();
                restore();
                faults.reset();
                start();
                op.prepare();
                const Files before = snapshot();
                desk.clear();
                faults.reset();
                faults.failAt(n, mode.persistent, mode.error);
                op.act();
                const bool hit = faults.faultsInjected() > 0;
                const QString calls = callLog();
                faults.reset();
                const Files after = snapshot();
                const Files done = op.success(before);
                bool complained = false;
                for (const auto &box : desk.boxes)
                    complained |= box.kind != desktop::BoxKind::Information;
                SCOPED_TRACE(calls.toStdString());
                if (!hit) {
                    // No fault reached the click: it must simply have worked.
                    EXPECT_EQ(summary(after), summary(done));
                    EXPECT_FALSE(complained);
                    EXPECT_TRUE(warnings().isEmpty());
                    EXPECT_GT(n, 1) << "the click touched no file";
                    break;
                }
                ++injected;
                warnings(); // each warning comes after its beep
                if (!complained && after == done) {
                    // A fault the storage may shrug off, such as closing a file it only read:
                    // the click did all it should.
                    ++m_tolerated;
                    continue;
                }
                for (const auto &box : desk.boxes)
                    EXPECT_NE(box.text, texts::kBookCreated) << "a failure shown as success";
                EXPECT_TRUE(complained) << "a failure without a word";
                bool allowed = after == before;
                for (const auto &state : op.partial) {
                    if (after != before && after == state(before)) {
                        allowed = true;
                        ++m_partial;
                    }
                }
                EXPECT_TRUE(allowed) << "a failed click left " << summary(after).toStdString()
                                     << "; before it: " << summary(before).toStdString();
                if (::testing::Test::HasFailure() || n > 200)
                    return injected;
            }
        }
        std::printf("%s: %d clicks with a fault injected, %d of them shrugged off, %d left the "
                    "change in place while saying it failed\n",
                    op.name, injected, m_tolerated, m_partial);
        m_tolerated = 0;
        m_partial = 0;
        return injected;
    }

    void finishAnimation()
    {
        while (timer("Timer2")->isActive())
            form->Timer2Timer();
    }
};

TEST_F(FaultRunTest, AddingUnderFaults)
{
    const TBookRecord added = entry("Кузнецов", "", "", "444");
    const int injected = run({"adding",
                              [&] {
                                  edit("Edit1")->setText("Кузнецов");
                                  edit("Edit4")->setText("444");
                              },
                              [&] {
                                  form->Button1Click();
                                  finishAnimation();
                              },
                              [&](Files files) {
                                  files["home.dm"] += recordBytes(added);
                                  return files;
                              },
                              {kWholeNewState}});
    EXPECT_GT(injected, 0);
}

TEST_F(FaultRunTest, SavingOnTheEditPageUnderFaults)
{
    const TBookRecord changed = entry("Петров", "", "", "999");
    const int injected =
        run({"saving a record",
             [&] {
                 select("RadioButton3");
                 edit("Edit9")->setText("Петров");
                 form->Button7Click();
                 form->Timer3Timer();
                 ASSERT_EQ(form->lookupPosition(), 2);
                 edit("Edit13")->setText("999");
             },
             [&] { form->Button8Click(); },
             [&](Files files) {
                 files["home.dm"].replace(kBookRecordSize, kBookRecordSize, recordBytes(changed));
                 return files;
             },
             {kWholeNewState}});
    EXPECT_GT(injected, 0);
}

TEST_F(FaultRunTest, BlankingARecordUnderFaults)
{
    const int injected = run(
        {"blanking a record",
         [&] {
             select("RadioButton3");
             edit("Edit9")->setText("Иванов");
             form->Button7Click();
             form->Timer3Timer();
             for (const char *field : {"Edit10", "Edit11", "Edit12", "Edit13", "Edit14", "Edit15"})
                 edit(field)->clear();
         },
         [&] { form->Button8Click(); },
         [&](Files files) {
             files["home.dm"].replace(0, kBookRecordSize, recordBytes(entry("")));
             return files;
         },
         {kWholeNewState}});
    EXPECT_GT(injected, 0);
}

TEST_F(FaultRunTest, SavingSettingsUnderFaults)
{
    Operation op{"saving settings",
                 [&] {
                     form->Label10Click();
                     choose("work.dm");
                 },
                 [&] { form->Button4Click(); },
                 [&](Files files) {
                     files["Config.cfg"] = configBytes(data("work.dm"), "work.dm");
                     return files;
                 }};
    // Syncing the folder after the new file took the old one's place can still fail.
    op.partial = {op.success};
    const int injected = run(op);
    EXPECT_GT(injected, 0);
    // Whatever the outcome, the page names the book that the file names.
    EXPECT_EQ(w<QLabel>("Label9")->text(), "work.dm");
}

TEST_F(FaultRunTest, CreatingUnderFaults)
{
    Operation op{"creating", [&] { edit("Edit6")->setText("новая"); },
                 [&] { form->Button2Click(); },
                 [&](Files files) {
                     files["новая.dm"] = {};
                     return files;
                 }};
    // A new empty book whose closing failed, and which could then not be removed either.
    op.partial = {op.success};
    const int injected = run(op);
    EXPECT_GT(injected, 0);
}

TEST_F(FaultRunTest, DeletingUnderFaults)
{
    for (const char *book : {"work.dm", "home.dm"}) {
        const std::string name = std::string("deleting ") + book;
        Operation op{name.c_str(),
                     [&] {
                         form->Label10Click();
                         choose(book);
                     },
                     [&] { form->Button3Click(); },
                     [&](Files files) {
                         files.erase(book);
                         if (QString(book) == "home.dm")
                             files.erase("Config.cfg");
                         return files;
                     }};
        // The book gone but the configuration naming it still there, which the user is told.
        op.partial = {[&](Files files) {
            files.erase(book);
            return files;
        }};
        const int injected = run(op);
        EXPECT_GT(injected, 0);
    }
}

} // namespace
} // namespace phonebook::test
