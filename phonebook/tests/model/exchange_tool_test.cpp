// dialmir-book as a user runs it: exit statuses, one Russian line a report or failure, and
// nothing written when the input is bad.

#include "bookfolder.h"

#include "tool/cli.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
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
    const auto ran = run({"import", "@in.vcf", "--into", "@", "--create"});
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

} // namespace
} // namespace phonebook
