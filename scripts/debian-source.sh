# Sourced by the scripts that build libraries from Debian's source packages
# (build-windows-sdk.sh, build-ffmpeg.sh): the deb-src entries apt needs, the source
# versions it offers, and unpacking one source package. The caller defines say().

# Debian's archive has deb-src for the suites the machine already uses; the entry mirrors
# those (deb822 .sources files and one-line sources.list alike).
src_list=/etc/apt/sources.list.d/orvanta-deb-src.sources
have_deb_src() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null
}
add_deb_src() {
  local tmp
  tmp=$(mktemp)
  # deb822: every Debian paragraph of type deb, again as deb-src.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && [ "$f" != "$src_list" ] || continue
    awk -v RS= '/(^|\n)Types:[^\n]*(^|[ \t])deb([ \t\n]|$)/ && /URIs:[^\n]*debian/ {
      out = ""
      n = split($0, line, "\n")
      for (i = 1; i <= n; i++) {
        if (line[i] ~ /^#/) continue
        if (line[i] ~ /^Types:/) line[i] = "Types: deb-src"
        out = out line[i] "\n"
      }
      print out
    }' "$f" >>"$tmp"
  done
  # One-line format.
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb [^#]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$tmp.list" || true
    if [ -s "$tmp.list" ]; then cp "$tmp.list" /etc/apt/sources.list.d/orvanta-deb-src.list; fi
    rm -f "$tmp.list"
  fi
  if [ -s "$tmp" ]; then cp "$tmp" "$src_list"; fi
  rm -f "$tmp"
  apt-get update -qq
}

# Source versions from apt; empty when apt knows no sources yet.
source_version() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -V | tail -1
}

# Unpacks a source package (Debian's patches applied) once into DIR; prints its folder.
fetch_source() {  # fetch_source PACKAGE VERSION DIR
  local pkg=$1 ver=$2 parent=$3 upstream dir
  upstream=${ver#*:}
  upstream=${upstream%-*}
  dir="$parent/$pkg-$upstream"
  if [ ! -f "$dir/.orvanta-unpacked" ]; then
    rm -rf "$dir"
    mkdir -p "$parent"
    (cd "$parent" && apt-get source -qq "$pkg=$ver" >/dev/null 2>&1) || \
      { say "apt-get source $pkg=$ver failed"; return 1; }
    [ -d "$dir" ] || { say "no $dir after apt-get source"; return 1; }
    touch "$dir/.orvanta-unpacked"
  fi
  echo "$dir"
}
