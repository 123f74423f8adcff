#pragma once
// The re-test of older copies: after the new archives, a batch run has the archiver test a few
// of the copies already on disk, those tested longest ago first, within RecheckMinutes, so that
// a copy that went bad on the disk is found while its task still makes new ones. The day of
// each copy's last test is kept in the index of its root (recheck_index.h).

#include "core/program_state.h"

namespace rezerv {

// A copy is tested again no sooner than this many days after its last test, so that a run tests
// a few copies, not all of them every day.
inline constexpr int kRetestIntervalDays = 30;

// Re-tests copies of the tasks in the task list (FindCopies, both roots) with "rar t" and the
// task's password, while less than RecheckMinutes have passed since it began (System::Now): the
// last test is started before the budget is spent and may end after it; the rest wait for the
// next run, which the level-0 line at the end counts. Nothing is done when RecheckMinutes is 0.
//
// Order: the copies never tested first, then by the day of their last test, then the older
// copy first. A copy without an index entry counts as tested on the day it was made when
// VerifyArchives is on (every new archive is tested then), else as never tested. Copies made
// today, copies tested fewer than kRetestIntervalDays days ago and those of a task whose password
// cannot be opened are passed over.
//
// Outcomes, each logged:
//  - passed (code 0): level 0; its entry gets today's date.
//  - damaged (codes 1, 2, 3: broken data, no archive at all): an error line with the archiver's
//    messages and a pager line naming the task and the file; the copy is renamed in its folder
//    to its damaged name ("yyyymmdd_<task>.damaged.rar", damaged_archive.h), so the newest-copy
//    guard and every count of copies pass it by; its planned moves and deletion are dropped
//    (logged); the index keeps it as a damaged copy, which the one-damaged-archive-per-task rule
//    of new archives never deletes. When the rename fails the copy stays as it is, named in the
//    error line.
//  - the task's password does not open it (code 11): a warning; its entry gets today's date, so
//    that the next copies are tested first, and it is not set aside.
//  - the test could not run (not started, another code, ended by a signal): an error line and a
//    pager line; a signal (the run is being stopped) ends the re-tests.
// Returns false when a copy was found damaged, a test could not run or an index could not be
// written (an error line naming it), so that the run ends with code 2.
bool RecheckOldCopies(ProgramState& state);

}  // namespace rezerv
