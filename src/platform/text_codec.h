#pragma once
// Single-byte Cyrillic code pages and the text files' encodings. Inside the program every text
// is UTF-8; the codecs translate at the edges (files on disk, pager lines).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rezerv::platform {

// UTF-8 -> Windows-1251. std::nullopt when a character has no Windows-1251 byte (or the input
// is not valid UTF-8).
std::optional<std::string> EncodeWindows1251(std::string_view utf8);
// Windows-1251 -> UTF-8. Every byte has a character (0x98, unassigned, maps to U+0098).
std::string DecodeWindows1251(std::string_view bytes);

// UTF-8 -> KOI8-R (RFC 1489); std::nullopt when a character has no KOI8-R byte.
std::optional<std::string> EncodeKoi8r(std::string_view utf8);
std::string DecodeKoi8r(std::string_view bytes);

// UTF-8 -> Windows-1251 bytes, a character without a byte becoming '?'. For texts that must be
// single-byte whatever they hold (the task name in a pager line).
std::string EncodeWindows1251Lossy(std::string_view utf8);
// Same for KOI8-R, for the program's fixed texts (all of which have KOI8-R bytes).
std::string EncodeKoi8rLossy(std::string_view utf8);

// The encodings of the program's text files (configuration, log) on disk.
enum class TextEncoding {
  kWindows1251,  // the program's own form, and that of every new file
  kUtf8,         // as a Linux editor writes it: no byte order mark
  kUtf8WithBom,
};

// The encoding a file's bytes are read in: a leading UTF-8 byte order mark means kUtf8WithBom;
// a text that is valid UTF-8 and holds at least one multi-byte sequence means kUtf8 (Windows-1251
// Cyrillic practically never is); anything else, plain ASCII included, kWindows1251.
TextEncoding DetectTextEncoding(std::string_view bytes);
// The text of a file in that encoding (a byte order mark dropped).
std::string DecodeTextFile(std::string_view bytes, TextEncoding encoding);
// The text of a file in the encoding DetectTextEncoding finds.
std::string DecodeTextFile(std::string_view bytes);

// The on-disk form of a text for a file read in that encoding, so a file keeps the encoding it
// was read in: UTF-8 stays UTF-8, with or without its byte order mark; Windows-1251 stays
// Windows-1251 when every character has a byte, otherwise it becomes UTF-8 preceded by a byte
// order mark, so nothing is lost.
std::string EncodeTextFile(std::string_view utf8, TextEncoding encoding);
// The same for lines, each followed by CR LF (without joining them first).
std::string EncodeTextFileLines(const std::vector<std::string>& lines, TextEncoding encoding);

// Texts exchanged with other programs (the archiver's mask list and error log) are in the
// system's own encoding: UTF-8 on POSIX, Windows-1251 on Windows.
std::string EncodeLocalText(std::string_view utf8);
// Reads such a text; on POSIX a text that is not valid UTF-8 is taken as Windows-1251.
std::string DecodeLocalText(std::string_view bytes);

// The archiver's error log: in the encoding its byte order mark names (the Linux rar writes
// UTF-16 little endian with one), the mark dropped; without a mark as DecodeLocalText reads it.
// UTF-16 that breaks off or holds a lone surrogate gives U+FFFD there; the NUL characters that
// the Linux rar writes around its lines are dropped.
std::string DecodeArchiverLog(std::string_view bytes);

// True when the text is well-formed UTF-8 (file names on POSIX need not be): no stray or missing
// continuation byte, no overlong form, no surrogate, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// The system's lower-casing of the Windows-1251 letters: Latin A-Z and Cyrillic А-Я, Ё; other
// characters are kept.
std::string AnsiLowerCase(std::string_view utf8);

// Whether bytes are well-formed UTF-8 (file names on POSIX need not be).
bool IsValidUtf8(std::string_view text);

}  // namespace rezerv::platform
