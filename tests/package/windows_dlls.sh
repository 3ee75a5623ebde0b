#!/usr/bin/env bash
# Every DLL the Windows programs import is one Windows itself has, so the packages
# need to carry none. A new dependency shows here before a pilot's PC misses it.
#
#   windows_dlls.sh OBJDUMP EXE...
set -uo pipefail
objdump=$1
shift
# Windows 10's own DLLs; the api-ms-win-* sets are forwarders the system provides.
system_dlls=" advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll dwmapi.dll gdi32.dll imm32.dll
 kernel32.dll msvcrt.dll ntdll.dll ole32.dll oleaut32.dll opengl32.dll secur32.dll shell32.dll shlwapi.dll
 user32.dll userenv.dll uxtheme.dll version.dll winhttp.dll winmm.dll ws2_32.dll "
status=0
for exe in "$@"; do
  dlls=$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | tr -d '\r')
  [ -n "$dlls" ] || { echo "FAIL: no imports read from $exe"; exit 1; }
  for dll in $dlls; do
    case $dll in api-ms-win-*) continue ;; esac
    if [[ $system_dlls != *" $dll "* ]]; then
      echo "FAIL: $(basename "$exe") needs $dll, which is not part of Windows"
      status=1
    fi
  done
  echo "$(basename "$exe"): $(echo $dlls)"
done
exit $status
