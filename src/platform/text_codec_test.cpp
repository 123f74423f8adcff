#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rezerv::platform {
namespace {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(TextCodec, EveryByteRoundTripsThroughUtf8) {
  const std::string bytes = AllBytes();
  EXPECT_EQ(EncodeWindows1251(DecodeWindows1251(bytes)), bytes);
  EXPECT_EQ(EncodeKoi8r(DecodeKoi8r(bytes)), bytes);
}

// Characters of the published code pages at bytes that differ between them.
TEST(TextCodec, MatchesThePublishedCodePages) {
  struct Case {
    unsigned char byte;
    const char* windows1251;
    const char* koi8r;
  };
  const Case cases[] = {
      {0x80, "Ђ", "─"}, {0x88, "€", "┬"}, {0x98, "\xC2\x98", "≤"}, {0xA3, "Ј", "ё"},
      {0xA8, "Ё", "╗"}, {0xB3, "і", "Ё"}, {0xB8, "ё", "╦"},        {0xB9, "№", "╧"},
      {0xC0, "А", "ю"}, {0xC1, "Б", "а"}, {0xDF, "Я", "ъ"},        {0xE0, "а", "Ю"},
      {0xF0, "р", "П"}, {0xFF, "я", "Ъ"},
  };
  for (const Case& c : cases) {
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(DecodeWindows1251(byte), c.windows1251) << int(c.byte);
    EXPECT_EQ(DecodeKoi8r(byte), c.koi8r) << int(c.byte);
  }
  EXPECT_EQ(EncodeKoi8r("Резервное копирование выполнено!"),
            "\xf2\xc5\xda\xc5\xd2\xd7\xce\xcf\xc5 \xcb\xcf\xd0\xc9\xd2\xcf\xd7\xc1\xce\xc9\xc5 "
            "\xd7\xd9\xd0\xcf\xcc\xce\xc5\xce\xcf!");
}

TEST(TextCodec, CharactersWithoutAByte) {
  EXPECT_EQ(EncodeWindows1251("日本"), std::nullopt);
  EXPECT_EQ(EncodeKoi8r("Ђ"), std::nullopt);
  EXPECT_EQ(EncodeWindows1251Lossy("a日b"), "a?b");
  EXPECT_EQ(EncodeWindows1251("\xff"), std::nullopt);  // not UTF-8
  // An overlong form of "/" is no character at all, so it cannot become one in the code page.
  EXPECT_EQ(EncodeWindows1251("\xC0\xAF"), std::nullopt);
  EXPECT_EQ(EncodeWindows1251Lossy("a\xC0\xAF"
                                   "b\xE0\x80"),
            "a??b??");
}

TEST(TextCodec, TextFilesFallBackToUtf8WithBom) {
  constexpr auto k1251 = TextEncoding::kWindows1251;
  EXPECT_EQ(EncodeTextFile("Задача", k1251), "\xc7\xe0\xe4\xe0\xf7\xe0");
  EXPECT_EQ(DecodeTextFile("\xc7\xe0\xe4\xe0\xf7\xe0"), "Задача");
  const std::string mixed = "Задача 日本";
  const std::string bytes = EncodeTextFile(mixed, k1251);
  EXPECT_EQ(bytes, "\xEF\xBB\xBF" + mixed);
  EXPECT_EQ(DecodeTextFile(bytes), mixed);
  EXPECT_EQ(EncodeTextFileLines({"Задача", "ok"}, k1251), "\xc7\xe0\xe4\xe0\xf7\xe0\r\nok\r\n");
  EXPECT_EQ(EncodeTextFileLines({"a", mixed}, k1251),
            "\xEF\xBB\xBF"
            "a\r\n" +
                mixed + "\r\n");
}

// A file is read in the encoding its bytes show, and written back in it.
TEST(TextCodec, TextFilesKeepTheEncodingTheyWereReadIn) {
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    std::string text;
  };
  const Case cases[] = {
      {"empty", "", TextEncoding::kWindows1251, ""},
      {"ASCII", "BackupPath=/srv/\r\n", TextEncoding::kWindows1251, "BackupPath=/srv/\r\n"},
      {"Windows-1251", "\xc7\xe0\xe4\xe0\xf7\xe0", TextEncoding::kWindows1251, "Задача"},
      {"UTF-8 without a mark", "Name=Задача ✓", TextEncoding::kUtf8, "Name=Задача ✓"},
      {"UTF-8 with a mark", "\xEF\xBB\xBFName=Задача", TextEncoding::kUtf8WithBom, "Name=Задача"},
      {"a mark before ASCII",
       "\xEF\xBB\xBF"
       "a",
       TextEncoding::kUtf8WithBom, "a"},
      // Windows-1251 "Рђ" happens to be UTF-8 "А"; the next byte, a lead without its
      // continuation, shows the text is not UTF-8.
      {"Windows-1251 that breaks UTF-8", "\xd0\x90\xe0", TextEncoding::kWindows1251, "Рђа"},
      {"overlong form", "\xc0\xaf", TextEncoding::kWindows1251, "АЇ"},
      {"surrogate", "\xed\xa0\x80", TextEncoding::kWindows1251, "н\xc2\xa0Ђ"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", TextEncoding::kWindows1251, "фђЂЂ"},
      {"cut at the end", "ok \xd0", TextEncoding::kWindows1251, "ok Р"},
      {"four-byte character", "\xf0\x9f\x98\x80", TextEncoding::kUtf8, "\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectTextEncoding(c.bytes), c.encoding) << c.name;
    EXPECT_EQ(DecodeTextFile(c.bytes), c.text) << c.name;
    // What was read is written back byte for byte.
    EXPECT_EQ(EncodeTextFile(DecodeTextFile(c.bytes), c.encoding), c.bytes) << c.name;
    EXPECT_EQ(EncodeTextFileLines({DecodeTextFile(c.bytes)}, c.encoding), c.bytes + "\r\n")
        << c.name;
  }
  // A character without a Windows-1251 byte turns only a Windows-1251 file into UTF-8.
  EXPECT_EQ(EncodeTextFile("日本", TextEncoding::kUtf8), "日本");
  EXPECT_EQ(EncodeTextFile("日本", TextEncoding::kUtf8WithBom), "\xEF\xBB\xBF日本");
}

#ifdef _WIN32
TEST(TextCodec, LocalTextIsWindows1251OnWindows) {
  EXPECT_EQ(EncodeLocalText("*.бак"), "*.\xE1\xE0\xEA");
  EXPECT_EQ(DecodeLocalText("\xcd\xe5\xf2 \xf4\xe0\xe9\xeb\xe0"), "Нет файла");
}
#else
TEST(TextCodec, LocalTextIsUtf8OnPosix) {
  EXPECT_EQ(EncodeLocalText("*.бак"), "*.бак");
  EXPECT_EQ(DecodeLocalText("Нет файла"), "Нет файла");
  EXPECT_EQ(DecodeLocalText("\xcd\xe5\xf2"), "Нет");  // not UTF-8: an older Windows-1251 text
}
#endif

// UTF-16 as the Linux rar writes its error log: each character in two bytes, low byte first
// unless big_endian.
std::string Utf16(std::u16string_view text, bool big_endian = false) {
  std::string bytes;
  for (char16_t c : text) {
    const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

TEST(TextCodec, TheArchiverLogIsReadInTheEncodingItsByteOrderMarkNames) {
  using namespace std::literals;
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"UTF-16 LE, as the Linux rar writes it, its NULs dropped",
       "\xFF\xFE" + Utf16(u"--------  19 Dec 2026, archive /b/a.rar\0\n\n\0 10:06:34  Cannot open "
                          u"/d/Папка/файл.txt\n"sv),
       "--------  19 Dec 2026, archive /b/a.rar\n\n 10:06:34  Cannot open /d/Папка/файл.txt\n"},
      {"UTF-16 BE", "\xFE\xFF" + Utf16(u"Ошибка\r\n", true), "Ошибка\r\n"},
      {"a surrogate pair", "\xFF\xFE" + Utf16(u"a\U0001F600b"), "a\U0001F600b"},
      {"a lone surrogate", "\xFF\xFE" + Utf16(u"a") + std::string("\x00\xD8", 2) + Utf16(u"b"),
       "a\uFFFDb"},
      {"half a character at the end", "\xFF\xFE" + Utf16(u"ab") + "c", "ab\uFFFD"},
      {"UTF-8 with its mark", "\xEF\xBB\xBFОшибка", "Ошибка"},
      {"no mark: Windows-1251", "\xCE\xF8\xE8\xE1\xEA\xE0", "Ошибка"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeArchiverLog(c.bytes), c.text) << c.name;
}

TEST(TextCodec, AnsiLowerCase) {
  EXPECT_EQ(AnsiLowerCase("ABC xyz ЁЛКА Ёж ЯЩИК Ґ І Ї Є Ў"), "abc xyz ёлка ёж ящик ґ і ї є ў");
  EXPECT_EQ(AnsiLowerCase("\\\\SERVER\\Папка 1"), "\\\\server\\папка 1");
  EXPECT_EQ(AnsiLowerCase("ÄÖ"), "ÄÖ");  // not letters of the code page's alphabets
  // Malformed bytes stay as they are; a real U+FFFD is a character like any other.
  EXPECT_EQ(AnsiLowerCase("A\xC1\x81\xD0Б\uFFFD"), "a\xC1\x81\xD0б\uFFFD");
}

}  // namespace
}  // namespace rezerv::platform
