# One help text of brivane as roff (see man-page.sh). mode=top: the NAME,
# SYNOPSIS, DESCRIPTION, OPTIONS and COMMANDS sections; mode=sub: one
# subsection of COMMANDS. bin_dir: the build's folder, whose paths are left
# out of the defaults shown.

# Text as roff: backslashes and minus signs escaped (so that flags stay
# ASCII and are never hyphenated), and no line read as a request.
function text(s) {
  gsub(/\\/, "\\e", s)
  gsub(/-/, "\\-", s)
  return s
}
function put(s) {
  s = text(s)
  if (s ~ /^[.']/) s = "\\&" s
  print s
}

# "-i,--input FILE more" as bold names, then the argument in italics.
function tag(flags,    space, names, rest, count, parts, k, out, argument) {
  space = index(flags, " ")
  names = space ? substr(flags, 1, space - 1) : flags
  rest = space ? substr(flags, space + 1) : ""
  count = split(names, parts, ",")
  out = ""
  for (k = 1; k <= count; k++) out = out (k > 1 ? ", " : "") "\\fB" text(parts[k]) "\\fR"
  if (rest != "") {
    space = index(rest, " ")
    argument = space ? substr(rest, 1, space - 1) : rest
    out = out " \\fI" text(argument) "\\fR" (space ? text(substr(rest, space)) : "")
  }
  return out
}

# A default that names this build's folders ("LIB=/home/.../build/bin/x").
function without_build_paths(flags,    at, end) {
  at = index(flags, "=" bin_dir "/")
  if (at == 0) return flags
  end = index(substr(flags, at), " ")
  return substr(flags, 1, at - 1) (end ? substr(flags, at + end - 1) : "")
}

function flush_item() {
  if (flags == "") return
  print ".TP"
  if (item_rest_is_command) print "\\fB" text(flags) "\\fR"
  else print tag(without_build_paths(flags))
  put(description)
  flags = ""
  description = ""
}

function section(name) {
  if (mode == "top") {
    if (name == "Options:") print ".SH OPTIONS"
    else if (name == "Subcommands:") print ".SH COMMANDS"
    else print ".SH " toupper(substr(name, 1, length(name) - 1))
  } else {
    print ".PP"
    print "\\fI" text(name) "\\fR"
  }
  item_rest_is_command = (name == "Subcommands:")
}

BEGIN { usage_seen = 0; paragraphs = 0; flags = ""; description = ""; in_section = 0 }

# Before the usage line: the description.
!usage_seen && /^Usage: / {
  usage = substr($0, 8)
  if (mode == "top") {
    print ".SH SYNOPSIS"
    print ".B brivane"
    put(substr(usage, 9))
    print ".SH DESCRIPTION"
    for (k = 2; k <= paragraphs; k++) { print ".PP"; put(paragraph[k]) }
  } else {
    print ".SS \"" text(usage) "\""
    for (k = 1; k <= paragraphs; k++) { print ".PP"; put(paragraph[k]) }
  }
  usage_seen = 1
  next
}
!usage_seen {
  if ($0 == "") next
  if (mode == "top" && paragraphs == 0) {
    name = $0
    sub(/^brivane: */, "", name)
    sub(/\.$/, "", name)
    print ".SH NAME"
    print "brivane \\- " text(name)
  }
  paragraph[++paragraphs] = $0
  next
}

# After it: sections of items, and paragraphs between them.
/^$/ { flush_item(); in_section = 0; next }
/^[A-Z][A-Za-z ]*:$/ { flush_item(); section($0); in_section = 1; next }
in_section && /^                              / {
  line = $0
  sub(/^ +/, "", line)
  description = description (description == "" ? "" : " ") line
  next
}
in_section && /^  [^ ]/ {
  flush_item()
  line = substr($0, 3)
  if (match(line, /  +/)) {
    flags = substr(line, 1, RSTART - 1)
    description = substr(line, RSTART + RLENGTH)
  } else {
    flags = line
    description = ""
  }
  next
}
{ flush_item(); print ".PP"; put($0) }

END { flush_item() }
