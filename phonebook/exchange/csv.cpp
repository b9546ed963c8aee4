#include "exchange/csv.h"

#include "exchange/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace phonebook::exchange {

using namespace detail;

namespace {

constexpr std::array<std::string_view, kBookFieldCount> kHeader = {"Фамилия", "Имя",    "Отчество",
                                                                   "Телефон", "E-mail", "ICQ"};

// The bytes that make a field go in quotes: comma, quote, control characters.
struct QuotedBytes {
    QuotedBytes()
    {
        for (int c = 0; c < 256; ++c)
            quoted[c] = c == ',' || c == '"' || c < 0x20 || c == 0x7F;
    }
    std::array<bool, 256> quoted{};
};

const QuotedBytes kQuotedBytes;

bool needsQuotes(std::string_view field)
{
    if (field.empty())
        return false;
    if (field.front() == ' ' || field.back() == ' ')
        return true;
    return std::any_of(field.begin(), field.end(),
                       [](char c) { return kQuotedBytes.quoted[static_cast<unsigned char>(c)]; });
}

void appendField(std::string &out, std::string_view field)
{
    if (!needsQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (const char ch : field) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}

std::int32_t lineOf(std::string_view bytes, std::size_t offset)
{
    std::int32_t line = 1;
    for (std::size_t i = 0; i < offset && i < bytes.size(); ++i)
        line += bytes[i] == '\n';
    return line;
}

} // namespace

void AppendCsvHeader(std::string &out)
{
    for (std::size_t i = 0; i < kHeader.size(); ++i) {
        if (i > 0)
            out += ',';
        out += kHeader[i];
    }
    out += "\r\n";
}

void AppendCsvRow(const TBookRecord &record, std::string &out)
{
    for (int i = 0; i < kBookFieldCount; ++i) {
        if (i > 0)
            out += ',';
        appendField(out, record.field(static_cast<BookField>(i)));
    }
    out += "\r\n";
}

std::optional<ReadError> ReadCsv(std::string_view bytes, const ContactSink &each,
                                 std::int32_t firstLine)
{
    // A later part of a file has no header row of its own.
    const bool headerFirst = firstLine == 1;
    const auto fault = [](ReadFailure failure, std::int32_t line, std::int32_t count = 0) {
        return ReadError{failure, line, {}, count};
    };
    if (headerFirst && bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (const std::size_t bad = firstNonUtf8(bytes); bad != std::string_view::npos)
        return fault(ReadFailure::NotText, firstLine - 1 + lineOf(bytes, bad));

    const std::size_t size = bytes.size();
    const char *const data = bytes.data();
    std::int32_t line = firstLine;
    std::size_t pos = 0;
    bool headerSeen = !headerFirst;
    // Kept from one row to the next, so that reading allocates little.
    Contact contact;
    std::string beyond; // a column past the sixth, only counted
    while (pos < size) {
        const std::int32_t rowLine = line;
        // An empty line carries nothing.
        if (data[pos] == '\n' || bytes.substr(pos).starts_with("\r\n")) {
            pos += data[pos] == '\n' ? 1 : 2;
            ++line;
            continue;
        }
        Clear(contact);
        contact.line = rowLine;
        std::int32_t columns = 0;
        for (bool rowDone = false; !rowDone;) {
            std::string &field = columns < kBookFieldCount
                                     ? contact.values.field(static_cast<BookField>(columns))
                                     : beyond;
            field.clear();
            ++columns;
            if (pos < size && data[pos] == '"') {
                ++pos;
                for (;;) {
                    const void *found = std::memchr(data + pos, '"', size - pos);
                    if (!found)
                        return fault(ReadFailure::UnclosedQuote, rowLine);
                    const auto quote =
                        static_cast<std::size_t>(static_cast<const char *>(found) - data);
                    line += static_cast<std::int32_t>(std::count(data + pos, data + quote, '\n'));
                    field.append(data + pos, quote - pos);
                    pos = quote + 1;
                    if (pos < size && data[pos] == '"') {
                        field += '"';
                        ++pos;
                        continue;
                    }
                    break;
                }
                if (pos < size && data[pos] != ',' && data[pos] != '\n' &&
                    !bytes.substr(pos).starts_with("\r\n"))
                    return fault(ReadFailure::TextAfterQuote, line);
            } else {
                const std::size_t start = pos;
                while (pos < size && data[pos] != ',' && data[pos] != '\n')
                    ++pos;
                // A carriage return belongs to the line end only right before its line feed.
                const std::size_t end =
                    pos < size && data[pos] == '\n' && pos > start && data[pos - 1] == '\r'
                        ? pos - 1
                        : pos;
                field.assign(data + start, end - start);
            }
            if (pos >= size) {
                rowDone = true;
            } else if (data[pos] == ',') {
                ++pos;
            } else {
                pos += data[pos] == '\n' ? 1 : 2;
                ++line;
                rowDone = true;
            }
        }
        if (!headerSeen) {
            bool isHeader = columns == kBookFieldCount;
            for (int i = 0; isHeader && i < kBookFieldCount; ++i)
                isHeader = contact.values.field(static_cast<BookField>(i)) == kHeader[i];
            if (!isHeader)
                return fault(ReadFailure::BadHeader, rowLine);
            headerSeen = true;
            continue;
        }
        if (columns != kBookFieldCount)
            return fault(ReadFailure::WrongColumnCount, rowLine, columns);
        each(contact);
    }
    if (!headerSeen)
        return fault(ReadFailure::BadHeader, 1);
    return std::nullopt;
}

ReadOutcome ReadCsv(std::string_view bytes)
{
    return Collect([&](const ContactSink &each) { return ReadCsv(bytes, each); });
}

} // namespace phonebook::exchange
