#!/usr/bin/env python3
"""Writes a Backup.cfg for the whole-process benchmark of a batch start: N switched-on tasks of
which none is due today (or, with "due", every one, each archiving a source folder that
make_batch_config.py creates below PROGRAM_DIR), and M planned operations of which none is due.
With "stuck", two more operations due today that can never be carried out: one whose DirFrom is
no copy folder's code, and a move into the yearly folder, where a file stands in its way.

usage: make_batch_config.py PROGRAM_DIR BACKUP_DIR TASKS RECORDS [due] [stuck]
"""
import os
import datetime
import sys

program_dir, backup_dir, tasks, records = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
due = "due" in sys.argv[5:]
stuck = "stuck" in sys.argv[5:]
source = os.path.join(os.path.abspath(program_dir), "source")
if due:
    os.makedirs(source, exist_ok=True)
    open(os.path.join(source, "file.txt"), "w").close()
today = datetime.date.today().isoweekday()  # 1 = Monday ... 7 = Sunday
days = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]

lines = ["[Settings]", f"BackupPath={backup_dir}", "ReservedPath=", "DailyPath=Daily/",
         "PeriodicalyPath=Periodicaly/", "WeeklyPath=Weekly/", "MonthlyPath=Monthly/",
         "YearlyPath=Yearly/", "DiskQuota=0", "LogFileRowCount=1000", "ReportType=0",
         f"NumberOfTasks={tasks}", f"NumberOfSchedules={records + (2 if stuck else 0)}",
         "RAR_CompressMetod=3",
         "RAR_ShowMessage=0", "RAR_UseNTFSstream=0", "ActivateSort=1", "ShowFreeSpaceOnStartup=0",
         "ShowArchErrorOnLog=1", "SMTPServer=", "SMTPPort=25", "MailTo=", "MailFrom=",
         "MailPager=", "MailReportDetails=0"]
for n in range(1, tasks + 1):
    lines += [f"[Task{n}]", f"TaskName=Задача{n}",
              f'Directory="{source}"' if due else f'Directory="/srv/data/{n}"',
              "Exceptions=bak; tmp; ", "Daily=31", "Weekly=16"]
    lines += [f"WeeklyDay_{d}={1 if due or i + 1 != today else 0}" for i, d in enumerate(days)]
    lines += ["Monthly=12", "MonthlyFirstOrLastWeek=0", "Yearly=70", "YearlyMounth=0",
              "TaskOnOff=1", "TaskLastRun=01.01.2024", "TaskPassword="]
for n in range(1, records + 1):
    task = n % tasks + 1
    lines += [f"[Schedule{n}]", f"DirFrom={n % 5 + 1}", f"DirTo={n % 6}",
              f"FileName=2024{n % 12 + 1:02d}{n % 28 + 1:02d}_Задача{task}.rar",
              f"Date=2099{n % 12 + 1:02d}{n % 28 + 1:02d}"]
if stuck:
    day = datetime.date.today().strftime("%Y%m%d")
    for n, (dir_from, dir_to) in enumerate([("9", "0"), ("1", "5")], records + 1):
        lines += [f"[Schedule{n}]", f"DirFrom={dir_from}", f"DirTo={dir_to}",
                  "FileName=20240101_Задача1.rar", f"Date={day}"]
    os.makedirs(backup_dir, exist_ok=True)
    open(os.path.join(backup_dir, "Yearly"), "w").close()
with open(f"{program_dir}/Backup.cfg", "wb") as out:
    out.write(("\r\n".join(lines) + "\r\n").encode("cp1251"))
