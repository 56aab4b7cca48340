; The Windows installer: for the current user, without administrator rights, below the
; user's own programs folder; a Start-menu entry, an optional desktop shortcut, an
; uninstaller registered for the user. Pages in Hebrew; /S installs silently. A running
; copy is asked to end (velitrum.exe --quit) before its file is replaced or removed, and
; after a silent update the new version serves again where one was running.
; Given by the build: VERSION, PROGRAM (velitrum.exe), ICON, OUTFILE, and SIGN, the command
; that signs an executable in place when a certificate is given (scripts/sign-windows):
; the installer and the uninstaller it writes are both signed.
Target amd64-unicode  ; a 64-bit installer for the 64-bit program
!ifdef SIGN
  !finalize '"${SIGN}" "%1"' = 0
  !uninstfinalize '"${SIGN}" "%1" uninstall.exe' = 0
!endif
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
!include "LogicLib.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Hebrew"

!define STILL_OPEN "Velitrum פתוחה. לסגור אותה ולהמשיך?"
!define OTHER_USER "את Velitrum מתקינים מתוך החשבון של מי שישתמש בה, ובלי הרשאות מנהל. הפעילו את ההתקנה שוב מתוך החשבון הזה, בלחיצה כפולה רגילה."

; The exit code of "velitrum.exe --quit" when a copy was running and has ended.
!define QUIT_ENDED 3

Var WasRunning

; Removes $INSTDIR\velitrum.exe once no running copy holds it, trying for 5 s (a copy
; that has just let go of its port takes a moment to end). $0: 1 when it is gone.
!macro RemoveProgramFile un
Function ${un}RemoveProgramFile
  StrCpy $1 0
  ${Do}
    Delete "$INSTDIR\velitrum.exe"
    ${IfNot} ${FileExists} "$INSTDIR\velitrum.exe"
      StrCpy $0 1
      Return
    ${EndIf}
    IntOp $1 $1 + 1
    ${If} $1 >= 20
      StrCpy $0 0
      Return
    ${EndIf}
    Sleep 250
  ${Loop}
FunctionEnd

; Stops the copy that runs, asking it with quitter (a velitrum.exe that knows --quit), then
; removes the program's file. A copy that will not end: the user is asked whether to
; close it (a silent run closes it); the answer no, or a file that still cannot be removed,
; ends the run without installing (exit code 2), so no old program is ever left behind as
; if it were the new one.
Function ${un}StopProgram
  Pop $2  ; quitter
  StrCpy $WasRunning 0
  ${If} ${FileExists} "$2"
    ExecWait '"$2" --quit' $0
    ${If} $0 == ${QUIT_ENDED}
      StrCpy $WasRunning 1
    ${EndIf}
  ${EndIf}
  ${Do}
    Call ${un}RemoveProgramFile
    ${If} $0 == 1
      Return
    ${EndIf}
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_RIGHT|MB_RTLREADING "${STILL_OPEN}" /SD IDYES IDYES close
    SetErrorLevel 2
    Quit
    close:
    StrCpy $WasRunning 1
    ExecWait '"$SYSDIR\taskkill.exe" /F /IM velitrum.exe'
    Call ${un}RemoveProgramFile
    ${If} $0 == 1
      Return
    ${EndIf}
    ${If} ${Silent}
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${Loop}
FunctionEnd
!macroend
!insertmacro RemoveProgramFile ""
!insertmacro RemoveProgramFile "un."

; The new program, unpacked beside the installer, does what the installer asks of the
; system (velitrum.exe --quit, --desktop-user, --start). An installer run with another
; account's rights (an administrator's password typed for this user) would put the program
; in that account's profile: it asks to be run from the user's own account instead.
Function .onInit
  InitPluginsDir
  File "/oname=$PLUGINSDIR\velitrum-helper.exe" "${PROGRAM}"
  ExecWait '"$PLUGINSDIR\velitrum-helper.exe" --desktop-user' $0
  ${If} $0 == 1
    MessageBox MB_OK|MB_ICONINFORMATION|MB_RIGHT|MB_RTLREADING "${OTHER_USER}" /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
FunctionEnd

; Starts the installed program as the desktop's user, never with the installer's
; administrator rights.
Function StartProgram
  ExecWait '"$PLUGINSDIR\velitrum-helper.exe" --start "$INSTDIR\velitrum.exe"'
FunctionEnd

Section "${PRODUCT}" SecProgram
  SectionIn RO
  SetShellVarContext current
  ; The new program asks the copy on the port, of whatever version, to end.
  Push "$PLUGINSDIR\velitrum-helper.exe"
  Call StopProgram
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

; A silent update brings back the program that it stopped, without a window of its own:
; the windows that were open on the old one load themselves again from it. An interactive
; one leaves the start to the Finish page.
Function .onInstSuccess
  ${If} ${Silent}
  ${AndIf} $WasRunning == 1
    ExecWait '"$PLUGINSDIR\velitrum-helper.exe" --restart "$INSTDIR\velitrum.exe"'
  ${EndIf}
FunctionEnd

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
  ; The installed program, of this uninstaller's version, asks the running copy to end.
  Push "$INSTDIR\velitrum.exe"
  Call un.StopProgram
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir /r "$LOCALAPPDATA\${APP_ID}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
