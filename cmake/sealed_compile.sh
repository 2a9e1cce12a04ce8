#!/bin/sh
# Runs one compile of a library or program whose headers are sealed (see
# velta_seal_headers in Velta.cmake) and holds it to the seal by the
# compiler's own account of the files it read: its dependency file (-MF).
# The include folders a sealed target is given hold only the headers of its
# own folders and of the libraries it links, but the compiler looks for a
# name in quotes in the including file's folder first, so that
# "../report/picture.h" from a file of the source tree reaches any header of
# the tree. Every header of the source tree the compile read must therefore
# be one that one of its include folders (-I, -isystem, -iquote) holds under
# the same path from the tree's root; the file compiled and the files of the
# build tree and of the system are left out. A compile that read another
# fails, naming the header, and its object file is removed.
#
#   sealed_compile.sh <source tree> <build tree> <compile command...>
src=$1
bin=$2
shift 2
"$@" || exit $?

depfile=
object=
source=
dirs=
take=
for arg in "$@"; do
  case $take in
  MF) depfile=$arg ;;
  o) object=$arg ;;
  c) source=$arg ;;
  I) dirs="$dirs
$arg" ;;
  esac
  [ -n "$take" ] && take= && continue
  case $arg in
  -MF) take=MF ;;
  -MF*) depfile=${arg#-MF} ;;
  -o) take=o ;;
  -c) take=c ;;
  -I | -isystem | -iquote) take=I ;;
  -I*) dirs="$dirs
${arg#-I}" ;;
  -isystem*) dirs="$dirs
${arg#-isystem}" ;;
  -iquote*) dirs="$dirs
${arg#-iquote}" ;;
  esac
done
[ -n "$depfile" ] && [ -f "$depfile" ] || exit 0

awk -v src="$src" -v bin="$bin" -v cwd="$PWD" -v dirs="$dirs" -v source="$source" '
# The path made absolute and plain, as the kernel reads it where no link
# stands on the way (the include folders hold links to files only).
function plain(p,    n, parts, kept, i, k, out) {
  if (p !~ /^\//) p = cwd "/" p
  n = split(p, parts, "/")
  k = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "" || parts[i] == ".") continue
    if (parts[i] == "..") { if (k > 0) k--; continue }
    kept[++k] = parts[i]
  }
  out = ""
  for (i = 1; i <= k; i++) out = out "/" kept[i]
  return out == "" ? "/" : out
}
function within(p, folder) { return substr(p, 1, length(folder) + 1) == folder "/" }
function exists(f,    line, r) { r = (getline line < f); close(f); return r >= 0 }
BEGIN {
  src = plain(src); bin = plain(bin); source = plain(source)
  n = split(dirs, list, "\n")
  for (i = 1; i <= n; i++) if (list[i] != "") folders[++folder_count] = plain(list[i])
  bad = 0
}
{
  sub(/\\$/, "")
  for (i = 1; i <= NF; i++) {
    if ($i ~ /:$/) continue
    p = plain($i)
    if (p == source || within(p, bin) || !within(p, src) || seen[p]++) continue
    rel = substr(p, length(src) + 2)
    held = 0
    for (d = 1; d <= folder_count && !held; d++) held = exists(folders[d] "/" rel)
    if (!held) {
      printf "sealed_compile.sh: error: %s reads %s, which none of its include folders holds: a header of a library its target does not link, reached by a path from the including file'"'"'s folder. Include the header by its path from the tree'"'"'s root, from a library the target links.\n", substr(source, length(src) + 2), rel > "/dev/stderr"
      bad = 1
    }
  }
}
END { exit bad }
' "$depfile" && exit 0
[ -n "$object" ] && rm -f "$object"
exit 1
