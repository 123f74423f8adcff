#pragma once
// The settings as the settings dialog's fields hold them, the checks an apply makes before it
// takes anything over, and the settings that an accepted apply leaves.
//
// An apply is all or nothing: CheckSettingsInput refuses the first field that cannot be taken
// over, and only input that it accepts goes into AppliedSettings.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/program_state.h"

namespace rezerv {

// The fields of the dialog, as typed (texts are UTF-8), each under the [Settings] key of the
// setting it shows and in the form of SettingText (config_file.h): a text as typed, a number in
// decimal digits, a flag "1" or "0", a choice by its number.
struct SettingsInput {
  std::map<std::string, std::string, std::less<>> fields;
  // The reserve box; fields["ReservedPath"] is the reserve path trimmed of blanks at both ends.
  bool reserve_on = false;

  // The field of key; the empty text when there is none.
  std::string_view Field(std::string_view key) const;
};

struct SettingsRefusal {
  std::string key;      // the field's
  std::string message;  // names the field by its label; never holds what a field holds
};

// The label by which a message names the field of key, and the caption in front of the field
// (the label and ":", for the pager address a note on its code page). Throw std::invalid_argument
// for a key that has no label.
std::string_view SettingLabel(std::string_view key);
std::string SettingCaption(std::string_view key);

// True for the main root and the five sub-paths: an apply ends them with a separator, and a
// change of one moves the tree of copies.
bool IsCopyFolderSetting(std::string_view key);

// The first field that cannot be taken over, or std::nullopt when all can:
// - the main root and the five sub-paths must not be empty (blanks only count as empty);
// - a sub-path must stay below the root: not absolute, no ".." level, not the root itself (".");
//   and no two sub-paths may name the same folder (compared by platform::SameSubPath: "./Daily",
//   "Daily//" and "Daily/." are one folder);
// - the quota is a whole number from 0 to 4294967295, the log row count from 0 to 9999, the port
//   from 1 to 65535, each in plain decimal digits;
// - the security is 0, 1 or 2, and a login (a user that is not empty) needs 1 or 2: the mail
//   client never sends a password over a plain connection, so the security field is refused;
// - the stored file types are a list that MaskListProblem accepts;
// - the report address is empty or begins with http:// or https:// and a host, without blanks;
// - no text holds a control character (the reserve path only counts while reserve_on).
std::optional<SettingsRefusal> CheckSettingsInput(const SettingsInput& input);

// What keeps masks from being handed to the archiver as the list of one switch (the stored file
// types, "-ms" + masks), or std::nullopt for a list that it takes as masks only: masks joined by
// ";", none empty, each of Latin letters, digits and the characters "*?._~+#$", and at most as
// long as the configuration reader reads a value. So the list never holds a "-" or an "@" (by
// which the archiver would tell a switch or a list file), a blank, a quote or a path separator.
// The text follows "Поле "<label>" " or names the list in a start-up warning.
std::optional<std::string> MaskListProblem(std::string_view masks);

// The stored file types field after "Современные форматы": its masks in their order, empty ones
// left out, followed by each mask of kModernStoredTypes that it lacks.
std::string WithModernStoredTypes(std::string_view masks);

// The message for a stored LogFileRowCount that the dialog's field (four digit positions) cannot
// hold, outside 0..9999; std::nullopt for one it can. The dialog then leaves the field empty
// rather than show the value cut to four digits, so an apply never takes a cut value over.
std::optional<std::string> StoredRowCountProblem(int32_t row_count);

// The same checks for the fields of the mail server and the addresses only (from SMTPServer to
// MailPager): what a test message needs.
std::optional<SettingsRefusal> CheckMailInput(const SettingsInput& input);

// current with the mail server and the addresses of input that CheckMailInput accepted: the
// port converted, everything else as typed.
ProgramSettings MailSettings(const ProgramSettings& current, const SettingsInput& input);

// The settings after an apply of input that CheckSettingsInput accepted: every field of input
// taken over, the copy folders with a trailing separator appended where they lack one,
// ReservedPath empty while the reserve is off and "./" while it is on without a path. The
// settings that input has no field for (the counts) come from current.
ProgramSettings AppliedSettings(const ProgramSettings& current, const SettingsInput& input);

// True when an apply moves the tree of copies: BackupPath or a sub-path differs. The planned
// operations name their files by copy-folder code, so they would look in the new folders.
bool MovesCopyFolders(const ProgramSettings& before, const ProgramSettings& after);

}  // namespace rezerv
