; Setup of both games for 64-bit Windows: per machine, in Simplified Chinese.
;
;   makensis -DBOXES_EXE=<TivaroBoxes.exe> -DSNAKE_EXE=<TivaroSnake.exe> -DOUTPUT_DIR=<folder>
;            [-DVERSION=1.0.0.0] TivaroGames.nsi
;
; writes <folder>/TivaroGames-<version>-setup.exe. /S installs silently; /D=<folder> (last, unquoted)
; picks the folder. The uninstaller takes /S as well.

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

!define PRODUCT "Tivaro 游戏"
!define COMPANY "Tivaro"
; One id for every version, so that installing again replaces the entry.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TivaroGames"
!define UNINSTALLER "uninstall.exe"
!define ICON "${__FILEDIR__}/../../resources/cog_icon.ico"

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

Section "!TivaroBoxes 与 TivaroSnake" SecGames
  SectionIn RO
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

; Our files by name, then the folder only if nothing else is left in it: the user may have
; chosen a folder that holds files of their own.
Section "Uninstall"
  Delete "$SMPROGRAMS\TivaroBoxes.lnk"
  Delete "$SMPROGRAMS\TivaroSnake.lnk"
  Delete "$DESKTOP\TivaroBoxes.lnk"
  Delete "$DESKTOP\TivaroSnake.lnk"
  Delete "$INSTDIR\TivaroBoxes.exe"
  Delete "$INSTDIR\TivaroSnake.exe"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
