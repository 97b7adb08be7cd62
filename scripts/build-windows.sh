#!/usr/bin/env bash
# Builds Orvanta.exe for 64-bit Windows with MinGW-w64 against the libraries of
# scripts/build-windows-sdk.sh, the Windows test programs beside it, and the portable zip
# Orvanta-<version>-win64.zip (CPack's ZIP generator): the program, the DLLs it loads, the
# Qt plugins and the icon. Orvanta.ini appears beside the program on its first run.
#   bash scripts/build-windows.sh [build dir]      (default: build-win-program)
# Prints the zip's path last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-win-program}

if ! sdk=$(bash "$root/scripts/build-windows-sdk.sh" --prefix); then
  echo "build-windows: the Windows libraries are not built on this machine yet;" \
       "build them once with: bash scripts/build-windows-sdk.sh" >&2
  exit 1
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" -DORVANTA_WINDOWS_SDK="$sdk" \
  -DCMAKE_BUILD_TYPE=Release -DORVANTA_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$dir" --parallel "${ORVANTA_JOBS:-2}"
rm -f "$dir"/Orvanta-*-win64.zip
(cd "$dir" && cpack -G ZIP >/dev/null)
ls "$dir"/Orvanta-*-win64.zip
