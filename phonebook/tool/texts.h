#pragma once

// Every text dialmir-book prints, in one place.

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace phonebook::tool::texts {

inline constexpr std::string_view kProgram = "dialmir-book";

inline constexpr std::string_view kUsage =
    R"(Использование:
  dialmir-book check КНИГА.dm
  dialmir-book export КНИГА.dm --format vcard|csv [-o ФАЙЛ]
  dialmir-book import ФАЙЛ --into КНИГА.dm [--format vcard|csv] [--shorten] [--dry-run] [--create]
  dialmir-book --help | --version

Книги Dialmir (файлы *.dm в папке Data, кодировка Windows-1251) и другие адресные книги.

Команды:
  check    проверить книгу: число записей и каждая неполадка файла, по строке на каждую;
           книга не меняется
  export   выписать все непустые записи книги по порядку в vCard 4.0 или CSV (UTF-8);
           без -o — на стандартный вывод
  import   добавить в конец книги по записи на каждый контакт файла vCard (2.1, 3.0, 4.0)
           или CSV (как его пишет export, Google Contacts, Outlook, Thunderbird), одной
           записью на диск: при сбое книга остаётся прежней

Параметры:
  --format vcard|csv  формат файла; для import по умолчанию по расширению (.vcf, .csv)
                      или по содержимому
  -o, --output ФАЙЛ   куда записать export (- — стандартный вывод)
  --into КНИГА.dm     книга, в которую import добавляет записи
  --shorten           обрезать значения длиннее 90 символов и убрать символы, которых нет
                      в Windows-1251, вместо того чтобы пропускать такие контакты
  --dry-run           только проверить и сообщить, ничего не записывая
  --create            создать пустую книгу, если её нет
  -h, --help          эта справка
  --version           версия программы

Файл - вместо имени — стандартный ввод или вывод.

Код завершения: 0 — сделано, всё сохранено; 1 — сделано, но о потерях или неполадках
сообщено (книга не исправна, контакт пропущен, значение обрезано); 2 — ошибка, ничего
не сделано.
)";

inline std::string quoted(std::string_view text)
{
    return "«" + std::string(text) + "»";
}

// Usage errors.
inline std::string unknownCommand(std::string_view command)
{
    return "неизвестная команда " + quoted(command) + "; справка: dialmir-book --help";
}
inline constexpr std::string_view kNoCommand = "не указана команда; справка: dialmir-book --help";
inline std::string unknownOption(std::string_view option)
{
    return "неизвестный параметр " + quoted(option) + "; справка: dialmir-book --help";
}
inline std::string optionNeedsValue(std::string_view option)
{
    return "после " + std::string(option) + " нужно значение";
}
inline std::string optionNotFor(std::string_view option, std::string_view command)
{
    return "параметр " + quoted(option) + " не относится к команде " + std::string(command);
}
inline std::string badFormat(std::string_view format)
{
    return "неизвестный формат " + quoted(format) + ": нужен vcard или csv";
}
inline std::string extraArgument(std::string_view argument)
{
    return "лишний аргумент " + quoted(argument);
}
inline constexpr std::string_view kNoBook = "не указана книга";
inline constexpr std::string_view kNoInput = "не указан файл для импорта";
inline constexpr std::string_view kNoInto = "не указана книга: --into КНИГА.dm";
inline constexpr std::string_view kNoExportFormat = "не указан формат: --format vcard или csv";
inline std::string formatUnknown(std::string_view file)
{
    return "не понять, vCard или CSV в файле " + quoted(file) + "; укажите --format";
}

// Files.
inline std::string systemReason(int error)
{
    switch (error) {
    case 0:
        return {};
    case EPERM:
    case EACCES:
        return "нет прав";
    case ENOENT:
        return "нет такого файла или папки";
    case ENOTDIR:
        return "в пути не папка";
    case EISDIR:
        return "это папка, а не файл";
    case EINVAL:
        return "это не обычный файл";
    case ENOSPC:
        return "диск заполнен";
    case EROFS:
        return "файловая система только для чтения";
    case EIO:
        return "ошибка ввода-вывода";
    case EDQUOT:
        return "превышена квота диска";
    default:
        return "ошибка " + std::to_string(error);
    }
}
inline std::string withReason(std::string text, int error)
{
    const std::string reason = systemReason(error);
    return reason.empty() ? text : text + ": " + reason;
}
inline std::string bookMissing(std::string_view book)
{
    return "книга " + quoted(book) + " не найдена";
}
inline std::string bookMissingForImport(std::string_view book)
{
    return "книга " + quoted(book) + " не найдена; чтобы создать её, добавьте --create";
}
inline std::string bookCannotOpen(std::string_view book, int error)
{
    return withReason("книгу " + quoted(book) + " нельзя открыть для чтения и записи", error);
}
inline std::string bookCannotRead(std::string_view book, int error)
{
    return withReason("не удалось прочитать книгу " + quoted(book), error);
}
inline std::string bookCannotWrite(std::string_view book, int error)
{
    return withReason("не удалось записать в книгу " + quoted(book), error) +
           "; книга осталась прежней";
}
inline std::string bookBusy(std::string_view book)
{
    return "в книгу " + quoted(book) +
           " сейчас пишет другая программа; ничего не записано, повторите позже";
}
inline std::string staleUndoSetAside(std::string_view book, std::string_view setAside)
{
    return "книга " + quoted(book) +
           ": файл отмены прерванной записи не подходит к книге (её меняли после) и отложен как " +
           quoted(setAside);
}
inline std::string bookTooLarge(std::string_view book)
{
    return "книга " + quoted(book) + " слишком велика";
}
inline std::string bookCannotCreate(std::string_view book, int error)
{
    return withReason("не удалось создать книгу " + quoted(book), error);
}
inline std::string bookRecovery(std::string_view book, int error)
{
    return withReason("в книге " + quoted(book) +
                          " осталась незавершённая запись, и её не удалось отменить",
                      error);
}
inline constexpr std::array<std::string_view, 6> kFieldLabels = {"Фамилия", "Имя",    "Отчество",
                                                                 "Телефон", "E-mail", "ICQ"};

inline constexpr std::string_view kStandardInput = "стандартный ввод";

inline std::string inputMissing(std::string_view file)
{
    return "файл " + quoted(file) + " не найден";
}
inline std::string inputCannotRead(std::string_view file, int error)
{
    return withReason("не удалось прочитать файл " + quoted(file), error);
}
inline std::string inputTooLarge(std::string_view file)
{
    return "файл " + quoted(file) + " больше 512 МиБ; это не адресная книга";
}
inline std::string outputCannotWrite(std::string_view file, int error)
{
    return withReason("не удалось записать " + quoted(file), error);
}

inline std::string outputIsBook(std::string_view file)
{
    return "вывод " + quoted(file) + " — это сама книга; выберите другой файл";
}
inline std::string outputTempExists(std::string_view file)
{
    return "рядом с " + quoted(file) + " уже лежит временный файл " +
           quoted(std::string(file) + ".part") + " (другой export?); удалите его";
}

// Damaged input; nothing is written after any of them.
inline constexpr std::string_view kNothingWritten = "; ничего не записано";
inline std::string atLine(std::string_view file, std::int32_t line)
{
    return quoted(file) + ", строка " + std::to_string(line) + ": ";
}
inline constexpr std::string_view kNotText = "не текст UTF-8 (и кодировка не указана в CHARSET=)";
inline std::string unknownCharset(std::string_view charset)
{
    return "неизвестная кодировка CHARSET=" + std::string(charset);
}
inline constexpr std::string_view kLineOutsideCard = "строка вне BEGIN:VCARD … END:VCARD";
inline constexpr std::string_view kEndWithoutBegin = "END:VCARD без BEGIN:VCARD";
inline constexpr std::string_view kNestedCard = "BEGIN:VCARD внутри незаконченной vCard";
inline constexpr std::string_view kCardNotClosed =
    "vCard, начатая здесь, обрывается: нет END:VCARD";
inline constexpr std::string_view kBadLine = "строка vCard без «имя:» перед значением";
inline constexpr std::string_view kNoContacts = "в файле нет ни одной vCard";
inline constexpr std::string_view kBadHeader =
    "первая строка CSV должна быть заголовком «Фамилия,Имя,Отчество,Телефон,E-mail,ICQ» или "
    "заголовком Google Contacts, Outlook или Thunderbird";
inline std::string wrongColumnCount(std::int32_t count)
{
    return "в строке CSV " + std::to_string(count) + " столбц(а/ов) вместо 6";
}
inline constexpr std::string_view kUnclosedQuote =
    "кавычка, открытая здесь, не закрыта до конца файла";
inline constexpr std::string_view kTextAfterQuote =
    "после закрывающей кавычки должна идти запятая или конец строки";

// check
inline std::string checkSummary(std::string_view book, std::int32_t records, std::int32_t blank,
                                std::int64_t size)
{
    return quoted(book) + ": записей " + std::to_string(records) + " (из них пустых " +
           std::to_string(blank) + "), " + std::to_string(size) + " байт";
}
inline std::string trailingPart(std::int32_t bytes, std::int64_t offset)
{
    return "в конце файла с байта " + std::to_string(offset) + " лишние " + std::to_string(bytes) +
           " байт — меньше записи (546 байт), это не запись";
}
inline std::string recordAt(std::int32_t record, std::string_view field)
{
    // Counted from 1 for people; the byte offset for anyone who opens the file.
    return "запись " + std::to_string(record + 1) + " (с байта " +
           std::to_string(std::int64_t{record} * 546) + "), поле " + quoted(field) + ": ";
}
inline std::string lengthAboveCapacity(std::int32_t length)
{
    return "байт длины " + std::to_string(length) + " больше 90; читается как 90";
}
inline std::string bytesBehindText(std::int32_t length, std::int32_t count)
{
    return "за текстом (длина " + std::to_string(length) +
           ") ненулевых байт: " + std::to_string(count);
}
inline std::string undoLeft(std::string_view undoFile)
{
    return "рядом лежит " + quoted(undoFile) +
           ": запись в книгу прервалась; Dialmir вернёт книгу к прежнему виду, когда откроет её";
}
inline constexpr std::string_view kBookSound = "книга исправна";
inline std::string problemsFound(std::size_t count)
{
    return "найдено неполадок: " + std::to_string(count);
}

// export
inline std::string blankLeftOut(std::int32_t count)
{
    return "пустых записей (все шесть полей пусты) не выписано: " + std::to_string(count);
}
inline std::string exported(std::int32_t count)
{
    return "выписано записей: " + std::to_string(count);
}
inline std::string charactersNotCarried(std::string_view list)
{
    return "vCard не передаёт управляющие символы " + std::string(list) + "; они опущены";
}

// import
inline std::string contactName(std::string_view name, std::int32_t line)
{
    return "контакт " + (name.empty() ? std::string("без имени") : quoted(name)) + " (строка " +
           std::to_string(line) + "): ";
}
inline std::string fieldLabel(std::string_view field)
{
    return "поле " + quoted(field) + ": ";
}
inline std::string unholdable(std::string_view list)
{
    return "символы " + std::string(list) + " не помещаются в Windows-1251";
}
inline std::string tooLong(std::int32_t length)
{
    return std::to_string(length) + " символов, а поле вмещает 90";
}
inline constexpr std::string_view kNotImported =
    " — контакт не импортирован (--shorten — обрезать)";
inline constexpr std::string_view kDropped = " — символы убраны";
inline constexpr std::string_view kCut = " — обрезано до 90";
inline constexpr std::string_view kBlankContact =
    "нет ни одного значения для полей книги — не импортирован";
inline std::string notFirst(std::string_view what, std::string_view value)
{
    return "ещё " + std::string(what) + " " + quoted(value) +
           " не перенесён: в книге место только для первого";
}
inline std::string whatOf(std::string_view property)
{
    if (property == "TEL")
        return "телефон (TEL)";
    if (property == "EMAIL")
        return "адрес (EMAIL)";
    if (property == "N")
        return "имя (N)";
    return "номер ICQ (" + std::string(property) + ")";
}
inline std::string noPlace(std::string_view list)
{
    return "в книге нет полей для " + std::string(list) + "; не перенесено";
}
inline std::string imported(std::size_t count, std::string_view book)
{
    return "в книгу " + quoted(book) + " добавлено записей: " + std::to_string(count);
}
inline std::string wouldImport(std::size_t count, std::string_view book)
{
    return "проверка без записи: в книгу " + quoted(book) +
           " было бы добавлено записей: " + std::to_string(count);
}
inline std::string skipped(std::size_t count)
{
    return "контактов не импортировано: " + std::to_string(count);
}

// Names, links and targets that are not what they seem.
inline std::string intoNotBook(std::string_view book)
{
    return "книга " + quoted(book) +
           " — не книга Dialmir: имя книги кончается на .dm; ничего не записано";
}
inline std::string inputIsBook(std::string_view file)
{
    return "файл " + quoted(file) + " — это сама книга; ничего не записано";
}
inline std::string optionTwice(std::string_view option)
{
    return "параметр " + std::string(option) + " указан дважды";
}
inline std::string bookCannotOpenForReading(std::string_view book, int error)
{
    return withReason("книгу " + quoted(book) + " нельзя открыть для чтения", error);
}
inline std::string bookLookupFailed(std::string_view book, int error)
{
    return withReason("не удалось узнать, есть ли книга " + quoted(book), error) +
           "; ничего не записано";
}
inline std::string bookNamedElsewhere(std::string_view book)
{
    return "у книги " + quoted(book) +
           " есть другие имена (жёсткие ссылки) в других папках: прерванную запись в неё "
           "нельзя было бы отменить; ничего не записано (сделайте из неё отдельный файл)";
}
inline std::string writesUnprotected(std::string_view book)
{
    return "книга " + quoted(book) +
           ": рядом с ней нельзя создать файл отмены, и записанное в неё нельзя будет отменить, "
           "если запись прервётся сбоем";
}
inline std::string outputNotPlain(std::string_view file)
{
    return "вывод " + quoted(file) +
           " — не обычный файл, не канал и не устройство; выберите другой файл";
}

// What import reads of other programs' files: charsets, lines it skips, CSV columns.
inline std::string notInCharset(std::string_view charset)
{
    return "байты не в кодировке " + std::string(charset) + ", указанной для них";
}
inline std::string wrongColumnCountOf(std::int32_t count, std::string_view most)
{
    return "в строке CSV " + std::to_string(count) + " столбц(а/ов), а в заголовке " +
           std::string(most);
}
inline std::string notPreferred(std::string_view what, std::string_view value)
{
    return "ещё " + std::string(what) + " " + quoted(value) +
           " не перенесён: в книге место только для одного, взят отмеченный как основной (PREF)";
}
inline std::string columnsNoPlace(std::string_view list)
{
    return "в книге нет полей для столбцов CSV " + std::string(list) +
           "; их значения не перенесены ни у одного контакта";
}
inline std::string lineSkipped(std::int32_t line, std::string_view why)
{
    return "строка " + std::to_string(line) + " пропущена: " + std::string(why);
}
inline constexpr std::string_view kComment = "комментарий («#» в начале строки)";
inline std::string continuation(std::string_view property)
{
    return "продолжение " + std::string(property) +
           " без пробела в начале, как требует vCard; в книге для " + std::string(property) +
           " нет поля";
}
inline std::string unreadable(std::string_view property, std::string_view charset)
{
    return std::string(property) + ": " +
           (charset.empty() ? std::string("не текст UTF-8 (и кодировка не указана в CHARSET=)")
                            : notInCharset(charset)) +
           "; в книге для " + std::string(property) + " нет поля";
}
inline std::string unknownCharsetOf(std::string_view property, std::string_view charset)
{
    return std::string(property) + ": " + unknownCharset(charset) + "; в книге для " +
           std::string(property) + " нет поля";
}
inline std::string atLineOf(std::int32_t line, std::string_view property)
{
    return "строка " + std::to_string(line) + ", " + std::string(property) + ": ";
}
inline std::string badQuotedPrintable(std::string_view value)
{
    return "в QUOTED-PRINTABLE «=» без двух шестнадцатеричных цифр; значение " + quoted(value) +
           " взято как есть";
}
inline std::string controlsDropped(std::string_view list)
{
    return "управляющие символы " + std::string(list) + " убраны";
}

} // namespace phonebook::tool::texts
