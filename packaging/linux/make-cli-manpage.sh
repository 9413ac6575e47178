#!/usr/bin/env bash
# Writes the manual page of tarvik-cli from the program's own --help texts, one section per
# subcommand, so the page never tells of an option the program does not have.
#   make-cli-manpage.sh TARVIK-CLI VERSION OUT.1
set -euo pipefail
cli="$1"; version="$2"; out="$3"

# troff: a leading dot or quote would start a request; backslashes escape.
roff() { sed -e 's/\\/\\e/g' -e 's/^[.'"'"']/\\\&&/'; }
subcommands=$("$cli" --help | awk '/^Subcommands:/ {on = 1; next} on && NF {print $1}')

{
  echo ".TH TARVIK-CLI 1 \"\" \"tarvik-cli $version\" \"User Commands\""
  echo ".SH NAME"
  echo "tarvik-cli \\- recover deleted files from NTFS and FAT disks and disk images"
  echo ".SH SYNOPSIS"
  echo ".B tarvik-cli"
  echo "[\\fIOPTIONS\\fR] \\fISUBCOMMAND\\fR [\\fIARGUMENTS\\fR]"
  echo ".SH DESCRIPTION"
  echo "Reads disks and disk images below the file system and brings back what the file system"
  echo "no longer shows. SOURCE is an image file or a block device; it is only ever read, and"
  echo "nothing is saved onto it or onto the disk it lies on. Results go to standard output (a"
  echo "table, or JSON Lines with \\fB\\-\\-json\\fR); messages and the progress bar go to standard error."
  echo ".SH OPTIONS"
  echo ".nf"
  "$cli" --help | awk '/^Options:/ {on = 1; next} /^Subcommands:/ {on = 0} on' | roff
  echo ".fi"
  echo ".SH SUBCOMMANDS"
  for sub in $subcommands; do
    echo ".SS $sub"
    echo ".nf"
    "$cli" "$sub" --help | roff
    echo ".fi"
  done
  cat <<'ROFF'
.SH EXIT STATUS
.TP
.B 0
Everything was done.
.TP
.B 1
Done, but some items could not be read or written; each is named on standard error.
.TP
.B 2
Bad usage, or a source that cannot be opened or is not of the expected kind, or a target
folder on the disk being examined.
.TP
.B 130
Interrupted.
.SH EXAMPLES
.nf
tarvik-cli ntfs-scan disk.img \-\-json
tarvik-cli ntfs-recover disk.img \-\-out ~/recovered
tarvik-cli ls /dev/sdb \-\-drive 1 \-\-deleted \-r
tarvik-cli save fat.img \-\-deleted \-\-all \-\-out ~/recovered
.fi
.SH FILES
.TP
.I ~/.config/tarvik/registry.json
Settings ($XDG_CONFIG_HOME or $TARVIK_CONFIG_DIR moves it).
.SH SEE ALSO
.BR tarvik (1),
.BR fls (1),
.BR ntfsundelete (8)
ROFF
} > "$out"
