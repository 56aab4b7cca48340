; The Windows installer: for the current user, without administrator rights, below the
; user's own programs folder; a Start-menu entry, an optional desktop shortcut, an
; uninstaller registered for the user. Pages in Hebrew; /S installs silently.
; Given by the build: VERSION, PROGRAM (velitrum.exe), ICON, OUTFILE.
Target amd64-unicode  ; a 64-bit installer for the 64-bit program
ManifestDPIAware true
SetCompressor /SOLID lzma

!define PRODUCT "Velitrum"
!define APP_ID "ParvexVelitrum"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1037 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1037 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1037 "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1037 "ProductVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1037 "CompanyName" "Parvex"
VIAddVersionKey /LANG=1037 "LegalCopyright" "Parvex"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\velitrum.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Hebrew"

Section "${PRODUCT}" SecProgram
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=velitrum.exe" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\velitrum.exe" "" "$INSTDIR\velitrum.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velitrum.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Parvex"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "קיצור דרך בשולחן העבודה" SecDesktop
  SetShellVarContext current
  CreateShortCut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\velitrum.exe" "" "$INSTDIR\velitrum.exe" 0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "התוכנה עצמה וקיצור דרך בתפריט התחל."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "קיצור דרך לתוכנה על שולחן העבודה."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Removes the program, its shortcuts, its registration and its browser profiles (the
; cache folder). The user's work stays: the settings folder below the roaming application
; data and the saved files in Documents are never touched.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  ; A copy still running (it ends by itself once its window has been closed a while)
  ; keeps its file: Windows then removes it at the next start.
  Delete /REBOOTOK "$INSTDIR\velitrum.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
  RMDir /r "$LOCALAPPDATA\${APP_ID}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
