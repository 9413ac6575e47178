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
.SH JSON OUTPUT
With \fB\-\-json\fR every command writes one JSON object per line (keys in snake_case, numbers
as numbers, UTF-8 names; times in ISO 8601, with Z for NTFS, which stores UTC, and without a
zone for FAT, which stores wall-clock time). The keys:
.TP
.B probe
source, volume, offset, size, partition_type, file_system, label, serial
.TP
.B ntfs\-scan
position, position_text, record, name, path, extension, type_name, size, created, modified,
recoverable, reason; the row of a named stream (name FILE:STREAM, size the stream's) also
stream, attribute_id (The Sleuth Kit's RECORD\-128\-ID) and save_name. \fBntfs\-recover\fR
saves a stream beside its file as FILE_STREAM: the file's saved name, "_", and the stream's
name with / \e : * ? " < > |, control characters, direction overrides and a trailing dot or
blank each made "_"; streams that would share a name get "~" and their attribute id
.TP
.BR ntfs\-recover ", " save
one object per item: result (written, skipped or failed), path, name, kind, size, reason,
warning (a deleted file partly in use by other files), and position for NTFS; then a summary:
result (summary), out, written, folders_made, warned, skipped, failed, interrupted
.TP
.B devices
index, name, kind, access, drive, drive_number, sectors, bytes_per_sector, read_ahead,
removable, partitioned, source
.TP
.B drives
kind (drive, other_volume or unallocated), source, start_sector, sector_count; for a drive
also index, name, label, fat_type, total_sectors, cluster_size, cluster_count, fat_copies,
fat_mode, opened; for another volume file_system
.TP
.B find\-drives
kind (found_drive, found_ntfs_volume or backup_boot_sector), source; for a found drive
index, start_sector, sector_count, fat_type, label, found_by, name, opened; for a found NTFS
volume index (its ntfs\-scan \-\-find\-drives \-\-drive number), start_sector, sector_count,
boot_sector (where the boot sector it opens from lies), label, found_by, name; for a backup
boot sector sector, volume_start, drive, text
.TP
.BR ls ", " find
path, name, kind, size, modified (ls), cluster (ls), condition (ls), extension, type_name,
deleted, recoverable (ls: the share 0 to 100 of a deleted file's clusters still free)
.TP
.B lost
the keys of ls, and found_as (folder, root or file)
.TP
.B analyse
sector first, then what the sector holds
.TP
.B sysinfo
page, then parameter and value, variable and value, or the drive's name, kind, file_system,
total_size, free_space, total_bytes, free_bytes
.SH TIMES OF SAVED FILES
\fBntfs\-recover\fR gives each file the modified and access times of its MFT record (UTC, as
NTFS stores them). \fBsave\fR gives each file the modified time and last-access date of its
FAT directory entry, and each folder it makes its entry's times once the folder's content is
written; a folder that was already there keeps its own. FAT stores local wall-clock time
without a zone: it is read in the local time zone of the machine that saves (\fBTZ\fR), as
mtools, the Linux vfat driver and \fBfls\fR(1) read it, so a saved file shows the time the
entry holds; for a volume written in another zone, run with \fBTZ\fR set to that zone. A time
the entry does not hold validly, and lost files found by their type (cluster N.EXT), keep the
time of writing, as does every file with \fB\-\-no\-keep\-times\fR.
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
