#pragma once
// The record of the arguments the stand-in archiver was started with. When the environment
// variable kRecordedArgumentsVariable names a file, every start appends one record to it: each
// argument followed by a NUL, then a newline. Arguments never hold a NUL, so the record is exact.

#include <string>
#include <string_view>
#include <vector>

namespace rezerv::testing {

inline constexpr const char* kRecordedArgumentsVariable = "REZERV_STAND_IN_RAR_ARGS";

// One start's record.
std::string FormatRecordedArguments(const std::vector<std::string>& args);
// Every start's arguments from the file's bytes, in the order of the starts.
std::vector<std::vector<std::string>> ParseRecordedArguments(std::string_view bytes);

}  // namespace rezerv::testing
