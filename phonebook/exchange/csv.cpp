#include "exchange/csv.h"

#include "exchange/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>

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

ReadOutcome ReadCsv(std::string_view bytes)
{
    ReadOutcome outcome;
    const auto fail = [&](ReadFailure failure, std::int32_t line, std::int32_t count = 0) {
        outcome.contacts.clear();
        outcome.error = ReadError{failure, line, {}, count};
        return outcome;
    };
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (const std::size_t bad = firstNonUtf8(bytes); bad != std::string_view::npos)
        return fail(ReadFailure::NotText, lineOf(bytes, bad));

    std::int32_t line = 1;
    std::size_t pos = 0;
    bool headerSeen = false;
    std::vector<std::string> fields;
    while (pos < bytes.size()) {
        const std::int32_t rowLine = line;
        // An empty line carries nothing.
        if (bytes[pos] == '\n' || bytes.substr(pos).starts_with("\r\n")) {
            pos += bytes[pos] == '\n' ? 1 : 2;
            ++line;
            continue;
        }
        fields.clear();
        bool rowDone = false;
        while (!rowDone) {
            std::string field;
            if (pos < bytes.size() && bytes[pos] == '"') {
                ++pos;
                for (;;) {
                    if (pos >= bytes.size())
                        return fail(ReadFailure::UnclosedQuote, rowLine);
                    const char c = bytes[pos++];
                    if (c == '"') {
                        if (pos < bytes.size() && bytes[pos] == '"') {
                            field += '"';
                            ++pos;
                            continue;
                        }
                        break;
                    }
                    line += c == '\n';
                    field += c;
                }
                if (pos < bytes.size() && bytes[pos] != ',' && bytes[pos] != '\n' &&
                    !bytes.substr(pos).starts_with("\r\n"))
                    return fail(ReadFailure::TextAfterQuote, line);
            } else {
                const std::size_t start = pos;
                while (pos < bytes.size() && bytes[pos] != ',' && bytes[pos] != '\n' &&
                       !bytes.substr(pos).starts_with("\r\n"))
                    ++pos;
                field.assign(bytes.substr(start, pos - start));
            }
            fields.push_back(std::move(field));
            if (pos >= bytes.size()) {
                rowDone = true;
            } else if (bytes[pos] == ',') {
                ++pos;
            } else {
                pos += bytes[pos] == '\n' ? 1 : 2;
                ++line;
                rowDone = true;
            }
        }
        if (!headerSeen) {
            bool isHeader = fields.size() == kHeader.size();
            for (std::size_t i = 0; isHeader && i < kHeader.size(); ++i)
                isHeader = fields[i] == kHeader[i];
            if (!isHeader)
                return fail(ReadFailure::BadHeader, rowLine);
            headerSeen = true;
            continue;
        }
        if (fields.size() != static_cast<std::size_t>(kBookFieldCount))
            return fail(ReadFailure::WrongColumnCount, rowLine,
                        static_cast<std::int32_t>(fields.size()));
        Contact contact;
        contact.line = rowLine;
        for (int i = 0; i < kBookFieldCount; ++i)
            contact.values.field(static_cast<BookField>(i)) = std::move(fields[i]);
        outcome.contacts.push_back(std::move(contact));
    }
    if (!headerSeen)
        return fail(ReadFailure::BadHeader, 1);
    return outcome;
}

} // namespace phonebook::exchange
