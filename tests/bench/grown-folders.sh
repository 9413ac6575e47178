#!/usr/bin/env bash
# Makes OUT.img: a 1 GiB FAT32 volume (4 KiB clusters) filled by mtools the way a used disk
# grows, then quick-formatted by mkfs.fat over the same geometry (the data start unchanged:
# checked). 61 folders (14 in the root, 3 in each of those, 5 a level deeper) are filled in
# three rounds: about 34 files into every folder, then (a few deleted first) 35 more into
# every folder, then into two folders of three 35 more, so that each folder's directory
# grows into a cluster allocated far from its first, after the files of all the other
# folders. Names are long and of mixed lengths (some 8.3, a few with accents), so long-name
# runs cross the clusters' edges. Files are of every type the lost-data search detects (JPG,
# PNG, BMP, TIF, PDF 1.0 to 1.2, ZIP, RAR, ARJ, LZH, TAR, DOC, XLS, DBF, HLP, EXE, WAV, AVI,
# CDR, MID, MOV, HTML, DXF, RTF, MP3 by lame), of types it does not (GIF, PDF 1.4, lower-case
# HTML), text, and random bytes whose first byte starts no signature. The root holds 8.3
# names only, so its entries fit its one cluster, which the format wipes.
# Deterministic: one fixed seed, and the clock that mtools and mkfs.fat see set by
# SOURCE_DATE_EPOCH (advancing from step to step, as on a disk in use).
# Beside the image (OUT without ".part" and ".img"):
#   OUT.manifest.json  geometry (as tests/fixtures/fat-tree.sh gives it), folders [{path,
#                      clusters}] before the format, files [{path, size, md5, cluster, type}]
#                      for every live file
#   OUT.before.img     the volume before the format (sparse), for fls and istat
# Usage: tests/bench/grown-folders.sh OUT.img (tests/bench/grown-lost-folders.sh makes it
# once into BUILD/bench).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$1"
base="${out%.part}"; base="${base%.img}"
. "$here/../fixtures/fat-tree.sh"
for tool in mkfs.fat mcopy mmd mdel python3 lame; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=1600000000
work="$base.work"
rm -rf "$work" "$out"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
mkfs_args=(-F 32 -s 8 -i 47524F57)  # no label: its entry would take the time of day
mkfs.fat -C "${mkfs_args[@]}" "$out" 1048576 >/dev/null

python3 - "$out" "$work" <<'PY'
import hashlib, io, json, math, os, random, shutil, struct, subprocess, sys, tarfile, wave, zipfile, zlib
image, work = sys.argv[1:3]
rng = random.Random(2028)
SIGNATURE_STARTS = {0x03, 0x09, 0x25, 0x2E, 0x3C, 0x3F, 0x42, 0x49, 0x4D, 0x50, 0x52, 0x60, 0x83, 0x89,
                    0x8B, 0x8E, 0xA5, 0xD0, 0xDB, 0xDC, 0xE5, 0xEC, 0xF5, 0xFF}
SAFE_FIRST = [b for b in range(1, 256) if b not in SIGNATURE_STARTS]
WORDS = ("holiday notes garden letter budget report summer winter draft final copy list plan recipe "
         "minutes invoice travel family school music photo old new scan backup project meeting lake "
         "house birthday wedding trip city beach mountain spring autumn tax bank car insurance").split()
ACCENTED = ["café", "Müller", "año", "résumé", "Ærø", "naïve"]

def words(n): return " ".join(rng.choice(WORDS) for _ in range(n))
def text(n):
    out = io.StringIO()
    while out.tell() < n: out.write(words(rng.randint(5, 14)).capitalize() + ".\n")
    return out.getvalue().encode()[:n]
def noise(n): return rng.randbytes(n)

# File makers: size wanted -> bytes (close to that size, structure consistent).
def jpg(n):
    head = (b"\xff\xd8\xff\xe0" + struct.pack(">H", 16) + b"JFIF\0\1\1\0\0\1\0\1\0\0"
            + b"\xff\xdb" + struct.pack(">H", 67) + b"\0" + bytes(rng.randint(1, 60) for _ in range(64))
            + b"\xff\xc0" + struct.pack(">HBHHB", 17, 8, 480, 640, 3) + b"\1\x22\0\2\x11\1\3\x11\1"
            + b"\xff\xc4" + struct.pack(">H", 31) + b"\0" + bytes([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]) + bytes(range(12))
            + b"\xff\xda" + struct.pack(">HB", 12, 3) + b"\1\0\2\x11\3\x11\0\x3f\0")
    body = noise(max(n - len(head) - 2, 16)).replace(b"\xff", b"\xff\0")
    return head + body + (b"\0" if body.endswith(b"\xff") else b"") + b"\xff\xd9"
def png(n):
    w = 64; h = max(n // (w * 3 + 1), 1)
    raw = b"".join(b"\0" + noise(w * 3) for _ in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b"")
def gif(n):
    body = b""
    while len(body) < n: body += b"\xff" + noise(255)
    return b"GIF89a" + struct.pack("<HHBBB", 320, 200, 0xF7, 0, 0) + noise(768) + b"\x2c" + struct.pack("<HHHHB", 0, 0, 320, 200, 0) + b"\x08" + body + b"\0\x3b"
def bmp(n):
    w = 100; h = max((n - 54) // 300, 1); px = noise(w * 3 * h)
    return b"BM" + struct.pack("<IHHI", 54 + len(px), 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(px), 2835, 2835, 0, 0) + px
def tif(n): return b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", 1) + struct.pack("<HHII", 256, 4, 1, 100) + b"\0\0\0\0" + noise(n)
def pdf(n, version):
    stream = text(n)
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
            b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream"]
    out, offsets = b"%PDF-" + version + b"\n%\xe2\xe3\xcf\xd3\n", []
    for i, o in enumerate(objs, 1):
        offsets.append(len(out)); out += b"%d 0 obj\n" % i + o + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1) + b"".join(b"%010d 00000 n \n" % o for o in offsets)
    return out + b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
def zip_(n):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for i in range(rng.randint(1, 4)):
            info = zipfile.ZipInfo(f"{words(2).replace(' ', '_')}_{i}.txt", date_time=(2021, 5, 4, 12, 0, 0))
            if rng.random() < 0.5:
                info.compress_type = zipfile.ZIP_DEFLATED; z.writestr(info, text(n))
            else:
                z.writestr(info, noise(n // 2))
    return buf.getvalue()
def tar(n):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w", format=tarfile.USTAR_FORMAT) as t:
        for i in range(rng.randint(1, 3)):
            data = text(n // 2)
            info = tarfile.TarInfo(f"{words(1)}_{i}.txt"); info.size = len(data); info.mtime = 1600000000
            t.addfile(info, io.BytesIO(data))
    return buf.getvalue()
def riff(kind, n):
    if kind == b"WAVE":
        data = noise(n)
        body = b"WAVE" + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, 22050, 44100, 2, 16) + b"data" + struct.pack("<I", len(data)) + data
    else:
        payload = noise(n)
        body = kind + b"LIST" + struct.pack("<I", len(payload) + 4) + b"movi" + payload
    return b"RIFF" + struct.pack("<I", len(body)) + body
def html(n, upper=True):
    tag = (lambda t: t.upper()) if upper else (lambda t: t)
    body = "".join(f"<p>{words(rng.randint(8, 30))}</p>\n" for _ in range(max(n // 120, 1)))
    return (f"{tag('<html>')}\n{tag('<head>')}<title>{words(3)}</title>{tag('</head>')}\n<body>\n{body}</body>\n{tag('</html>')}\n").encode()
def mid(n):
    events = b"".join(bytes([0, 0x90, rng.randint(40, 90), 100, 0x60, 0x80, rng.randint(40, 90), 0]) for _ in range(max(n // 8, 1)))
    track = events + b"\0\xff\x2f\0"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track
def dbf(n):
    rec, count = 32, max(n // 32, 1)
    head = bytes([3, 121, 6, 15]) + struct.pack("<IHH", count, 32 + 32 + 1, rec) + bytes(20)
    field = b"NAME".ljust(11, b"\0") + b"C" + bytes(4) + bytes([31, 0]) + bytes(14)
    return head + field + b"\x0d" + b"".join(b" " + text(31).replace(b"\n", b" ").ljust(31) for _ in range(count)) + b"\x1a"
def dxf(n):
    lines = "".join(f"  0\nLINE\n  8\n0\n 10\n{rng.random() * 100:.3f}\n 20\n{rng.random() * 100:.3f}\n" for _ in range(max(n // 60, 1)))
    return ("  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" + lines + "  0\nENDSEC\n  0\nEOF\n").encode()
def rtf(n): return b"{\\rtf1\\ansi\n{\\fonttbl{\\f1 Times;}}\n\\f1 " + text(n).replace(b"\n", b"\\par\n") + b"}\n"
def mp3(n):
    seconds = max(n // 16000, 1)
    rate = 22050
    wav = os.path.join(work, "tone.wav"); out = os.path.join(work, "tone.mp3")
    f1, f2 = rng.uniform(180, 900), rng.uniform(180, 900)
    with wave.open(wav, "wb") as w:
        w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(6000 * math.sin(f1 * i / rate * 6.283) + 3000 * math.sin(f2 * i / rate * 6.283)))
                               for i in range(rate * seconds)))
    tags = ["--tt", words(3), "--ta", words(2), "--add-id3v2"] if rng.random() < 0.4 else []
    subprocess.run(["lame", "--quiet", "-b", str(rng.choice([64, 96, 128])), "-m", "m", "--resample", "44.1", *tags, wav, out], check=True)
    return open(out, "rb").read()

# (type, weight, extension choices, maker)
TYPES = [
    ("jpg", 14, [".jpg", ".JPG", ".jpeg"], jpg), ("png", 5, [".png"], png), ("gif", 3, [".gif"], gif),
    ("bmp", 2, [".bmp"], bmp), ("tif", 2, [".tif"], tif),
    ("pdf", 6, [".pdf"], lambda n: pdf(n, rng.choice([b"1.0", b"1.1", b"1.2"]))), ("pdf14", 2, [".pdf"], lambda n: pdf(n, b"1.4")),
    ("zip", 4, [".zip"], zip_), ("tar", 1, [".tar"], tar),
    ("rar", 1, [".rar"], lambda n: b"Rar!\x1a\x07\x00" + noise(n)), ("arj", 1, [".arj"], lambda n: b"\x60\xea" + noise(n)),
    ("lzh", 1, [".lzh"], lambda n: b"\x1f\x77-lh5-" + noise(n)), ("doc", 2, [".doc"], lambda n: b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + noise(n)),
    ("xls", 2, [".xls"], lambda n: b"\x09\x04\x06\x00\x00\x00\x10\x00" + noise(n)), ("dbf", 1, [".dbf"], dbf),
    ("hlp", 1, [".hlp"], lambda n: struct.pack("<I", 0x00035F3F) + noise(n)), ("exe", 2, [".exe"], lambda n: b"MZ\x90\0\3\0\0\0" + noise(n)),
    ("wav", 2, [".wav"], lambda n: riff(b"WAVE", n)), ("avi", 1, [".avi"], lambda n: riff(b"AVI ", n)),
    ("cdr", 1, [".cdr"], lambda n: riff(b"CDR9", n)), ("mid", 1, [".mid"], mid),
    ("mov", 1, [".mov"], lambda n: struct.pack(">I", n + 8) + b"moov" + noise(n)),
    ("html", 4, [".html", ".htm"], html), ("html-lower", 1, [".html"], lambda n: html(n, False)),
    ("dxf", 1, [".dxf"], dxf), ("rtf", 1, [".rtf"], rtf), ("mp3", 2, [".mp3"], mp3),
    ("text", 20, [".txt", ".csv", ".log", ".md"], text),
    ("random", 15, [".bin", ".dat", ".db", ""], lambda n: bytes([rng.choice(SAFE_FIRST)]) + noise(n - 1)),
]
WEIGHTS = [t[1] for t in TYPES]

def size():
    r = rng.random()
    if r < 0.005: return rng.randint(1 << 20, 4 << 20)
    return int(math.exp(rng.uniform(math.log(600), math.log(256 << 10))))

live = {}   # path -> (size, md5, type)
counter = [0]
def make_name(ext):
    counter[0] += 1
    r = rng.random()
    if r < 0.1:
        return f"{rng.choice(['IMG', 'DSC', 'DOC', 'SCAN'])}{counter[0]:04d}{ext.upper()}"
    base = words(rng.randint(1, 8)).capitalize()
    if r < 0.13: base = rng.choice(ACCENTED) + " " + base
    return base[:rng.randint(3, 52)].rstrip() + f" {counter[0]}{ext}"

clock = [1600000000]
def tick(seconds):
    """The time mtools writes into the entries: later for every step, the same every run."""
    clock[0] += seconds
    os.environ["SOURCE_DATE_EPOCH"] = str(clock[0])

def make_files(folder, count, root=False):
    """Writes `count` new files into folder (one mcopy)."""
    tick(rng.randint(60, 7200))
    batch = os.path.join(work, "batch")
    shutil.rmtree(batch, ignore_errors=True); os.makedirs(batch)
    names = []
    for _ in range(count):
        kind, _w, exts, maker = rng.choices(TYPES, WEIGHTS)[0]
        if root and kind in ("text", "random", "gif", "pdf14", "html-lower"): kind, _w, exts, maker = TYPES[0]
        data = maker(size())
        name = f"R{counter[0] + 1:05d}{rng.choice(exts).upper() or '.BIN'}" if root else make_name(rng.choice(exts))
        if root: counter[0] += 1
        with open(os.path.join(batch, name), "wb") as f: f.write(data)
        live[f"{folder}/{name}" if folder else name] = (len(data), hashlib.md5(data).hexdigest(), kind)
        names.append(os.path.join(batch, name))
    subprocess.run(["mcopy", "-i", image, "-D", "o", *names, f"::{folder}/" if folder else "::/"], check=True)

def delete(folder, count):
    inside = [p for p in live if p.rsplit("/", 1)[0] == folder]
    gone = rng.sample(inside, min(count, len(inside)))
    tick(rng.randint(60, 600))
    subprocess.run(["mdel", "-i", image, *[f"::{p}" for p in gone]], check=True)
    for p in gone: del live[p]

tops = [words(rng.randint(1, 3)).title() + f" {2010 + i}" for i in range(14)]
folders = []
for i, top in enumerate(tops):
    folders.append(top)
    for j in range(3):
        sub = f"{top}/{words(rng.randint(1, 4)).capitalize()} {j + 1}"
        folders.append(sub)
        if (i * 3 + j) % 8 == 3: folders.append(f"{sub}/{words(2).capitalize()} deep")

make_files("", 8, root=True)
for f in folders:                      # round one: each folder made and filled
    tick(30)
    subprocess.run(["mmd", "-i", image, f"::{f}"], check=True)
    make_files(f, 34)
make_files("", 8, root=True)
for f in folders:                      # round two
    delete(f, rng.randint(2, 5))
    make_files(f, 35)
make_files("", 8, root=True)
for k, f in enumerate(folders):        # round three, two folders of three
    if k % 3 != 2:
        delete(f, rng.randint(1, 4))
        make_files(f, 35)
json.dump(live, open(os.path.join(work, "written.json"), "w"))
PY

fat_tree "$out" > "$work/before.json"
cp --sparse=always "$out" "$base.before.img"
# The quick format: mkfs.fat on the same file, the same geometry.
mkfs.fat "${mkfs_args[@]}" "$out" >/dev/null
fat_tree "$out" > "$work/after.json"
python3 - "$work" "$base.manifest.json" <<'PY'
import collections, json, sys
work, manifest = sys.argv[1:3]
before = json.load(open(f"{work}/before.json"))
after = json.load(open(f"{work}/after.json"))
written = json.load(open(f"{work}/written.json"))
g = before["geometry"]
if after["geometry"] != g: sys.exit(f"the format changed the geometry: {g} -> {after['geometry']}")
read = {f["path"]: f for f in before["files"]}
if set(read) != set(written): sys.exit(f"the volume's files differ from those written: {sorted(set(read) ^ set(written))[:10]}")
bad = [p for p, (size, md5, kind) in written.items() if (read[p]["size"], read[p]["md5"]) != (size, md5)]
if bad: sys.exit(f"files read back differ: {bad[:10]}")
files = [{"path": p, "size": f["size"], "md5": f["md5"], "cluster": f["cluster"], "type": written[p][2]} for p, f in sorted(read.items())]
folders = [{"path": f["path"], "clusters": f["clusters"]} for f in before["folders"]]
json.dump({"geometry": g, "folders": folders, "files": files}, open(manifest, "w"), indent=1)

per = g["bytes_per_sector"] * g["sectors_per_cluster"] // 32
spans = collections.Counter(len(f["clusters"]) for f in folders if f["path"])
gaps = [b - a for f in folders if f["path"] for a, b in zip(f["clusters"], f["clusters"][1:])]
crossing = sum(1 for f in before["files"] if f["slots"][0] // per != f["slots"][1] // per)
print(f"{len(files)} files, {sum(f['size'] for f in files) / 2**20:.0f} MiB, in {len(folders) - 1} folders; "
      f"{sum(1 for f in before['files'] if f['pieces'] > 1)} in pieces; data start sector {g['data_start_sector']} kept")
print(f"folders by directory clusters: {dict(sorted(spans.items()))}; gaps between a directory's clusters: "
      f"{min(gaps)} to {max(gaps)} clusters; {crossing} long-name runs cross a cluster edge")
print("files by type: " + ", ".join(f"{k} {n}" for k, n in sorted(collections.Counter(f["type"] for f in files).items())))
PY
