#include "tool/cli.h"

#include "exchange/bookfile.h"
#include "exchange/exchange.h"
#include "exchange/utf8.h"
#include "tool/texts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace phonebook::tool {

namespace {

using exchange::Format;

// Larger than any address book a person keeps; a guard against reading a disk image.
constexpr std::int64_t kInputLimit = std::int64_t{512} << 20;

struct Options {
    std::string command;
    std::vector<std::string> positional;
    std::optional<Format> format;
    std::optional<std::string> output;
    std::optional<std::string> into;
    bool shorten = false;
    bool dryRun = false;
    bool create = false;
    bool help = false;
    bool version = false;
};

class Tool {
public:
    Tool(std::istream &in, std::ostream &out, std::ostream &err, std::string_view version)
        : m_in(in), m_out(out), m_err(err), m_version(version)
    {
    }

    int run(const std::vector<std::string> &args)
    {
        Options options;
        if (!parse(args, options))
            return kFailed;
        if (options.help) {
            m_out << texts::kUsage;
            return kDone;
        }
        if (options.version) {
            m_out << texts::kProgram << ' ' << m_version << '\n';
            return kDone;
        }
        if (options.command == "check")
            return check(options);
        if (options.command == "export")
            return exportBook(options);
        return importFile(options);
    }

private:
    int fail(std::string_view line)
    {
        say(line);
        return kFailed;
    }
    void say(std::string_view line)
    {
        if (m_holding) {
            m_held.append(texts::kProgram).append(": ").append(line) += '\n';
            return;
        }
        m_err << texts::kProgram << ": " << line << '\n';
    }

    bool parse(const std::vector<std::string> &args, Options &options)
    {
        bool optionsEnd = false;
        std::vector<std::string> given; // options seen, to check them against the command
        for (std::size_t i = 0; i < args.size(); ++i) {
            std::string arg = args[i];
            if (optionsEnd || arg == "-" || !arg.starts_with('-')) {
                if (options.command.empty())
                    options.command = arg;
                else
                    options.positional.push_back(arg);
                continue;
            }
            if (arg == "--") {
                optionsEnd = true;
                continue;
            }
            std::optional<std::string> inlineValue;
            if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
            const auto value = [&]() -> std::optional<std::string> {
                if (inlineValue)
                    return inlineValue;
                if (i + 1 < args.size())
                    return args[++i];
                say(texts::optionNeedsValue(arg));
                return std::nullopt;
            };
            static constexpr std::pair<std::string_view, bool Options::*> kFlags[] = {
                {"-h", &Options::help},           {"--help", &Options::help},
                {"--version", &Options::version}, {"--shorten", &Options::shorten},
                {"--dry-run", &Options::dryRun},  {"--create", &Options::create},
            };
            const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                           [&](const auto &known) { return known.first == arg; });
            if (flag != std::end(kFlags)) {
                if (inlineValue) { // a flag takes no value
                    say(texts::unknownOption(args[i]));
                    return false;
                }
                options.*(flag->second) = true;
            } else if (arg == "--format") {
                const auto v = value();
                if (!v)
                    return false;
                if (*v == "vcard")
                    options.format = Format::VCard;
                else if (*v == "csv")
                    options.format = Format::Csv;
                else {
                    say(texts::badFormat(*v));
                    return false;
                }
            } else if (arg == "-o" || arg == "--output") {
                if (!(options.output = value()))
                    return false;
            } else if (arg == "--into") {
                if (!(options.into = value()))
                    return false;
            } else {
                say(texts::unknownOption(args[i]));
                return false;
            }
            given.push_back(arg);
        }
        if (options.help || options.version)
            return true;
        if (options.command.empty()) {
            say(texts::kNoCommand);
            return false;
        }
        std::vector<std::string_view> allowed;
        if (options.command == "check") {
        } else if (options.command == "export") {
            allowed = {"--format", "-o", "--output"};
        } else if (options.command == "import") {
            allowed = {"--format", "--into", "--shorten", "--dry-run", "--create"};
        } else {
            say(texts::unknownCommand(options.command));
            return false;
        }
        for (const std::string &option : given) {
            if (std::find(allowed.begin(), allowed.end(), option) == allowed.end()) {
                say(texts::optionNotFor(option, options.command));
                return false;
            }
        }
        if (options.positional.empty()) {
            say(options.command == "import" ? texts::kNoInput : texts::kNoBook);
            return false;
        }
        if (options.positional.size() > 1) {
            say(texts::extraArgument(options.positional[1]));
            return false;
        }
        if (options.command == "export" && !options.format) {
            say(texts::kNoExportFormat);
            return false;
        }
        if (options.command == "import" && !options.into) {
            say(texts::kNoInto);
            return false;
        }
        return true;
    }

    // The storage, telling of an undo file it sets aside instead of applying.
    Storage storage()
    {
        Storage storage(".");
        storage.SetStaleUndoHandler([this](const StaleUndo &stale) {
            say(texts::staleUndoSetAside(stale.bookPath, stale.setAsidePath));
        });
        return storage;
    }

    static int errorNumber(const StorageError &error) { return error.system.value(); }

    std::string bookFailure(const StorageError &error, const std::string &book)
    {
        switch (error.failure) {
        case StorageFailure::Missing:
            return texts::bookMissing(book);
        case StorageFailure::CannotOpen:
            return texts::bookCannotOpen(book, errorNumber(error));
        case StorageFailure::ReadFailed:
            return texts::bookCannotRead(book, errorNumber(error));
        case StorageFailure::AlreadyExists:
            return texts::bookCannotCreate(book, errorNumber(error));
        case StorageFailure::TooLarge:
            return texts::bookTooLarge(book);
        case StorageFailure::WriteFailed:
            // Another copy's write held the book longer than a write waits for it.
            if (error.system == std::errc::file_exists ||
                error.system == std::errc::operation_would_block)
                return texts::bookBusy(book);
            return texts::bookCannotWrite(book, errorNumber(error));
        default:
            return texts::bookCannotWrite(book, errorNumber(error));
        }
    }

    int check(const Options &options)
    {
        const std::string &book = options.positional[0];
        const auto result = exchange::CheckBook(book);
        if (!result)
            return fail(bookFailure(result.error(), book));
        const exchange::BookCheck &check = result.value();
        m_out << texts::checkSummary(book, check.records, check.blankRecords, check.size) << '\n';
        for (const auto &problem : check.problems) {
            m_out << texts::recordAt(problem.record,
                                     texts::kFieldLabels[static_cast<int>(problem.field)]);
            if (problem.kind == exchange::FieldProblem::Kind::LengthAboveCapacity)
                m_out << texts::lengthAboveCapacity(problem.length) << '\n';
            else
                m_out << texts::bytesBehindText(problem.length, problem.nonZeroBytes) << '\n';
        }
        std::size_t count = check.problems.size();
        if (check.trailingBytes > 0) {
            m_out << texts::trailingPart(check.trailingBytes, check.size - check.trailingBytes)
                  << '\n';
            ++count;
        }
        if (check.undoLeft) {
            m_out << texts::undoLeft(book + ".undo") << '\n';
            ++count;
        }
        m_out << (check.sound() ? std::string(texts::kBookSound) : texts::problemsFound(count))
              << '\n';
        return check.sound() ? kDone : kReported;
    }

    // A control character would break the one line a report is, and a value of megabytes
    // would bury it: values are echoed up to a readable length, longer than any name the book
    // holds (three fields of 90 characters).
    static std::string printable(std::string_view text)
    {
        constexpr std::size_t kEchoed = 300;
        std::string out = exchange::detail::shortened(text, kEchoed);
        for (char &c : out) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = ' ';
        }
        return out;
    }

    static std::string characterList(const std::vector<char32_t> &characters)
    {
        std::string list;
        for (const char32_t c : characters) {
            if (!list.empty())
                list += ", ";
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
                list += code;
            } else {
                std::string glyph;
                exchange::detail::appendUtf8(glyph, c);
                list += texts::quoted(glyph) + " (" + code + ")";
            }
        }
        return list;
    }

    int exportBook(const Options &options)
    {
        const std::string &book = options.positional[0];
        const bool toFile = options.output && *options.output != "-";
        std::string temp;
        int fd = -1;
        if (toFile) {
            const std::string &output = *options.output;
            struct stat bookStat {
            }, outStat{};
            if (::stat(book.c_str(), &bookStat) == 0 && ::stat(output.c_str(), &outStat) == 0 &&
                bookStat.st_dev == outStat.st_dev && bookStat.st_ino == outStat.st_ino)
                return fail(texts::outputIsBook(output));
            // Written beside the target and renamed over it at the end, so that a failure
            // leaves an earlier file of the name whole.
            temp = output + ".part";
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0)
                return fail(errno == EEXIST ? texts::outputTempExists(output)
                                            : texts::outputCannotWrite(output, errno));
        }
        int writeError = 0;
        const auto sink = [&](std::string_view piece) {
            if (!toFile) {
                m_out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                m_out.flush();
                writeError = m_out ? 0 : EIO;
                return static_cast<bool>(m_out);
            }
            while (!piece.empty()) {
                const ssize_t n = ::write(fd, piece.data(), piece.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    writeError = errno;
                    return false;
                }
                piece.remove_prefix(static_cast<std::size_t>(n));
            }
            return true;
        };
        const auto outcome =
            exchange::ExportBook(storage(), book, options.format.value_or(Format::VCard), sink);
        if (toFile) {
            bool done = outcome.ok();
            if (done && ::fsync(fd) < 0) {
                writeError = errno;
                done = false;
            }
            if (::close(fd) < 0 && done) {
                writeError = errno;
                done = false;
            }
            if (done && ::rename(temp.c_str(), options.output->c_str()) < 0) {
                writeError = errno;
                done = false;
            }
            if (!done)
                ::unlink(temp.c_str());
            if (!done && !outcome.bookError)
                return fail(texts::outputCannotWrite(*options.output, writeError));
        }
        if (outcome.bookError)
            return fail(bookFailure(*outcome.bookError, book));
        if (outcome.outputFailed)
            return fail(texts::outputCannotWrite("-", writeError));
        for (const auto &loss : outcome.losses)
            say(texts::recordAt(loss.record, texts::kFieldLabels[static_cast<int>(loss.field)]) +
                texts::charactersNotCarried(characterList(loss.characters)));
        if (outcome.blank > 0)
            say(texts::blankLeftOut(outcome.blank));
        say(texts::exported(outcome.written));
        return outcome.losses.empty() ? kDone : kReported;
    }

    // The whole input; nothing and a message said when it cannot be had.
    std::optional<std::string> readInput(const std::string &file)
    {
        std::string bytes;
        if (file == "-") {
            char buffer[1 << 16];
            while (m_in.read(buffer, sizeof buffer) || m_in.gcount() > 0) {
                bytes.append(buffer, static_cast<std::size_t>(m_in.gcount()));
                if (static_cast<std::int64_t>(bytes.size()) > kInputLimit) {
                    say(texts::inputTooLarge(file));
                    return std::nullopt;
                }
            }
            return bytes;
        }
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            say(errno == ENOENT ? texts::inputMissing(file) : texts::inputCannotRead(file, errno));
            return std::nullopt;
        }
        struct stat st {};
        int error = ::fstat(fd, &st) < 0 ? errno : 0;
        if (!error && !S_ISREG(st.st_mode))
            error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        if (!error && st.st_size > kInputLimit) {
            ::close(fd);
            say(texts::inputTooLarge(file));
            return std::nullopt;
        }
        if (!error) {
            bytes.resize(static_cast<std::size_t>(st.st_size));
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    error = errno;
                    break;
                }
                if (n == 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            bytes.resize(done);
        }
        ::close(fd);
        if (error) {
            say(texts::inputCannotRead(file, error));
            return std::nullopt;
        }
        return bytes;
    }

    static std::optional<Format> guessFormat(const std::string &file, std::string_view bytes)
    {
        const auto dot = file.rfind('.');
        const std::string extension =
            dot == std::string::npos ? "" : exchange::detail::upperAscii(file.substr(dot + 1));
        if (extension == "VCF" || extension == "VCARD")
            return Format::VCard;
        if (extension == "CSV")
            return Format::Csv;
        if (bytes.starts_with("\xEF\xBB\xBF"))
            bytes.remove_prefix(3);
        while (!bytes.empty() && (bytes.front() == '\r' || bytes.front() == '\n' ||
                                  bytes.front() == ' ' || bytes.front() == '\t'))
            bytes.remove_prefix(1);
        if (exchange::detail::equalsIgnoringCase(bytes.substr(0, 11), "BEGIN:VCARD"))
            return Format::VCard;
        if (bytes.starts_with("Фамилия,"))
            return Format::Csv;
        return std::nullopt;
    }

    static std::string readFailureText(const exchange::ReadError &error)
    {
        using exchange::ReadFailure;
        switch (error.failure) {
        case ReadFailure::NotText:
            return std::string(texts::kNotText);
        case ReadFailure::UnknownCharset:
            return texts::unknownCharset(printable(error.detail));
        case ReadFailure::NotInCharset:
            return texts::notInCharset(printable(error.detail));
        case ReadFailure::LineOutsideCard:
            return std::string(texts::kLineOutsideCard);
        case ReadFailure::EndWithoutBegin:
            return std::string(texts::kEndWithoutBegin);
        case ReadFailure::NestedCard:
            return std::string(texts::kNestedCard);
        case ReadFailure::CardNotClosed:
            return std::string(texts::kCardNotClosed);
        case ReadFailure::BadLine:
            return std::string(texts::kBadLine);
        case ReadFailure::NoContacts:
            return std::string(texts::kNoContacts);
        case ReadFailure::BadHeader:
            return std::string(texts::kBadHeader);
        case ReadFailure::WrongColumnCount:
            return error.detail.empty() ? texts::wrongColumnCount(error.count)
                                        : texts::wrongColumnCountOf(error.count, error.detail);
        case ReadFailure::UnclosedQuote:
            return std::string(texts::kUnclosedQuote);
        case ReadFailure::TextAfterQuote:
            break;
        }
        return std::string(texts::kTextAfterQuote);
    }

    static std::string nameOf(const exchange::Contact &contact)
    {
        std::string name;
        for (const BookField f :
             {BookField::Surname, BookField::FirstName, BookField::Patronymic}) {
            const std::string &part = contact.values.field(f);
            if (part.empty())
                continue;
            if (!name.empty())
                name += ' ';
            name += part;
        }
        return printable(name.empty() ? contact.formattedName : name);
    }

    // What the reader skipped or took as it stands, and CSV columns without a field (gathered
    // into columns); false for the other kinds.
    bool tellRead(const std::string &who, const exchange::LeftOut &left, std::string &columns)
    {
        using Why = exchange::LeftOut::Why;
        const std::string property = printable(left.property);
        switch (left.why) {
        case Why::NotPreferred:
            say(who + texts::notPreferred(texts::whatOf(left.property), printable(left.value)));
            return true;
        case Why::Column:
            columns += (columns.empty() ? "" : ", ") + texts::quoted(property);
            return true;
        case Why::Comment:
            say(who + texts::lineSkipped(left.line, texts::kComment));
            return true;
        case Why::Continuation:
            say(who + texts::lineSkipped(left.line, texts::continuation(property)));
            return true;
        case Why::Unreadable:
            say(who +
                texts::lineSkipped(left.line, texts::unreadable(property, printable(left.value))));
            return true;
        case Why::UnknownCharset:
            say(who + texts::lineSkipped(left.line,
                                         texts::unknownCharsetOf(property, printable(left.value))));
            return true;
        case Why::BadQuotedPrintable:
            say(who + texts::atLineOf(left.line, property) +
                texts::badQuotedPrintable(printable(left.value)));
            return true;
        case Why::NotFirst:
        case Why::NoPlace:
            break;
        }
        return false;
    }

    // Every value of the contact that does not reach the book, one line each; whether any.
    bool reportContact(const exchange::Contact &contact, const exchange::PlannedContact &plan,
                       bool shorten)
    {
        const std::string who = texts::contactName(nameOf(contact), contact.line);
        std::string noPlace;
        std::string columns;
        for (const auto &left : contact.leftOut) {
            if (tellRead(who, left, columns))
                continue;
            if (left.why == exchange::LeftOut::Why::NotFirst) {
                say(who + texts::notFirst(texts::whatOf(left.property), printable(left.value)));
                continue;
            }
            const std::string item =
                left.value.empty() ? left.property
                                   : left.property + " " + texts::quoted(printable(left.value));
            if (noPlace.find(item) == std::string::npos)
                noPlace += (noPlace.empty() ? "" : ", ") + item;
        }
        if (!noPlace.empty())
            say(who + texts::noPlace(noPlace));
        if (!columns.empty())
            say(who + texts::columnsNoPlace(columns));
        for (const auto &controls : plan.controls)
            say(who + texts::fieldLabel(texts::kFieldLabels[static_cast<int>(controls.field)]) +
                texts::controlsDropped(characterList(controls.characters)));
        for (const auto &issue : plan.issues) {
            const std::string field =
                texts::fieldLabel(texts::kFieldLabels[static_cast<int>(issue.field)]);
            if (!issue.unholdable.empty())
                say(who + field + texts::unholdable(characterList(issue.unholdable)) +
                    std::string(shorten ? texts::kDropped : texts::kNotImported));
            if (issue.length > 0)
                say(who + field + texts::tooLong(issue.length) +
                    std::string(shorten ? texts::kCut : texts::kNotImported));
        }
        if (plan.blank)
            say(who + std::string(texts::kBlankContact));
        return !contact.leftOut.empty() || !plan.issues.empty() || !plan.controls.empty() ||
               plan.blank;
    }

    int importFile(const Options &options)
    {
        const std::string &file = options.positional[0];
        const std::string &book = *options.into;
        const auto bytes = readInput(file);
        if (!bytes)
            return kFailed;
        const auto format = options.format ? options.format : guessFormat(file, *bytes);
        if (!format)
            return fail(texts::formatUnknown(file));
        // What each contact leaves out is told once the whole file is known to be readable.
        bool reported = false;
        m_holding = true;
        auto gathered = exchange::GatherImport(
            *bytes, *format, options.shorten,
            [&](const exchange::Contact &contact, const exchange::PlannedContact &plan) {
                reported = reportContact(contact, plan, options.shorten) || reported;
            });
        m_holding = false;
        if (gathered.error) {
            m_held.clear();
            // A file without a single card has no line to point at.
            const std::string shown = file == "-" ? std::string(texts::kStandardInput) : file;
            const std::string where = gathered.error->failure == exchange::ReadFailure::NoContacts
                                          ? texts::quoted(shown) + ": "
                                          : texts::atLine(shown, gathered.error->line);
            return fail(where + readFailureText(*gathered.error) +
                        std::string(texts::kNothingWritten));
        }
        if (gathered.recordError) {
            m_held.clear();
            return fail(bookFailure(*gathered.recordError, book));
        }
        if (!options.create && !exchange::PathExists(book)) {
            m_held.clear();
            return fail(texts::bookMissingForImport(book));
        }
        m_err << m_held;
        m_held.clear();
        const std::size_t accepted = gathered.records.Count();
        const std::size_t skipped = static_cast<std::size_t>(gathered.contacts) - accepted;
        if (options.dryRun) {
            m_out << texts::wouldImport(accepted, book) << '\n';
        } else {
            if (auto written =
                    exchange::ImportRecords(storage(), book, gathered.records, options.create);
                !written)
                return fail(bookFailure(written.error(), book));
            m_out << texts::imported(accepted, book) << '\n';
        }
        if (skipped > 0)
            say(texts::skipped(skipped));
        return reported ? kReported : kDone;
    }

    std::istream &m_in;
    std::ostream &m_out;
    std::ostream &m_err;
    std::string_view m_version;
    // Lines said while m_holding, kept back until it is known whether they stand.
    bool m_holding = false;
    std::string m_held;
};

} // namespace

int Run(const std::vector<std::string> &args, std::istream &in, std::ostream &out,
        std::ostream &err, std::string_view version)
{
    return Tool(in, out, err, version).run(args);
}

} // namespace phonebook::tool
