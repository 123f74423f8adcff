// Placeholder until the backup run lands.
#include "backup/backup_run.h"
namespace rezerv {
void RunTasks(ProgramState&) {}
}  // namespace rezerv
