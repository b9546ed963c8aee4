#include "model/cp1251.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

namespace phonebook {
namespace {

// The system's own converter (glibc), as the reference for the code page.
class Iconv {
public:
    Iconv(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    bool usable() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::string> convert(std::string in)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string out(16, '\0');
        char *inPtr = in.data();
        size_t inLeft = in.size();
        char *outPtr = out.data();
        size_t outLeft = out.size();
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return std::nullopt;
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t m_cd;
};

std::string utf32le(char32_t c)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
    return s;
}

TEST(Cp1251, EveryByteDecodesAsTheSystemCodePageSaysAnd0x98AsWindowsDoes)
{
    Iconv decoder("UTF-8", "CP1251");
    ASSERT_TRUE(decoder.usable()) << "glibc has no CP1251 converter";
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string ours = Cp1251ToUtf8(byte);
        if (b == 0x98) {
            // Unassigned in the code page; glibc refuses it, Windows gives U+0098.
            EXPECT_EQ(decoder.convert(byte), std::nullopt);
            EXPECT_EQ(ours, "\xC2\x98");
            continue;
        }
        EXPECT_EQ(decoder.convert(byte), ours) << "byte " << b;
    }
}

TEST(Cp1251, ExactlyTheCharactersOfTheCodePageEncode)
{
    Iconv encoder("CP1251", "UTF-32LE");
    ASSERT_TRUE(encoder.usable());
    int encodable = 0;
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const auto ours = UnicodeToCp1251(c);
        encodable += ours.has_value();
        if (c == 0x98) {
            EXPECT_EQ(ours, 0x98);
            continue;
        }
        const auto reference = encoder.convert(utf32le(c));
        ASSERT_EQ(ours.has_value(), reference.has_value()) << "U+" << std::hex << unsigned(c);
        if (ours) {
            EXPECT_EQ(std::string(1, static_cast<char>(*ours)), *reference)
                << "U+" << std::hex << unsigned(c);
        }
    }
    EXPECT_EQ(encodable, 256);
    EXPECT_FALSE(UnicodeToCp1251(0x1F600));
}

// Texts take a shorter way than single characters; both must agree for every character, and
// a character beside others must not change how they convert.
TEST(Cp1251, ATextConvertsAsItsCharactersDo)
{
    Iconv toUtf8("UTF-8", "UTF-32LE");
    ASSERT_TRUE(toUtf8.usable());
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const auto utf8 = toUtf8.convert(utf32le(c));
        ASSERT_TRUE(utf8) << "U+" << std::hex << unsigned(c);
        const auto one = UnicodeToCp1251(c);
        const auto text = Utf8ToCp1251("a" + *utf8 + "\xD0\xAF");
        if (!one) {
            EXPECT_EQ(text, std::nullopt) << "U+" << std::hex << unsigned(c);
            continue;
        }
        EXPECT_EQ(text, "a" + std::string(1, static_cast<char>(*one)) + "\xDF")
            << "U+" << std::hex << unsigned(c);
    }
}

TEST(Cp1251, AllBytesSurviveARoundTripThroughUtf8)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
}

TEST(Cp1251, KnownLettersAndSigns)
{
    struct Case {
        const char *utf8;
        const char *bytes;
    } const cases[] = {
        {"Иванов", "\xC8\xE2\xE0\xED\xEE\xE2"},
        {"Ёлка ёж", "\xA8\xEB\xEA\xE0 \xB8\xE6"},
        {"№5 €", "\xB9"
                 "5 \x88"},
        {"Ґґ Її Єє Ўў", "\xA5\xB4 \xAF\xBF \xAA\xBA \xA1\xA2"},
        {"a-1", "a-1"},
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Utf8ToCp1251(c.utf8), std::string(c.bytes)) << c.utf8;
        EXPECT_EQ(Cp1251ToUtf8(c.bytes), c.utf8);
    }
}

TEST(Cp1251, TextWithACharacterOutsideTheCodePageOrBrokenUtf8IsRefused)
{
    const char *refused[] = {
        "Müller", // U+00FC
        "漢字",   // CJK
        "smile \xF0\x9F\x98\x80",
        "\xC0\x80",         // overlong zero
        "\xE0\x80\xAF",     // overlong slash
        "\xED\xA0\x80",     // a UTF-16 surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xD0",             // cut inside a character
        "\x80",             // a lone continuation byte
        "\xFF",
    };
    for (const char *text : refused) {
        EXPECT_EQ(Utf8ToCp1251(text), std::nullopt) << text;
        EXPECT_FALSE(CanStoreText(text));
    }
    EXPECT_TRUE(CanStoreText("Пётр, тел. 8-800"));
    EXPECT_TRUE(IsCp1251Char(U'Я'));
    EXPECT_FALSE(IsCp1251Char(U'ü'));
}

} // namespace
} // namespace phonebook
