; The Windows installer: the VST 2 DLL into a VST folder the user picks, the VST3 bundle and the
; CLAP file into the shared plug-in folders of 64-bit hosts, an uninstaller, and the entry that
; Windows lists under installed programs. scripts/package.sh compiles it with
;   makensis -XTarget amd64-unicode -DVERSION=.. -DVST2_DLL=.. -DVST3_BUNDLE=.. -DCLAP_FILE=.. -DOUTFILE=..
; and, when a certificate is configured, -DSIGN_COMMAND=.. which signs the uninstaller before it is
; embedded. Silent use: setup.exe /S [/D=<VST 2 folder>]; uninstall.exe /S.

Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!macro ZEPHYL_REQUIRE name
  !ifndef ${name}
    !error "${name} must be defined (-D${name}=...)"
  !endif
!macroend
!insertmacro ZEPHYL_REQUIRE VERSION
!insertmacro ZEPHYL_REQUIRE VST2_DLL
!insertmacro ZEPHYL_REQUIRE VST3_BUNDLE
!insertmacro ZEPHYL_REQUIRE CLAP_FILE
!insertmacro ZEPHYL_REQUIRE OUTFILE

!define PRODUCT "OrvaneZephyl"
!define PUBLISHER "Orvane Audio LLC"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define PRODUCT_KEY "Software\Orvane Audio\${PRODUCT}"

!ifdef SIGN_COMMAND
  ; %1 is the uninstaller makensis is about to embed; the command signs it in place.
  !uninstfinalize '${SIGN_COMMAND} "%1"' = 0
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; $INSTDIR is the VST 2 folder (the directory page and /D= set it); the rest has fixed homes.
InstallDir "$COMMONFILES64\VST2"
BrandingText "${PUBLISHER}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Var AppDir ; where the uninstaller lives

!define MUI_ABORTWARNING
!define MUI_DIRECTORYPAGE_TEXT_TOP "The VST 2 plug-in (OrvaneZephyl.dll) goes into the folder your VST 2 host scans. The VST3 and CLAP plug-ins always go into the shared folders $COMMONFILES64\VST3 and $COMMONFILES64\CLAP, where every host looks for them."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "VST 2 plug-in folder"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  StrCpy $AppDir "$PROGRAMFILES64\Orvane Audio\${PRODUCT}"
  ; /D= on the command line has already set $INSTDIR and wins. Otherwise: the folder of an
  ; earlier installation, else the VST 2 folder hosts agree on in the registry, else the default.
  ${If} $INSTDIR == "$COMMONFILES64\VST2"
    ReadRegStr $0 HKLM "${PRODUCT_KEY}" "VST2Folder"
    ${If} $0 == ""
      ReadRegStr $0 HKLM "Software\VST" "VSTPluginsPath"
    ${EndIf}
    ${If} $0 != ""
      StrCpy $INSTDIR $0
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "OrvaneZephyl" SecMain
  SectionIn RO
  SetRegView 64
  SetOverwrite on

  SetOutPath "$INSTDIR"
  File "/oname=${PRODUCT}.dll" "${VST2_DLL}"

  SetOutPath "$COMMONFILES64\VST3\${PRODUCT}.vst3\Contents\x86_64-win"
  File "/oname=${PRODUCT}.vst3" "${VST3_BUNDLE}\Contents\x86_64-win\${PRODUCT}.vst3"

  SetOutPath "$COMMONFILES64\CLAP"
  File "/oname=${PRODUCT}.clap" "${CLAP_FILE}"

  SetOutPath "$AppDir"
  WriteUninstaller "$AppDir\uninstall.exe"

  WriteRegStr HKLM "${PRODUCT_KEY}" "VST2Folder" "$INSTDIR"
  WriteRegStr HKLM "${PRODUCT_KEY}" "Version" "${VERSION}"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION} (VST 2, VST3, CLAP)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$AppDir"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$AppDir\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$AppDir\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; Kilobytes, as the installed programs list shows it.
  SectionGetSize ${SecMain} $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetRegView 64
  ReadRegStr $0 HKLM "${PRODUCT_KEY}" "VST2Folder"
  ${If} $0 != ""
    Delete "$0\${PRODUCT}.dll"
  ${EndIf}
  Delete "$COMMONFILES64\VST3\${PRODUCT}.vst3\Contents\x86_64-win\${PRODUCT}.vst3"
  RMDir "$COMMONFILES64\VST3\${PRODUCT}.vst3\Contents\x86_64-win"
  RMDir "$COMMONFILES64\VST3\${PRODUCT}.vst3\Contents"
  RMDir "$COMMONFILES64\VST3\${PRODUCT}.vst3"
  Delete "$COMMONFILES64\CLAP\${PRODUCT}.clap"

  ; $INSTDIR is the uninstaller's own folder here.
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\Orvane Audio"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${PRODUCT_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Orvane Audio"
SectionEnd
