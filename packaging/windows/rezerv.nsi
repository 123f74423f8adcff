; The Windows installer of rezerv, made by "scripts/windows package" with makensis:
;   makensis -DVERSION=<x.y.z> -DSTAGE=<staged program folder> -DOUTFILE=<installer.exe> rezerv.nsi
; It installs the program folder into %ProgramFiles%\rezerv (the program, Qt's DLLs and plugins,
; the manual, the licence texts), a Start-menu entry for the window, and the daily scheduled task,
; registered disabled. The console archiver rar.exe is not shipped (its licence does not allow
; it); the last page says where it goes. Uninstalling removes what was installed and the task,
; and keeps what the program wrote: Backup.cfg, Backup.log, the copy folders and their copies.
; Silent: "setup.exe /S", "uninstall.exe /S".

Unicode true
; A 64-bit installer for a 64-bit program (and wine64 runs it without a 32-bit wine).
Target amd64-unicode
!include "MUI2.nsh"
!include "x64.nsh"

Name "rezerv ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\rezerv"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\rezerv"
!define TASK "rezerv"

!define MUI_FINISHPAGE_TITLE "Программа rezerv установлена"
!define MUI_FINISHPAGE_TEXT "Архиватор rar.exe в установку не входит: его лицензия не позволяет \
распространять его вместе с программой. Скопируйте консольный rar.exe (из установленного WinRAR) \
в папку программы:$\r$\n$\r$\n$INSTDIR$\r$\n$\r$\nЕжедневное задание rezerv (01:30, от имени \
SYSTEM) зарегистрировано выключенным. Заведите задания в окне программы (меню Пуск: rezerv), \
затем включите его командой$\r$\n$\r$\nschtasks /Change /TN rezerv /ENABLE"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "rezerv работает только в 64-разрядной Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "rezerv"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\rezerv.exe"
  File "${STAGE}\Qt6Core.dll"
  File "${STAGE}\Qt6Gui.dll"
  File "${STAGE}\Qt6Widgets.dll"
  File "${STAGE}\rezerv.txt"
  File "${STAGE}\rezerv-task.xml"
  SetOutPath "$INSTDIR\platforms"
  File "${STAGE}\platforms\qwindows.dll"
  SetOutPath "$INSTDIR\styles"
  File "${STAGE}\styles\qwindowsvistastyle.dll"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\licenses"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The window opens with any argument (without one, and with Backup.cfg, a batch run starts).
  CreateShortCut "$SMPROGRAMS\rezerv.lnk" "$INSTDIR\rezerv.exe" "window" "$INSTDIR\rezerv.exe" 0
  CreateShortCut "$SMPROGRAMS\rezerv (руководство).lnk" "$INSTDIR\rezerv.txt"

  ; The daily run, disabled until the administrator switches it on.
  nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Create /TN "${TASK}" /XML "$INSTDIR\rezerv-task.xml" /F'
  Pop $0
  ${If} $0 != 0
    DetailPrint "Задание ${TASK} не зарегистрировано (schtasks: $0)"
    MessageBox MB_ICONEXCLAMATION "Не удалось зарегистрировать задание ${TASK} \
      в планировщике (schtasks: $0)." /SD IDOK
    SetErrorLevel 2
  ${EndIf}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "rezerv"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "the rezerv developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: the folder stays with what the program wrote into it.
Section "Uninstall"
  SetShellVarContext all
  nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Delete /TN "${TASK}" /F'
  Pop $0
  Delete "$SMPROGRAMS\rezerv.lnk"
  Delete "$SMPROGRAMS\rezerv (руководство).lnk"
  Delete "$INSTDIR\rezerv.exe"
  Delete "$INSTDIR\Qt6Core.dll"
  Delete "$INSTDIR\Qt6Gui.dll"
  Delete "$INSTDIR\Qt6Widgets.dll"
  Delete "$INSTDIR\rezerv.txt"
  Delete "$INSTDIR\rezerv-task.xml"
  Delete "$INSTDIR\platforms\qwindows.dll"
  RMDir "$INSTDIR\platforms"
  Delete "$INSTDIR\styles\qwindowsvistastyle.dll"
  RMDir "$INSTDIR\styles"
  RMDir /r "$INSTDIR\licenses"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
