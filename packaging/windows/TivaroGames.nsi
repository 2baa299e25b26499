; Setup of both games for 64-bit Windows: per machine, in Simplified Chinese.
;
;   makensis -DBOXES_EXE=<TivaroBoxes.exe> -DSNAKE_EXE=<TivaroSnake.exe> -DOUTPUT_DIR=<folder>
;            [-DVERSION=1.0.0.0] TivaroGames.nsi
;
; writes <folder>/TivaroGames-<version>-setup.exe. /S installs silently; /D=<folder> (last, unquoted)
; picks the folder. The uninstaller takes /S as well.
;
; Both refuse to change anything while TivaroBoxes.exe or TivaroSnake.exe runs from the install
; folder: interactively they ask to close it (Retry, Cancel); under /S they exit with code 3.
; The uninstaller exits with code 4 when one of our files could not be removed; it then keeps
; the Add/Remove Programs entry, so that it can be run again. (An uninstaller started from its
; folder hands over to a copy of itself and exits 0 at once; run it with _?=<folder> to get its
; exit code, as NSIS documents.)

!ifndef BOXES_EXE | SNAKE_EXE | OUTPUT_DIR
  !error "define BOXES_EXE, SNAKE_EXE and OUTPUT_DIR (makensis -DBOXES_EXE=... -DSNAKE_EXE=... -DOUTPUT_DIR=...)"
!endif
!ifndef VERSION
  !define VERSION 1.0.0.0
!endif

; Debian's Wine runs only 64-bit programs, and the games are 64-bit anyway.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin
; A file that cannot be written stops the setup: skipped, it would leave a mixed install.
AllowSkipFiles off

!define PRODUCT "Tivaro 游戏"
!define COMPANY "Tivaro"
; One id for every version, so that installing again replaces the entry.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TivaroGames"
!define UNINSTALLER "uninstall.exe"
!define ICON "${__FILEDIR__}/../../resources/cog_icon.ico"
!define EXIT_RUNNING 3
!define EXIT_NOT_REMOVED 4

Name "${PRODUCT}"
OutFile "${OUTPUT_DIR}/TivaroGames-${VERSION}-setup.exe"
InstallDir "$PROGRAMFILES64\Tivaro"
; Installing again goes to the folder of the install it updates.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${COMPANY}"
ShowInstDetails show
ShowUninstDetails show

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "运行 TivaroBoxes(&R)"
!define MUI_FINISHPAGE_RUN_FUNCTION StartBoxes

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "Copyright © ${COMPANY}"

; Links in the all-users Start menu and, when chosen, on the all-users desktop.
!macro Links folder
  CreateShortcut "${folder}\TivaroBoxes.lnk" "$INSTDIR\TivaroBoxes.exe"
  CreateShortcut "${folder}\TivaroSnake.lnk" "$INSTDIR\TivaroSnake.exe"
!macroend

; A program that runs cannot be opened for writing: Windows keeps its mapped image locked, and Wine
; does the same. Adds the name of file to $R1 when it is there and locked.
!macro AddIfLocked file
  ${If} ${FileExists} "$INSTDIR\${file}"
    ClearErrors
    FileOpen $R2 "$INSTDIR\${file}" a
    ${If} ${Errors}
      StrCpy $R1 "$R1$\r$\n${file}"
    ${Else}
      FileClose $R2
    ${EndIf}
  ${EndIf}
!macroend

; Returns once none of our programs in $INSTDIR runs; quits, with nothing changed, when the user
; cancels or under /S. Only copies in $INSTDIR are ours to replace or remove.
!macro WaitForOurPrograms un
  Function ${un}WaitForOurPrograms
    again:
      StrCpy $R1 ""
      !insertmacro AddIfLocked TivaroBoxes.exe
      !insertmacro AddIfLocked TivaroSnake.exe
      StrCmp $R1 "" done
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "以下程序正在运行：$R1$\r$\n$\r$\n请先关闭，然后点击“重试”。点击“取消”退出，不做任何更改。" \
        /SD IDCANCEL IDRETRY again
      SetErrorLevel ${EXIT_RUNNING}
      Quit
    done:
  FunctionEnd
!macroend
!insertmacro WaitForOurPrograms ""
!insertmacro WaitForOurPrograms "un."

Section "!TivaroBoxes 与 TivaroSnake" SecGames
  SectionIn RO
  Call WaitForOurPrograms
  SetOutPath "$INSTDIR"
  File "/oname=TivaroBoxes.exe" "${BOXES_EXE}"
  File "/oname=TivaroSnake.exe" "${SNAKE_EXE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  !insertmacro Links "$SMPROGRAMS"
SectionEnd

Section /o "桌面快捷方式" SecDesktop
  !insertmacro Links "$DESKTOP"
SectionEnd

; Adds the size of a file, in KB rounded up, to $0.
!macro AddSizeKB file
  ClearErrors
  FileOpen $1 "${file}" r
  ${IfNot} ${Errors}
    FileSeek $1 0 END $2
    FileClose $1
    IntOp $2 $2 + 1023
    IntOp $2 $2 / 1024
    IntOp $0 $0 + $2
  ${EndIf}
!macroend

Section "-Register"
  ; Our files only: the folder may hold the user's own.
  StrCpy $0 0
  !insertmacro AddSizeKB "$INSTDIR\TivaroBoxes.exe"
  !insertmacro AddSizeKB "$INSTDIR\TivaroSnake.exe"
  !insertmacro AddSizeKB "$INSTDIR\${UNINSTALLER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\TivaroBoxes.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

!macro Init
  SetShellVarContext all
  SetRegView 64
!macroend

Function .onInit
  !insertmacro Init
FunctionEnd

Function un.onInit
  !insertmacro Init
FunctionEnd

; The setup runs elevated; the game must not. Explorer starts it as the desktop's user.
Function StartBoxes
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\TivaroBoxes.exe"'
FunctionEnd

; Deletes our file in $INSTDIR; adds its name to $R1 when it is still there.
!macro RemoveOurFile file
  Delete "$INSTDIR\${file}"
  ${If} ${FileExists} "$INSTDIR\${file}"
    StrCpy $R1 "$R1$\r$\n${file}"
  ${EndIf}
!macroend

; Our files by name, then the folder only if nothing else is left in it: the user may have
; chosen a folder that holds files of their own. While one of our files stays, so do the
; shortcuts and the entry, and the uninstall fails: running it again finishes it.
Section "Uninstall"
  Call un.WaitForOurPrograms
  StrCpy $R1 ""
  !insertmacro RemoveOurFile TivaroBoxes.exe
  !insertmacro RemoveOurFile TivaroSnake.exe
  ; Run in place (_?=), the uninstaller cannot delete itself: its caller does.
  ${If} $EXEDIR == $INSTDIR
    Delete "$INSTDIR\${UNINSTALLER}"
  ${Else}
    !insertmacro RemoveOurFile ${UNINSTALLER}
  ${EndIf}
  ${If} $R1 != ""
    MessageBox MB_OK|MB_ICONSTOP "无法删除以下文件：$\r$\n$R1$\r$\n$\r$\n卸载未完成。请关闭使用它们的程序，然后再次卸载。" /SD IDOK
    SetErrorLevel ${EXIT_NOT_REMOVED}
    Abort
  ${EndIf}
  Delete "$SMPROGRAMS\TivaroBoxes.lnk"
  Delete "$SMPROGRAMS\TivaroSnake.lnk"
  Delete "$DESKTOP\TivaroBoxes.lnk"
  Delete "$DESKTOP\TivaroSnake.lnk"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
