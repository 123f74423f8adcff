#include "platform/text_codec.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "platform/text_rules.h"
#include "platform/utf8.h"

namespace rezerv::platform {

namespace {

// Characters of the bytes 0x80..0xFF; the lower half of both code pages is ASCII.
// Windows-1251 leaves 0x98 unassigned: it stands for U+0098 so that every byte round-trips.
constexpr std::array<char16_t, 128> kWindows1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// KOI8-R as published in RFC 1489.
constexpr std::array<char16_t, 128> kKoi8r = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524, 0x252C, 0x2534, 0x253C, 0x2580,
    0x2584, 0x2588, 0x258C, 0x2590, 0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248,
    0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7, 0x2550, 0x2551, 0x2552, 0x0451,
    0x2553, 0x2554, 0x2555, 0x2556, 0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E,
    0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564, 0x2565, 0x2566, 0x2567, 0x2568, 0x2569,
    0x256A, 0x256B, 0x256C, 0x00A9, 0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x044F, 0x0440, 0x0441,
    0x0442, 0x0443, 0x0436, 0x0432, 0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413, 0x0425, 0x0418, 0x0419, 0x041A,
    0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,
};

// Eight bytes at a time: whether any of them has its high bit set (is not ASCII).
constexpr uint64_t kHighBits = 0x8080808080808080ULL;
inline uint64_t Load8(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

class Codec {
 public:
  explicit Codec(const std::array<char16_t, 128>& upper) : upper_(upper) {
    cyrillic_.fill(0);
    for (int b = 0; b < 0x80; ++b) {
      utf8_[b] = {static_cast<char>(b), 0, 0, 0};
      utf8_length_[b] = 1;
    }
    for (int i = 0; i < 128; ++i) {
      char16_t c = upper[i];
      // Every character of the upper half takes two or three bytes in UTF-8.
      if (c < 0x800) {
        utf8_[0x80 + i] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)),
                           0, 0};
        utf8_length_[0x80 + i] = 2;
      } else {
        utf8_[0x80 + i] = {static_cast<char>(0xE0 | (c >> 12)),
                           static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (c & 0x3F)), 0};
        utf8_length_[0x80 + i] = 3;
      }
      if (c >= 0x0400 && c < 0x0500) {
        cyrillic_[c - 0x0400] = static_cast<unsigned char>(0x80 + i);
      } else {
        other_.emplace(c, static_cast<unsigned char>(0x80 + i));
      }
    }
  }
  const std::array<char16_t, 128>& upper() const { return upper_; }
  // The UTF-8 form of a byte, padded to four bytes, and its length.
  const char* Utf8OfByte(unsigned char b) const { return utf8_[b].data(); }
  unsigned Utf8LengthOfByte(unsigned char b) const { return utf8_length_[b]; }
  // The byte of the character of a two-byte UTF-8 sequence led by 0xD0 or 0xD1, or -1.
  int ByteOfCyrillicPair(unsigned char lead, unsigned char next) const {
    const unsigned char byte = cyrillic_[((lead & 0x01) << 6) | (next & 0x3F)];
    return byte != 0 ? byte : -1;
  }
  // The byte of a character, or -1 when it has none.
  int ByteOf(char32_t c) const {
    if (c < 0x80) return static_cast<int>(c);
    if (c >= 0x0400 && c < 0x0500) return cyrillic_[c - 0x0400] != 0 ? cyrillic_[c - 0x0400] : -1;
    auto it = other_.find(c);
    return it == other_.end() ? -1 : it->second;
  }

 private:
  const std::array<char16_t, 128>& upper_;
  std::array<unsigned char, 256> cyrillic_;  // U+0400..U+04FF, 0 = no byte
  std::array<std::array<char, 4>, 256> utf8_;
  std::array<unsigned char, 256> utf8_length_;
  std::unordered_map<char32_t, unsigned char> other_;
};

const Codec& Windows1251() {
  static const Codec codec(kWindows1251);
  return codec;
}

const Codec& Koi8r() {
  static const Codec codec(kKoi8r);
  return codec;
}

// Both directions write into a buffer sized for the worst case and cut it to size at the end;
// runs of ASCII, most of every text, are copied eight bytes at a time.
//
// Writes the bytes of utf8 at to (room for utf8.size() bytes) and advances it; false when a
// character has no byte and lossy is off.
bool EncodeInto(const Codec& codec, std::string_view utf8, char*& to, bool lossy) {
  size_t pos = 0;
  const size_t size = utf8.size();
  const char* from = utf8.data();
  while (pos < size) {
    if (pos + 8 <= size && (Load8(from + pos) & kHighBits) == 0) {
      std::memcpy(to, from + pos, 8);
      to += 8;
      pos += 8;
      continue;
    }
    const unsigned char lead = static_cast<unsigned char>(from[pos]);
    if (lead < 0x80) {
      *to++ = static_cast<char>(lead);
      ++pos;
      continue;
    }
    int byte = -1;
    if ((lead == 0xD0 || lead == 0xD1) && pos + 1 < size &&
        (static_cast<unsigned char>(from[pos + 1]) & 0xC0) == 0x80) {
      // U+0400..U+047F, by far the most common non-ASCII text here: one table look-up.
      byte = codec.ByteOfCyrillicPair(lead, static_cast<unsigned char>(from[pos + 1]));
      pos += 2;
    } else {
      byte = codec.ByteOf(NextUtf8(utf8, pos));  // none for kReplacementCharacter
    }
    if (byte < 0) {
      if (!lossy) return false;
      byte = '?';
    }
    *to++ = static_cast<char>(byte);
  }
  return true;
}

std::optional<std::string> Encode(const Codec& codec, std::string_view utf8, bool lossy) {
  std::string out(utf8.size(), '\0');
  char* to = out.data();
  if (!EncodeInto(codec, utf8, to, lossy)) return std::nullopt;
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

std::string Decode(const Codec& codec, std::string_view bytes) {
  const size_t size = bytes.size();
  const unsigned char* from = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t length = 0;
  for (size_t i = 0; i < size; ++i) length += codec.Utf8LengthOfByte(from[i]);
  // One byte of slack: every character is stored as four bytes and the end moved by its length.
  std::string out(length + 3, '\0');
  char* to = out.data();
  size_t pos = 0;
  while (pos < size) {
    if (pos + 8 <= size && (Load8(bytes.data() + pos) & kHighBits) == 0) {
      std::memcpy(to, bytes.data() + pos, 8);
      to += 8;
      pos += 8;
      continue;
    }
    const unsigned char b = from[pos++];
    std::memcpy(to, codec.Utf8OfByte(b), 4);
    to += codec.Utf8LengthOfByte(b);
  }
  out.resize(length);
  return out;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

std::optional<std::string> EncodeWindows1251(std::string_view utf8) {
  return Encode(Windows1251(), utf8, false);
}
std::string DecodeWindows1251(std::string_view bytes) { return Decode(Windows1251(), bytes); }
std::optional<std::string> EncodeKoi8r(std::string_view utf8) {
  return Encode(Koi8r(), utf8, false);
}
std::string DecodeKoi8r(std::string_view bytes) { return Decode(Koi8r(), bytes); }
std::string EncodeWindows1251Lossy(std::string_view utf8) {
  return *Encode(Windows1251(), utf8, true);
}
std::string EncodeKoi8rLossy(std::string_view utf8) { return *Encode(Koi8r(), utf8, true); }

std::string EncodeTextFileLines(const std::vector<std::string>& lines, TextEncoding encoding) {
  if (encoding != TextEncoding::kWindows1251) {
    return (encoding == TextEncoding::kUtf8WithBom ? std::string(kBom) : std::string()) +
           JoinLinesCrlf(lines);
  }
  size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  std::string out(size, '\0');
  char* to = out.data();
  for (const auto& line : lines) {
    if (!EncodeInto(Windows1251(), line, to, false))
      return std::string(kBom) + JoinLinesCrlf(lines);
    *to++ = '\r';
    *to++ = '\n';
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

std::string EncodeTextFile(std::string_view utf8, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8) return std::string(utf8);
  if (encoding == TextEncoding::kWindows1251) {
    if (auto single = EncodeWindows1251(utf8)) return *std::move(single);
  }
  std::string out(kBom);
  out += utf8;
  return out;
}

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t pos = 0;
  while (pos < size) {
    if (pos + 8 <= size && (Load8(text.data() + pos) & kHighBits) == 0) {
      pos += 8;
      continue;
    }
    const unsigned char lead = p[pos];
    if (lead < 0x80) {
      ++pos;
      continue;
    }
    // The range of the second byte narrows for the leads whose shortest forms it would allow
    // to be overlong, surrogates or beyond U+10FFFF; the further bytes are plain continuations.
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (pos + length > size || p[pos + 1] < low || p[pos + 1] > high) return false;
    for (size_t i = 2; i < length; ++i) {
      if ((p[pos + i] & 0xC0) != 0x80) return false;
    }
    pos += length;
  }
  return true;
}

TextEncoding DetectTextEncoding(std::string_view bytes) {
  if (bytes.starts_with(kBom)) return TextEncoding::kUtf8WithBom;
  bool multi_byte = false;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      multi_byte = true;
      break;
    }
  }
  return multi_byte && IsValidUtf8(bytes) ? TextEncoding::kUtf8 : TextEncoding::kWindows1251;
}

std::string DecodeTextFile(std::string_view bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8WithBom:
      return std::string(bytes.starts_with(kBom) ? bytes.substr(kBom.size()) : bytes);
    case TextEncoding::kUtf8:
      return std::string(bytes);
    case TextEncoding::kWindows1251:
      break;
  }
  return DecodeWindows1251(bytes);
}

std::string DecodeTextFile(std::string_view bytes) {
  return DecodeTextFile(bytes, DetectTextEncoding(bytes));
}

std::string EncodeLocalText(std::string_view utf8) {
#ifdef _WIN32
  return EncodeWindows1251Lossy(utf8);
#else
  return std::string(utf8);
#endif
}

std::string DecodeLocalText(std::string_view bytes) {
#ifdef _WIN32
  return DecodeWindows1251(bytes);
#else
  return IsValidUtf8(bytes) ? std::string(bytes) : DecodeWindows1251(bytes);
#endif
}

namespace {

std::string DecodeUtf16(std::string_view bytes, bool big_endian) {
  constexpr uint32_t kReplacement = 0xFFFD;
  auto unit = [&](size_t i) -> uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]),
               b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  std::string out;
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const uint32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (u >= 0xD800 && u < 0xE000) {
      AppendUtf8(out, kReplacement);
    } else if (u != 0) {
      AppendUtf8(out, u);
    }
  }
  if (i < bytes.size()) AppendUtf8(out, kReplacement);  // half a character at the end
  return out;
}

}  // namespace

std::string DecodeArchiverLog(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return DecodeUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return DecodeUtf16(bytes.substr(2), true);
  if (bytes.starts_with(kBom)) return std::string(bytes.substr(kBom.size()));
  return DecodeLocalText(bytes);
}

std::string AnsiLowerCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t start = pos;
    char32_t c = NextUtf8(utf8, pos);
    if (c == kReplacementCharacter && pos == start + 1) {  // a malformed byte stays as it is
      out += utf8[start];
      continue;
    }
    if (c >= U'A' && c <= U'Z')
      c += 0x20;
    else if (c >= 0x0410 && c <= 0x042F)
      c += 0x20;  // А..Я
    else if (c == 0x0401)
      c = 0x0451;  // Ё
    else if (c >= 0x0400 && c <= 0x040F && Windows1251().ByteOf(c) >= 0)
      c += 0x50;  // Ђ Ѓ Є Ѕ І Ї Ј Љ Њ Ћ Ќ Ў Џ
    else if (c == 0x0490)
      c = 0x0491;  // Ґ
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace rezerv::platform
