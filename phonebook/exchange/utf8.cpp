#include "exchange/utf8.h"

#include <iconv.h>

#include <bit>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace phonebook::exchange::detail {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// The bytes of word equal to b flagged in their top bit; the lowest flag is always a true one.
std::uint64_t bytesEqual(std::uint64_t word, unsigned char b)
{
    const std::uint64_t x = word ^ (kOnes * b);
    return (x - kOnes) & ~x & kHighs;
}

} // namespace

std::int32_t countLineEnds(std::string_view text)
{
    // Without two CRs in a row, a line end is a LF, or a CR that no LF follows: counted in one
    // plain pass over a whole file, which the compiler does many bytes at a time.
    const auto *const data = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t size = text.size();
    std::int32_t ends = 0;
    std::int32_t pairs = 0;
    // Byte counters over blocks that cannot overflow them, so that sixteen bytes go at once.
    for (std::size_t block = 0; block + 1 < size; block += 240) {
        const std::size_t last = std::min(block + 240, size - 1);
        std::uint8_t blockEnds = 0, blockPairs = 0;
        for (std::size_t i = block; i < last; ++i) {
            const std::uint8_t a = data[i], b = data[i + 1];
            blockEnds += static_cast<std::uint8_t>((a == '\n') | ((a == '\r') & (b != '\n')));
            blockPairs |= static_cast<std::uint8_t>((a == '\r') & (b == '\r'));
        }
        ends += blockEnds;
        pairs |= blockPairs;
    }
    if (pairs == 0)
        return ends + (size > 0 && (data[size - 1] == '\n' || data[size - 1] == '\r'));
    std::int32_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = 0;
        if (lineEnd(text, pos, next) == text.size())
            break;
        ++count;
        pos = next;
    }
    return count;
}

bool mayHoldControls(std::string_view bytes, bool carriageReturns)
{
    const std::uint8_t cr = carriageReturns ? 0xFF : '\r'; // no byte is 0xFF in UTF-8
    // Plain passes of a few kilobytes without a branch, which the compiler does many bytes at a
    // time; the first that finds one ends the search.
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        const std::size_t n = std::min<std::size_t>(left, 4096);
        // Bytes, not ints, so that sixteen of them go in one vector register.
        std::uint8_t seen = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t b = data[i];
            seen |= static_cast<std::uint8_t>(((b < 0x20) & (b != '\t') & (b != '\n') & (b != cr)) |
                                              (b == 0x7F) | (b == '=') | (b == '%'));
        }
        if (seen)
            return true;
        data += n;
        left -= n;
    }
    return false;
}

bool hasDroppedControl(std::string_view bytes)
{
    const char *const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t pos = 0;
    while (size - pos >= 8) {
        std::uint64_t word;
        std::memcpy(&word, data + pos, 8);
        // A byte below 0x20 (or DEL) anywhere in the word; then each byte is looked at.
        const bool low = ((word - kOnes * 0x20) & ~word & kHighs) != 0;
        if (low || bytesEqual(word, 0x7F))
            break;
        pos += 8;
    }
    for (; pos < size; ++pos) {
        if (isDroppedControl(static_cast<unsigned char>(data[pos])))
            return true;
    }
    return false;
}

std::string shortened(std::string_view text, std::size_t characters)
{
    std::size_t pos = 0;
    for (std::size_t n = 0; pos < text.size() && n < characters; ++n) {
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
            ++pos;
    }
    if (pos >= text.size())
        return std::string(text);
    return std::string(text.substr(0, pos)) + "…";
}

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool isUtf8Label(std::string_view label)
{
    return equalsIgnoringCase(label, "UTF-8") || equalsIgnoringCase(label, "UTF8") ||
           equalsIgnoringCase(label, "US-ASCII") || equalsIgnoringCase(label, "ASCII");
}

namespace {

bool isWindows1251Label(std::string_view label)
{
    return equalsIgnoringCase(label, "WINDOWS-1251") || equalsIgnoringCase(label, "CP1251") ||
           equalsIgnoringCase(label, "CP-1251") || equalsIgnoringCase(label, "WIN-1251");
}

// All of bytes through an open converter, appended to out; false on bytes it cannot take.
bool convert(iconv_t cd, std::string_view bytes, std::string &out)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // a fresh shift state for each value
    char *in = const_cast<char *>(bytes.data());
    std::size_t left = bytes.size();
    char buffer[4096];
    for (;;) {
        char *to = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = iconv(cd, left > 0 ? &in : nullptr, &left, &to, &room);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done != static_cast<std::size_t>(-1)) {
            if (left == 0)
                return true;
            continue;
        }
        if (errno != E2BIG)
            return false; // EILSEQ, or EINVAL: a character cut at the end
    }
}

} // namespace

CharsetDecoder::~CharsetDecoder()
{
    for (auto &[label, cd] : m_open) {
        if (cd)
            iconv_close(static_cast<iconv_t>(cd));
    }
}

CharsetDecoder::Outcome CharsetDecoder::decode(std::string_view label, std::string_view bytes,
                                               std::string &out)
{
    out.clear();
    if (isUtf8Label(label)) {
        if (!IsUtf8(bytes))
            return Outcome::BadBytes;
        out.assign(bytes);
        return Outcome::Done;
    }
    if (isWindows1251Label(label)) {
        out = Cp1251ToUtf8(bytes);
        return Outcome::Done;
    }
    const std::string key = upperAscii(label);
    auto it = m_open.find(key);
    if (it == m_open.end()) {
        // A label with a slash would ask iconv for transliteration or another target.
        iconv_t cd = key.find('/') == std::string::npos ? iconv_open("UTF-8", key.c_str())
                                                        : reinterpret_cast<iconv_t>(-1);
        it = m_open.emplace(key, cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd).first;
    }
    if (!it->second)
        return Outcome::UnknownCharset;
    if (!convert(static_cast<iconv_t>(it->second), bytes, out) || !IsUtf8(out))
        return Outcome::BadBytes;
    return Outcome::Done;
}

std::optional<CharsetDecoder::Outcome> decodeUtf16File(std::string_view bytes, std::string &out)
{
    const char *label = nullptr;
    if (bytes.starts_with("\xFF\xFE"))
        label = "UTF-16LE";
    else if (bytes.starts_with("\xFE\xFF"))
        label = "UTF-16BE";
    else
        return std::nullopt;
    out.clear();
    out.reserve(bytes.size());
    iconv_t cd = iconv_open("UTF-8", label);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return CharsetDecoder::Outcome::UnknownCharset;
    const bool done = convert(cd, bytes.substr(2), out);
    iconv_close(cd);
    return done ? CharsetDecoder::Outcome::Done : CharsetDecoder::Outcome::BadBytes;
}

} // namespace phonebook::exchange::detail
