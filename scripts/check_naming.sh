#!/usr/bin/env bash
# The naming rule: code, comments, tests, data, file names and commit
# messages speak of the system alone, as its own developer would. They never
# point into the design documents the work is planned from ("spec",
# "specification", a "Part 12.3" or "the Part", "piece-02", "overview.md")
# nor at the tracker's tickets ("issue 70", "issue55").
#
#   scripts/check_naming.sh               the test sentences below, then every
#                                         file of the tree (tracked and new, not
#                                         ignored) by content and name, then the
#                                         messages of the commits since
#                                         kFirstCheckedCommit
#   scripts/check_naming.sh --message F   one commit message (the commit-msg
#                                         hook: scripts/commit-msg)
#   scripts/check_naming.sh --self-test   the test sentences only
#
# Lists every offending line with its place and fails if there is one.
# Ordinary English stays allowed: "part of the plate", "the parts of a
# chain", "Parts a text is not held apart from", "a piece of the chain",
# "the file's format specifier". This file holds the patterns and their test
# sentences, so it and its test (scripts/tests/check_naming_test.py) are not
# searched.
set -euo pipefail
cd "$(dirname "$0")/.."

# The messages of the commits before this one stay as they were written
# (some name the branch of a ticket in their merge line); every later commit
# is checked.
readonly kFirstCheckedCommit=9ef4d55988da68b8cb4080d0dc796ae107d03605
# This file and its test hold the patterns' example sentences.
readonly kExamples=(scripts/check_naming.sh scripts/tests/check_naming_test.py)

# One Perl-compatible pattern per kind of reference.
readonly kPatterns=(
  # "specification(s)"; "spec(s)" as a document: "the spec", "per spec",
  # "the spec's", "spec says", "SPEC" (a list of file specs stays a name)
  '(?i)\bspecifications?\b'
  '\b(?i:the|a|this|that|our|its|their|per|see|in|from|by|to|as|of|with)\s+(?i:specs?)\b'
  '(?i)\bspecs?(?:\x27s\b|\s+says?\b)'
  '\bSPECS?\b'
  # a numbered section: "Part 3.102", "parts 2.101"
  '(?i:\bparts?)\s+\d+\.\d+'
  # a section as a thing: "the Part", "each Parts", "in Part" (capital P after
  # a determiner or preposition; "Part" at a sentence's start is ordinary)
  '\b(?i:the|a|an|this|that|these|those|each|every|its|their|our|which|whose|other|both|some|all|no|see|in|of|by|from|per|under|to|as|and|or|with|after|before)\s+Parts?\b'
  # a piece of the documents: "piece-02", "piece_1", "piece03"
  '(?i)\bpieces?(?:[-_]\d|0\d)'
  # the documents' overview file
  '(?i)\boverview\.md\b'
  # a ticket: "issue 70", "Issue #12", "issue55", "issues 70 and 71"
  '(?i)\bissues?[ _#-]*\d+'
)

# File names join words with "_", "-" and ".", which the patterns above take
# as parts of a word: "spec_notes.md", "issue70_fix.txt", "part_13_4.cpp".
readonly kNamePattern='(?i)(?:^|[/_.-])(?:spec(?:s|ifications?)?|pieces?[-_]?\d+|issues?[-_]?\d+|parts?[-_]?\d+(?:[-_.]\d+)?)(?=[/_.-]|$)'
readonly kBadNames=(
  'docs/spec_notes.md'
  'calc/etag/specification-checks.cpp'
  'SPEC.txt'
  'tests/issue70_fix_test.cpp'
  'notes/piece_2.md'
  'calc/part_13_4.cpp'
)
readonly kGoodNames=(
  'design/model/fuzz/corpus/multilang/four_parts'
  'tests/structure/probe_library/detail/probe_part.h'
  'app/widgets/specular.cpp'
  'cad/entities/tests/partial_arc_test.cpp'
  'data/issues_open.txt'
)

# Sentences the rule refuses and sentences it allows: the patterns are
# checked against both on every run.
readonly kBadSentences=(
  'as the spec says'
  'see the specs'
  'SPEC: the cone is checked first'
  'per spec'
  "the spec's rule"
  'spec says 0'
  'The specification gives 0 here'
  'read the specifications again'
  'Part 12.3 says so'
  'as in part 13.4'
  'Parts 3.102 and 4.102'
  'where the Part put it'
  'The Part gives the order'
  'the meanings the Parts give 0 stay'
  'each Part of the report'
  'in Part 7 of it'
  'taken from piece-02'
  'see piece_1 again'
  'the rule of piece03'
  'see overview.md'
  'fixes issue 70'
  'Issue #12: the loop'
  "Merge branch 'issue55'"
  'issues 70 and 71'
)
readonly kGoodSentences=(
  'the part of the plate under compression'
  'the parts of a chain'
  'Parts a text is not held apart from'
  'a piece of the chain'
  'the pieces of the dimension'
  'the format specifier of printf'
  'a value specified by the user'
  'specular light of the material'
  'std::vector<TTransferFileSpec> specs;'
  'for (const auto& [url, local] : files) specs.push_back({url, local, -1});'
  'timespec of the file'
  'ETAG 001 Part 5 for bonded anchors'
  'Part'
  'an expected value'
  'respects the limit'
  'the perspective view'
  'the overview table of the anchors'
  'the tissue of the plan'
  'an issue with the printer'
  "Merge branch 'i72rest'"
  'two pieces, 0.5 mm apart'
  'a piece 2 mm long'
)

# All of them as one pattern; each keeps its options to itself.
combined=""
for p in "${kPatterns[@]}"; do combined+="${combined:+|}(?:$p)"; done
readonly kCombined=$combined

# The lines of stdin that break the rule, each with its number.
offending_lines() {
  grep -n -P -- "$kCombined" || true
}

# The lines of stdin that are file names breaking the rule.
offending_names() {
  grep -P -- "$kCombined|$kNamePattern" || true
}

self_test() {
  local s bad=0
  # One run over all of them; sentence by sentence only to name a failure.
  if [ "$(printf '%s\n' "${kBadSentences[@]}" | offending_lines | wc -l)" -eq ${#kBadSentences[@]} ] &&
     [ -z "$(printf '%s\n' "${kGoodSentences[@]}" | offending_lines)" ] &&
     [ "$(printf '%s\n' "${kBadNames[@]}" | offending_names | wc -l)" -eq ${#kBadNames[@]} ] &&
     [ -z "$(printf '%s\n' "${kGoodNames[@]}" | offending_names)" ]; then
    return 0
  fi
  for s in "${kBadNames[@]}"; do
    if [ -z "$(offending_names <<<"$s")" ]; then
      echo "naming rule: the patterns let pass the file name: $s" >&2
      bad=1
    fi
  done
  for s in "${kGoodNames[@]}"; do
    if [ -n "$(offending_names <<<"$s")" ]; then
      echo "naming rule: the patterns refuse the file name: $s" >&2
      bad=1
    fi
  done
  for s in "${kBadSentences[@]}"; do
    if [ -z "$(offending_lines <<<"$s")" ]; then
      echo "naming rule: the patterns let pass: $s" >&2
      bad=1
    fi
  done
  for s in "${kGoodSentences[@]}"; do
    if [ -n "$(offending_lines <<<"$s")" ]; then
      echo "naming rule: the patterns refuse ordinary text: $s" >&2
      bad=1
    fi
  done
  return "$bad"
}

# A commit message as git stores it: when it was written in the editor,
# without the comment lines and without what follows the scissors line of
# `commit -v`; a message given with -m or -F keeps its lines starting with
# "#" (git runs the hook with GIT_EDITOR=: then).
message_text() {
  if [ "${GIT_EDITOR:-}" = ":" ]; then
    cat "$1"
    return
  fi
  local comment
  comment=$(git config core.commentChar 2>/dev/null || echo '#')
  [ "$comment" = auto ] && comment='#'
  awk -v c="$comment" '
    $0 ~ /^. -+ >8 -+$/ && substr($0, 1, 1) == c { exit }
    substr($0, 1, length(c)) == c { next }
    { print }' "$1"
}

check_message_file() {
  local found
  found=$(message_text "$1" | offending_lines)
  if [ -n "$found" ]; then
    echo "The commit message speaks of the planning documents or the tracker; say what the change does to the system:" >&2
    echo "$found" >&2
    return 1
  fi
}

check_tree() {
  local found names
  # Contents: every text file git tracks or would add.
  local skip=() f
  for f in "${kExamples[@]}"; do skip+=(":(exclude)$f"); done
  found=$(git grep -n -I -P --untracked -e "$kCombined" -- . "${skip[@]}" || true)
  # Names.
  names=$(git ls-files --cached --others --exclude-standard | sort -u | offending_names)
  if [ -n "$found" ] || [ -n "$names" ]; then
    echo "These lines or file names speak of the planning documents or the tracker:" >&2
    [ -n "$found" ] && echo "$found" >&2
    [ -n "$names" ] && echo "$names" >&2
    return 1
  fi
  echo "Naming rule: every file and file name speaks of the system alone."

}

check_history() {
  local range bad=0 c msg found
  if git cat-file -e "${kFirstCheckedCommit}^{commit}" 2>/dev/null; then
    range=("HEAD" "^$kFirstCheckedCommit")
  elif [ "$(git rev-parse --is-shallow-repository)" = true ]; then
    # A shallow clone that ends after that commit: every commit it has.
    range=("HEAD")
  else
    echo "naming rule: the first checked commit $kFirstCheckedCommit is not in this clone" >&2
    return 1
  fi
  local count=0
  while read -r c; do
    count=$((count + 1))
    msg=$(git log -1 --format=%B "$c")
    found=$(offending_lines <<<"$msg")
    if [ -n "$found" ]; then
      echo "Commit $(git log -1 --format='%h %s' "$c" | cut -c1-100) speaks of the planning documents or the tracker:" >&2
      echo "$found" >&2
      bad=1
    fi
  done < <(git rev-list "${range[@]}")
  local noun=commits
  [ "$count" -eq 1 ] && noun=commit
  [ "$bad" -eq 0 ] && echo "Naming rule: the messages of the $count $noun since ${kFirstCheckedCommit:0:10} speak of the system alone."
  return "$bad"
}

case "${1:-}" in
  --message)
    [ $# -eq 2 ] || { echo "usage: $0 --message FILE" >&2; exit 2; }
    self_test
    check_message_file "$2"
    ;;
  --self-test)
    self_test && echo "Naming rule: ${#kBadSentences[@]} sentences and ${#kBadNames[@]} file names refused," \
      "${#kGoodSentences[@]} sentences and ${#kGoodNames[@]} file names allowed as meant."
    ;;
  "")
    self_test
    status=0
    check_tree || status=1
    check_history || status=1
    exit "$status"
    ;;
  *)
    echo "usage: $0 [--message FILE | --self-test]" >&2
    exit 2
    ;;
esac
