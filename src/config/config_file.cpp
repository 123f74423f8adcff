// Placeholder until the configuration file lands.
#include "config/config_file.h"
namespace rezerv {
void ReadConfiguration(ProgramState&) {}
void SaveConfiguration(ProgramState& state) { state.log.WriteClosingLines(state.settings.ReportType); }
}  // namespace rezerv
