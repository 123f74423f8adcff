#pragma once
// The configuration file ProgramDir + ConfigFileName: [Settings], [Task<N>], [Schedule<N>].

#include <string>
#include <string_view>
#include <vector>

#include "core/program_state.h"

namespace rezerv {

// The reading step of LoadConfiguration: fills the settings and both tables and records its
// messages with WriteStartupLog. The file is read in the encoding it is found in (UTF-8 with or
// without a byte order mark, else Windows-1251), which RunContext::ConfigEncoding keeps. Throws
// Error, naming the section and the key, for damage: a whole-number setting missing or not a
// number, RAR_CompressMetod outside 0..5, VerifyArchives other than "0", "1" or empty, a negative
// count of rows or one that asks for more than 1,000 rows without a section, a NUL inside a
// value. Nothing is changed on disk then.
void ReadConfiguration(ProgramState& state);

// SaveConfiguration: gives the passwords their stored form (one read sealed and unchanged as it
// was read, any other sealed anew), writes the closing lines of the log block, recomputes
// NumberOfSchedules and
// replaces the configuration file atomically (mode 0600, CR LF, in the encoding it was read in;
// Windows-1251 for a new file). Throws Error when a value holds a CR, an LF or a NUL (before
// anything is written) or when the file cannot be written; the old file then stays as it was.
// A password that cannot be sealed (no key can be had) is never written in a form that loses it:
// one read in the clear is logged as "ВНИМАНИЕ! Не удалось защитить пароль задачи: " + TaskName
// and stored as it was read, and the save goes on; one typed in this process gets an error line
// in the log block, and Error is thrown with it after the closing lines, nothing written.
void SaveConfiguration(ProgramState& state);
// The same; the closing lines of the log block only when closing_lines is set (a window saves
// in the middle of its block after a run by hand).
void WriteConfigurationFile(ProgramState& state, bool closing_lines);

// A setting by its [Settings] key, as text in the form the file writes it: a text as it is, a
// number in decimal, a flag "1" or "0"; a password in the clear, as it is held in memory. Both
// throw std::invalid_argument for a key that [Settings] does not have.
std::string SettingText(const ProgramSettings& settings, std::string_view key);
// Takes such a text over into the setting of key: a flag is on for "1"; a number is converted
// with StrToInt or StrToUInt, which throw Error for a text that is not one.
void SetSettingText(ProgramSettings& settings, std::string_view key, std::string_view text);
// The keys of [Settings], in the order they are written.
std::vector<std::string_view> SettingKeys();

}  // namespace rezerv
