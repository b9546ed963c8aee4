// dialmir-book as a user runs it: exit statuses, one Russian line a report or failure, and
// nothing written when the input is bad.

#include "bookfolder.h"

#include "tool/cli.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

namespace phonebook {
namespace {

using tool::kDone;
using tool::kFailed;
using tool::kReported;

struct Ran {
    int status;
    std::string out;
    std::string err;

    std::vector<std::string> errLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

class ToolTest : public testing::BookFolder {
protected:
    Ran run(std::vector<std::string> args, const std::string &input = {})
    {
        for (auto &arg : args) {
            if (arg.starts_with("@"))
                arg = at(arg.substr(1));
        }
        std::istringstream in(input);
        std::ostringstream out, err;
        const int status = tool::Run(args, in, out, err, "9.8.7");
        return {status, out.str(), err.str()};
    }

    const std::string kBookBytes = bookBytes({{"Иванов", "Иван", "", "111", "", ""}});
};

TEST_F(ToolTest, HelpAndVersion)
{
    const auto help = run({"--help"});
    EXPECT_EQ(help.status, kDone);
    EXPECT_NE(help.out.find("dialmir-book import ФАЙЛ --into КНИГА.dm"), std::string::npos);
    EXPECT_EQ(run({"export", "-h"}).status, kDone);
    const auto version = run({"--version"});
    EXPECT_EQ(version.status, kDone);
    EXPECT_EQ(version.out, "dialmir-book 9.8.7\n");
}

struct UsageCase {
    std::vector<std::string> args;
    std::string message;
};

TEST_F(ToolTest, AWrongCommandLineIsOneLineAndStatus2)
{
    const std::vector<UsageCase> cases = {
        {{}, "не указана команда"},
        {{"frob"}, "неизвестная команда «frob»"},
        {{"check"}, "не указана книга"},
        {{"check", "a.dm", "b.dm"}, "лишний аргумент «b.dm»"},
        {{"check", "a.dm", "--shorten"}, "параметр «--shorten» не относится к команде check"},
        {{"export", "a.dm"}, "не указан формат"},
        {{"export", "a.dm", "--format", "xml"}, "неизвестный формат «xml»"},
        {{"export", "a.dm", "--format"}, "после --format нужно значение"},
        {{"import", "a.vcf"}, "не указана книга: --into"},
        {{"import", "a.vcf", "--into=b.dm", "--shorten=yes"}, "неизвестный параметр"},
        {{"import", "a.vcf", "--into", "b.dm", "-x"}, "неизвестный параметр «-x»"},
        {{"export", "a.dm", "--format", "csv", "--format=vcard"},
         "параметр --format указан дважды"},
        {{"export", "a.dm", "--format", "csv", "-o", "x", "--output", "y"},
         "параметр --output указан дважды"},
        {{"import", "a.vcf", "--into", "b.dm", "--into", "c.dm"}, "параметр --into указан дважды"},
        {{"import", "a.vcf", "--into", "b.dm", "--shorten", "--shorten"},
         "параметр --shorten указан дважды"},
    };
    for (const auto &c : cases) {
        const auto ran = run(c.args);
        EXPECT_EQ(ran.status, kFailed) << c.message;
        ASSERT_EQ(ran.errLines().size(), 1u) << ran.err;
        EXPECT_TRUE(ran.err.starts_with("dialmir-book: " + c.message)) << ran.err;
        EXPECT_EQ(ran.out, "");
    }
}

TEST_F(ToolTest, BadInputIsReportedAndNothingIsWritten)
{
    struct Case {
        const char *file;
        std::string bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"cut.vcf", "BEGIN:VCARD\nN:А;;;;\nEND:VCARD\nBEGIN:VCARD\nN:Б;;;;\nTEL:1",
         "cut.vcf», строка 4: vCard, начатая здесь, обрывается: нет END:VCARD"},
        {"columns.csv", "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ\nА,,,,,\nБ,,,1\n",
         "columns.csv», строка 3: в строке CSV 4 столбц"},
        {"binary.vcf", std::string("\0\x01\x02\xff\xfe BEGIN", 11),
         "binary.vcf», строка 1: строка вне BEGIN:VCARD"},
        {"binary.csv", std::string("\xff\xd8\xff\xe0\0\x10JFIF", 10),
         "binary.csv», строка 1: не текст UTF-8"},
        {"empty.vcf", "", "empty.vcf»: в файле нет ни одной vCard"},
    };
    writeFile("b.dm", kBookBytes);
    for (const auto &c : cases) {
        writeFile(c.file, c.bytes);
        const auto ran = run({"import", "@" + std::string(c.file), "--into", "@b.dm"});
        EXPECT_EQ(ran.status, kFailed) << c.file;
        ASSERT_EQ(ran.errLines().size(), 1u) << ran.err;
        EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
        EXPECT_NE(ran.err.find("ничего не записано"), std::string::npos) << ran.err;
        EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), kBookBytes)) << c.file;
    }
}

const std::string kLongSurname = std::string(95, 'L');

TEST_F(ToolTest, AValueTheBookCannotHoldSkipsTheContactAndNamesIt)
{
    writeFile("b.dm", kBookBytes);
    writeFile("in.vcf", "BEGIN:VCARD\nN:Ли;Сяо 小龙;;;\nTEL:1\nEND:VCARD\n"
                        "BEGIN:VCARD\nN:" +
                            kLongSurname +
                            ";;;;\nTEL:2\nEND:VCARD\n"
                            "BEGIN:VCARD\nN:Годный;;;;\nTEL:3\nTEL:4\nEND:VCARD\n");
    const auto ran = run({"import", "@in.vcf", "--into", "@b.dm"});
    EXPECT_EQ(ran.status, kReported);
    const auto lines = ran.errLines();
    ASSERT_EQ(lines.size(), 4u) << ran.err;
    EXPECT_EQ(lines[0], "dialmir-book: контакт «Ли Сяо 小龙» (строка 1): поле «Имя»: символы «小» "
                        "(U+5C0F), «龙» (U+9F99) не помещаются в Windows-1251 — контакт не "
                        "импортирован (--shorten — обрезать)");
    EXPECT_EQ(lines[1], "dialmir-book: контакт «" + kLongSurname +
                            "» (строка 5): поле «Фамилия»: 95 символов, а поле вмещает 90 — "
                            "контакт не импортирован (--shorten — обрезать)");
    EXPECT_EQ(lines[2], "dialmir-book: контакт «Годный» (строка 9): ещё телефон (TEL) «4» не "
                        "перенесён: в книге место только для первого");
    EXPECT_EQ(lines[3], "dialmir-book: контактов не импортировано: 2");
    EXPECT_NE(ran.out.find("добавлено записей: 1"), std::string::npos);
    EXPECT_EQ(recordsOf("b.dm"), (std::vector<TBookRecord>{{"Иванов", "Иван", "", "111", "", ""},
                                                           {"Годный", "", "", "3", "", ""}}));
}

// An old Android export: comments, an address going on without a blank, an organisation that
// is not text; all four contacts go in and every line left out is named.
TEST_F(ToolTest, AFileOfAPhoneWithLinesItCannotTakeIsImportedAndEachLineNamed)
{
    std::ifstream in(std::string(PHONEBOOK_FIXTURES) + "/android21-adr-comments.vcf",
                     std::ios::binary);
    writeFile("in.vcf", {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    writeFile("b.dm", "");
    const auto ran = run({"import", "@in.vcf", "--into", "@b.dm"});
    EXPECT_EQ(ran.status, kReported);
    const std::string igor = "dialmir-book: контакт «Козлов Игорь» (строка 3): ";
    const std::string olga = "dialmir-book: контакт «Белова Ольга» (строка 11): ";
    const std::vector<std::string> expected = {
        igor + "строка 1 пропущена: комментарий («#» в начале строки)",
        igor + "строка 2 пропущена: комментарий («#» в начале строки)",
        igor + "строка 9 пропущена: продолжение ADR без пробела в начале, как требует vCard; в "
               "книге для ADR нет поля",
        igor + "в книге нет полей для ADR; не перенесено",
        olga + "строка 14 пропущена: ORG: не текст UTF-8 (и кодировка не указана в CHARSET=); в "
               "книге для ORG нет поля",
        olga + "строка 17 пропущена: комментарий («#» в начале строки)",
        "dialmir-book: контакт «Служба такси» (строка 18): строка 22 пропущена: комментарий («#» "
        "в начале строки)",
        "dialmir-book: контакт «Ким Виктор» (строка 25): в книге нет полей для NOTE; не перенесено",
    };
    EXPECT_EQ(ran.errLines(), expected);
    EXPECT_EQ(recordsOf("b.dm"),
              (std::vector<TBookRecord>{{"Козлов", "Игорь", "", "+79031234567", "", ""},
                                        {"Белова", "Ольга", "", "", "olga@example.ru", ""},
                                        {"Служба такси", "", "", "8-800-000-00-00", "", ""},
                                        {"Ким", "Виктор", "", "", "", ""}}));
}

TEST_F(ToolTest, WhatTheReaderMeetsIsSaidAsItIs)
{
    struct Case {
        const char *name;
        std::string file;
        int status;
        std::string line; // the first line said
        std::vector<TBookRecord> records;
    };
    using namespace std::string_literals;
    const std::string huge(10'000'000, 'L');
    const std::vector<Case> cases = {
        {"charset given",
         "BEGIN:VCARD\nN;CHARSET=UTF-8:\xC8\xE2;;;;\nEND:VCARD\n",
         kFailed,
         "dialmir-book: «@», строка 2: байты не в кодировке UTF-8, указанной для них; ничего не "
         "записано",
         {}},
        {"control characters",
         "BEGIN:VCARD\nN:Ан\\,\0на;Ма\x01ша;;;\nTEL:1\nEND:VCARD\n"s,
         kReported,
         "dialmir-book: контакт «Ан, на Ма ша» (строка 1): поле «Фамилия»: управляющие символы "
         "U+0000 убраны",
         {{"Ан,на", "Маша", "", "1", "", ""}}},
        {"malformed quoted-printable",
         "BEGIN:VCARD\nN:Ан;;;;\nTEL;QUOTED-PRINTABLE:1=ZZ\nEND:VCARD\n",
         kReported,
         "dialmir-book: контакт «Ан» (строка 1): строка 3, TEL: в QUOTED-PRINTABLE «=» без двух "
         "шестнадцатеричных цифр; значение «1=ZZ» взято как есть",
         {{"Ан", "", "", "1=ZZ", "", ""}}},
        {"a name of ten megabytes",
         "BEGIN:VCARD\nN:" + huge + ";;;;\nEND:VCARD\n",
         kReported,
         "dialmir-book: контакт «" + huge.substr(0, 300) +
             "…» (строка 1): поле «Фамилия»: 10000000 символов, а поле вмещает 90 — контакт не "
             "импортирован (--shorten — обрезать)",
         {}},
    };
    for (const Case &c : cases) {
        writeFile("b.dm", "");
        writeFile("in.vcf", c.file);
        const auto ran = run({"import", "@in.vcf", "--into", "@b.dm"});
        EXPECT_EQ(ran.status, c.status) << c.name;
        ASSERT_FALSE(ran.errLines().empty()) << c.name;
        std::string first = ran.errLines()[0];
        const std::string input = at("in.vcf");
        if (const auto where = first.find(input); where != std::string::npos)
            first.replace(where, input.size(), "@");
        EXPECT_EQ(first, c.line) << c.name;
        EXPECT_EQ(recordsOf("b.dm"), c.records) << c.name;
    }
}

TEST_F(ToolTest, ShortenCutsTo90AndDropsWhatWindows1251CannotHoldReportingEach)
{
    writeFile("b.dm", "");
    writeFile("in.vcf", "BEGIN:VCARD\nN:Ли;Сяо 小龙;;;\nTEL:1\nEND:VCARD\n"
                        "BEGIN:VCARD\nN:" +
                            kLongSurname + ";;;;\nTEL:2\nEND:VCARD\n");
    const auto ran = run({"import", "@in.vcf", "--into", "@b.dm", "--shorten"});
    EXPECT_EQ(ran.status, kReported);
    const auto lines = ran.errLines();
    ASSERT_EQ(lines.size(), 2u) << ran.err;
    EXPECT_TRUE(lines[0].ends_with("не помещаются в Windows-1251 — символы убраны")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("95 символов, а поле вмещает 90 — обрезано до 90")) << lines[1];
    EXPECT_EQ(recordsOf("b.dm"),
              (std::vector<TBookRecord>{{"Ли", "Сяо ", "", "1", "", ""},
                                        {kLongSurname.substr(0, 90), "", "", "2", "", ""}}));
}

TEST_F(ToolTest, DryRunReportsAndWritesNothing)
{
    writeFile("b.dm", kBookBytes);
    writeFile("in.csv", "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ\nА,,,1,,\nБ,,,2,,\n");
    const auto ran = run({"import", "@in.csv", "--into", "@b.dm", "--dry-run"});
    EXPECT_EQ(ran.status, kDone);
    EXPECT_NE(ran.out.find("было бы добавлено записей: 2"), std::string::npos) << ran.out;
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), kBookBytes));
    EXPECT_FALSE(exists("b.dm.undo"));
}

TEST_F(ToolTest, AMissingBookIsCreatedOnlyWithCreate)
{
    writeFile("in.vcf", "BEGIN:VCARD\nN:А;;;;\nEND:VCARD\n");
    const auto refused = run({"import", "@in.vcf", "--into", "@new.dm"});
    EXPECT_EQ(refused.status, kFailed);
    EXPECT_NE(refused.err.find("не найдена; чтобы создать её, добавьте --create"),
              std::string::npos);
    EXPECT_FALSE(exists("new.dm"));
    EXPECT_EQ(run({"import", "@in.vcf", "--into", "@new.dm", "--dry-run", "--create"}).status,
              kDone);
    EXPECT_FALSE(exists("new.dm"));
    EXPECT_EQ(run({"import", "@in.vcf", "--into", "@new.dm", "--create"}).status, kDone);
    EXPECT_EQ(recordsOf("new.dm"), (std::vector<TBookRecord>{{"А", "", "", "", "", ""}}));
}

TEST_F(ToolTest, AFolderInPlaceOfTheBookIsRefused)
{
    writeFile("in.vcf", "BEGIN:VCARD\nN:А;;;;\nEND:VCARD\n");
    std::filesystem::create_directory(at("folder.dm"));
    const auto ran = run({"import", "@in.vcf", "--into", "@folder.dm", "--create"});
    EXPECT_EQ(ran.status, kFailed);
    EXPECT_NE(ran.err.find("нельзя открыть для чтения и записи: это папка, а не файл"),
              std::string::npos)
        << ran.err;
}

TEST_F(ToolTest, ABookThatCannotBeWrittenIsLeftAsItWas)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes a read-only file all the same";
    writeFile("b.dm", kBookBytes);
    chmod(at("b.dm").c_str(), 0444);
    writeFile("in.vcf", "BEGIN:VCARD\nN:А;;;;\nEND:VCARD\n");
    const auto ran = run({"import", "@in.vcf", "--into", "@b.dm"});
    EXPECT_EQ(ran.status, kFailed);
    EXPECT_NE(ran.err.find("нельзя открыть для чтения и записи: нет прав"), std::string::npos)
        << ran.err;
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), kBookBytes));
}

TEST_F(ToolTest, ABookAnotherProgramKeepsWritingIsLeftAlone)
{
    writeFile("b.dm", kBookBytes);
    // Another copy's write holds the book locked for longer than a write waits.
    const int holder = open(at("b.dm").c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    writeFile("in.vcf", "BEGIN:VCARD\nN:А;;;;\nEND:VCARD\n");
    const auto ran = run({"import", "@in.vcf", "--into", "@b.dm"});
    close(holder);
    EXPECT_EQ(ran.status, kFailed);
    EXPECT_NE(ran.err.find("сейчас пишет другая программа"), std::string::npos) << ran.err;
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), kBookBytes));
}

TEST_F(ToolTest, AFileOfNoKnownFormatAsksForFormat)
{
    writeFile("b.dm", kBookBytes);
    writeFile("notes.txt", "just some notes\n");
    const auto ran = run({"import", "@notes.txt", "--into", "@b.dm"});
    EXPECT_EQ(ran.status, kFailed);
    EXPECT_NE(ran.err.find("vCard или CSV в файле"), std::string::npos) << ran.err;
    const auto forced = run({"import", "@notes.txt", "--into", "@b.dm", "--format", "csv"});
    EXPECT_EQ(forced.status, kFailed);
    EXPECT_NE(forced.err.find("первая строка CSV должна быть заголовком"), std::string::npos);
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), kBookBytes));
}

TEST_F(ToolTest, ImportFromStandardInputGuessesTheFormatFromTheText)
{
    writeFile("b.dm", "");
    const auto ran =
        run({"import", "-", "--into", "@b.dm"}, "begin:vcard\nfn:Из ввода\nend:vcard\n");
    EXPECT_EQ(ran.status, kDone) << ran.err;
    EXPECT_EQ(recordsOf("b.dm"), (std::vector<TBookRecord>{{"Из ввода", "", "", "", "", ""}}));
}

TEST_F(ToolTest, ExportWritesTheFileOrLeavesNothingBehind)
{
    writeFile("b.dm", kBookBytes + bookBytes({{}}));
    const auto ran = run({"export", "@b.dm", "--format=csv", "-o", "@out.csv"});
    EXPECT_EQ(ran.status, kDone);
    EXPECT_EQ(readFile("out.csv"),
              "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ\r\nИванов,Иван,,111,,\r\n");
    EXPECT_EQ(ran.errLines(),
              (std::vector<std::string>{
                  "dialmir-book: пустых записей (все шесть полей пусты) не выписано: 1",
                  "dialmir-book: выписано записей: 1"}));

    const auto missing = run({"export", "@none.dm", "--format", "vcard", "-o", "@out.vcf"});
    EXPECT_EQ(missing.status, kFailed);
    EXPECT_NE(missing.err.find("не найдена"), std::string::npos);
    EXPECT_FALSE(exists("out.vcf"));
    EXPECT_FALSE(exists("out.vcf.part"));

    const auto itself = run({"export", "@b.dm", "--format", "csv", "-o", "@b.dm"});
    EXPECT_EQ(itself.status, kFailed);
    EXPECT_NE(itself.err.find("это сама книга"), std::string::npos);
    EXPECT_TRUE(testing::sameBytes(readFile("b.dm"), kBookBytes + bookBytes({{}})));
}

TEST_F(ToolTest, ExportToStandardOutputNamesEveryCharacterItLeavesOut)
{
    writeFile("b.dm", bookBytes({{"Тест", "a\x01", "", "", "", ""}}));
    const auto ran = run({"export", "@b.dm", "--format", "vcard"});
    EXPECT_EQ(ran.status, kReported);
    EXPECT_NE(ran.out.find("N:Тест;a;;;\r\n"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.errLines()[0], "dialmir-book: запись 1 (с байта 0), поле «Имя»: vCard не "
                                 "передаёт управляющие символы U+0001; они опущены");
}

TEST_F(ToolTest, CheckSaysWhetherTheBookIsSound)
{
    writeFile("good.dm", kBookBytes);
    const auto good = run({"check", "@good.dm"});
    EXPECT_EQ(good.status, kDone);
    EXPECT_TRUE(good.out.ends_with("записей 1 (из них пустых 0), 546 байт\nкнига исправна\n"))
        << good.out;

    std::string bytes = kBookBytes + "tail";
    bytes[546 - 91] = static_cast<char>(200);
    writeFile("bad.dm", bytes);
    const auto bad = run({"check", "@bad.dm"});
    EXPECT_EQ(bad.status, kReported);
    EXPECT_NE(bad.out.find("\nзапись 1 (с байта 0), поле «ICQ»: байт длины 200 больше 90; "
                           "читается как 90\n"
                           "в конце файла с байта 546 лишние 4 байт — меньше записи (546 байт), "
                           "это не запись\n"
                           "найдено неполадок: 2\n"),
              std::string::npos)
        << bad.out;
    EXPECT_TRUE(testing::sameBytes(readFile("bad.dm"), bytes));

    EXPECT_EQ(run({"check", "@none.dm"}).status, kFailed);
}

// Only a book is ever written by import: not another file named by --into, nor the input.
TEST_F(ToolTest, ImportWritesIntoNothingButABook)
{
    const std::string card = "BEGIN:VCARD\nN:А;;;;\nEND:VCARD\n";
    struct Case {
        const char *name;
        std::function<void()> setUp;
        std::vector<std::string> args;
        const char *message;
        const char *untouched; // a file that must keep its bytes
    } const cases[] = {
        {"into another address book",
         [&] { writeFile("friends.vcf", card); },
         {"import", "@in.vcf", "--into", "@friends.vcf"},
         "не книга Dialmir",
         "friends.vcf"},
        {"into a name without the extension, with --create",
         [] {},
         {"import", "@in.vcf", "--into", "@notes", "--create"},
         "не книга Dialmir",
         nullptr},
        {"the input itself",
         [] {},
         {"import", "@in.vcf", "--into", "@in.vcf"},
         "не книга Dialmir",
         "in.vcf"},
        {"a book whose other name is the input",
         [&] { std::filesystem::create_hard_link(at("in.vcf"), at("same.dm")); },
         {"import", "@in.vcf", "--into", "@same.dm"},
         "это сама книга",
         "in.vcf"},
        {"a book reached through a link to the input",
         [&] { std::filesystem::create_symlink("in.vcf", at("link.dm")); },
         {"import", "@in.vcf", "--into", "@link.dm"},
         "это сама книга",
         "in.vcf"},
        {"a book with a second name in another folder",
         [&] {
             writeFile("b.dm", kBookBytes);
             std::filesystem::create_directory(base() + "/other");
             std::filesystem::create_hard_link(at("b.dm"), base() + "/other/b.dm");
         },
         {"import", "@in.vcf", "--into", "@b.dm"},
         "есть другие имена (жёсткие ссылки)",
         "b.dm"},
        {"a book whose existence cannot be told",
         [] {},
         {"import", "@in.vcf", "--into", "@" + std::string(300, 'a') + ".dm"},
         "не удалось узнать, есть ли книга",
         nullptr},
    };
    for (const Case &c : cases) {
        std::filesystem::remove_all(data());
        std::filesystem::remove_all(base() + "/other");
        std::filesystem::create_directory(data());
        writeFile("in.vcf", card);
        c.setUp();
        const std::string before = c.untouched ? readFile(c.untouched) : "";
        const auto ran = run(c.args);
        EXPECT_EQ(ran.status, kFailed) << c.name;
        EXPECT_NE(ran.err.find(c.message), std::string::npos) << c.name << ": " << ran.err;
        EXPECT_EQ(ran.err.find("--create"), std::string::npos) << c.name << ": " << ran.err;
        if (c.untouched) {
            EXPECT_EQ(readFile(c.untouched), before) << c.name;
        }
    }
    std::filesystem::remove_all(base() + "/other");
    // The extension in any letter case, as the book list takes it.
    EXPECT_EQ(run({"import", "@in.vcf", "--into", "@UP.DM", "--create"}).status, kDone);
}

// -o writes a pipe or a device as it is, replaces a link's target and keeps a file's mode,
// and refuses anything else.
TEST_F(ToolTest, ExportWritesToWhatTheOutputIsWithoutReplacingIt)
{
    writeFile("b.dm", kBookBytes);
    const std::string csv = "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ\r\nИванов,Иван,,111,,\r\n";
    const auto typeOf = [](const std::string &path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
    };
    {
        ASSERT_EQ(::mkfifo(at("out.fifo").c_str(), 0600), 0);
        std::string read;
        std::thread reader([&] {
            std::ifstream in(at("out.fifo"), std::ios::binary);
            read.assign(std::istreambuf_iterator<char>(in), {});
        });
        const auto ran = run({"export", "@b.dm", "--format", "csv", "-o", "@out.fifo"});
        reader.join();
        EXPECT_EQ(ran.status, kDone) << ran.err;
        EXPECT_EQ(read, csv);
        EXPECT_TRUE(S_ISFIFO(typeOf(at("out.fifo"))));
        EXPECT_FALSE(exists("out.fifo.part"));
    }
    // A null device of our own (only root may make one).
    if (::mknod(at("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        const auto ran = run({"export", "@b.dm", "--format", "csv", "-o", "@null"});
        EXPECT_EQ(ran.status, kDone) << ran.err;
        EXPECT_TRUE(S_ISCHR(typeOf(at("null"))));
    }
    {
        writeFile("real.csv", "old");
        std::filesystem::create_symlink("real.csv", at("link.csv"));
        const auto ran = run({"export", "@b.dm", "--format", "csv", "-o", "@link.csv"});
        EXPECT_EQ(ran.status, kDone) << ran.err;
        EXPECT_TRUE(S_ISLNK(typeOf(at("link.csv"))));
        EXPECT_EQ(readFile("real.csv"), csv);
    }
    {
        writeFile("private.csv", "old");
        ASSERT_EQ(::chmod(at("private.csv").c_str(), 0600), 0);
        const auto ran = run({"export", "@b.dm", "--format", "csv", "-o", "@private.csv"});
        EXPECT_EQ(ran.status, kDone) << ran.err;
        EXPECT_EQ(typeOf(at("private.csv")) & 07777, 0600u);
        EXPECT_EQ(readFile("private.csv"), csv);
    }
    {
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = at("out.sock");
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        const auto ran = run({"export", "@b.dm", "--format", "csv", "-o", "@out.sock"});
        ::close(sock);
        EXPECT_EQ(ran.status, kFailed);
        EXPECT_NE(ran.err.find("не обычный файл, не канал и не устройство"), std::string::npos)
            << ran.err;
        EXPECT_TRUE(S_ISSOCK(typeOf(path)));
        EXPECT_FALSE(exists("out.sock.part"));
    }
}

// export and check read a state the book had: they wait for a write as a write would, then
// say another program is writing it; check of a FIFO says it cannot be read.
TEST_F(ToolTest, ExportAndCheckWaitForAWriteAndSayWhoHoldsTheBook)
{
    writeFile("b.dm", kBookBytes);
    const int holder = open(at("b.dm").c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"export", "@b.dm", "--format", "csv"},
          std::vector<std::string>{"check", "@b.dm"}}) {
        const auto ran = run(args);
        EXPECT_EQ(ran.status, kFailed) << args[0];
        EXPECT_NE(ran.err.find("сейчас пишет другая программа"), std::string::npos) << ran.err;
        EXPECT_EQ(ran.out.find("Иванов"), std::string::npos) << args[0];
    }
    // Released within the wait: the export goes on and reads the book.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        close(holder);
    });
    const auto ran = run({"export", "@b.dm", "--format", "csv"});
    release.join();
    EXPECT_EQ(ran.status, kDone) << ran.err;
    EXPECT_NE(ran.out.find("Иванов"), std::string::npos);

    ASSERT_EQ(::mkfifo(at("pipe.dm").c_str(), 0600), 0);
    const auto pipe = run({"check", "@pipe.dm"});
    EXPECT_EQ(pipe.status, kFailed);
    EXPECT_NE(pipe.err.find("нельзя открыть для чтения: это не обычный файл"), std::string::npos)
        << pipe.err;
    EXPECT_EQ(pipe.err.find("и записи"), std::string::npos) << pipe.err;
}

// An import holds the input and a window of records, not every record: 600,000 rows (327 MB
// of records) go through with 200 MB of address space beyond what the process has already.
TEST_F(ToolTest, AnImportOfManyRowsFitsInABoundedMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory takes any address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer's shadow memory takes any address-space limit";
#endif
#endif
    std::string csv = "Фамилия,Имя,Отчество,Телефон,E-mail,ICQ\n";
    for (int i = 0; i < 600000; ++i)
        csv += "a,,,,,\n";
    writeFile("many.csv", csv);
    writeFile("b.dm", "");
    for (const bool dryRun : {true, false}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (rlim_t{200} << 20);
            const rlimit address{limit, limit};
            if (setrlimit(RLIMIT_AS, &address) != 0)
                _exit(100);
            std::vector<std::string> args = {"import", at("many.csv"), "--into", at("b.dm")};
            if (dryRun)
                args.push_back("--dry-run");
            std::istringstream in;
            std::ostringstream out, err;
            const int status = tool::Run(args, in, out, err, "9.8.7");
            _exit(status == kDone && out.str().find("600000") != std::string::npos ? 0 : 101);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (dryRun ? "dry run: " : "import: ") << status;
    }
    EXPECT_EQ(std::filesystem::file_size(at("b.dm")), 600000u * 546u);
    EXPECT_FALSE(exists("b.dm.undo"));
}

// An import that cannot have an undo file still writes, and says that a crash could not be
// put back; the user's own file of that name stays.
TEST_F(ToolTest, AnImportWithoutAnUndoFileSaysSo)
{
    writeFile("b.dm", kBookBytes);
    writeFile("b.dm.undo", "my own notes");
    writeFile("in.vcf", "BEGIN:VCARD\nN:А;;;;\nEND:VCARD\n");
    const auto ran = run({"import", "@in.vcf", "--into", "@b.dm"});
    EXPECT_EQ(ran.status, kDone) << ran.err;
    EXPECT_NE(ran.err.find("рядом с ней нельзя создать файл отмены"), std::string::npos) << ran.err;
    EXPECT_EQ(recordsOf("b.dm").size(), 2u);
    EXPECT_EQ(readFile("b.dm.undo"), "my own notes");
}

} // namespace
} // namespace phonebook
