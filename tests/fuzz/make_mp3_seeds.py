#!/usr/bin/env python3
"""Writes the binary seeds of the song-file targets (id3v2_fuzz, mpeg_fuzz,
mpeg_cut_fuzz) into corpus/. The files are checked in; run this again only to
change them: python3 tests/fuzz/make_mp3_seeds.py"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

BITRATES = {  # (mpeg1, layer) -> kbit/s by index
    (True, 3): [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
    (False, 3): [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
    (True, 2): [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384],
    (True, 1): [0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448],
}
RATES = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]}


def frame(version=3, layer=3, kbps=128, rate_index=0, mono=False, payload=b""):
    """One frame; version 3 MPEG 1, 2 MPEG 2, 0 MPEG 2.5; layer 3 = Layer III."""
    mpeg1 = version == 3
    index = BITRATES[(mpeg1, layer) if mpeg1 or layer == 3 else (False, 3)].index(kbps)
    layer_bits = {3: 1, 2: 2, 1: 3}[layer]
    b1 = 0xE0 | (version << 3) | (layer_bits << 1) | 1
    b2 = (index << 4) | (rate_index << 2)
    b3 = (3 << 6) if mono else (1 << 6)
    rate = RATES[version][rate_index]
    if layer == 1:
        size = (12 * kbps * 1000 // rate) * 4
    elif layer == 3 and not mpeg1:
        size = 72 * kbps * 1000 // rate
    else:
        size = 144 * kbps * 1000 // rate
    body = bytes([0xFF, b1, b2, b3]) + payload
    return body + bytes(size - len(body))


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def text_frame(ident, text, encoding=0, v4=False):
    data = bytes([encoding]) + {0: lambda t: t.encode("latin-1"), 1: lambda t: t.encode("utf-16"),
                                3: lambda t: t.encode("utf-8")}[encoding](text)
    size = syncsafe(len(data)) if v4 else struct.pack(">I", len(data))
    return ident.encode() + size + b"\0\0" + data


def tag(frames, version=3, padding=0, flags=0):
    body = b"".join(frames) + bytes(padding)
    return b"ID3" + bytes([version, 0, flags]) + syncsafe(len(body)) + body


def id3v1(title, artist, album=b"Album", year=b"2001", comment=b"", genre=17, track=None):
    pad = lambda s, n: s[:n] + bytes(n - len(s[:n]))
    c = pad(comment, 28) + bytes([0, track]) if track else pad(comment, 30)
    return b"TAG" + pad(title, 30) + pad(artist, 30) + pad(album, 30) + year[:4] + c + bytes([genre])


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    assert len(data) < 8192, (name, len(data))
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def xing(frames, size):
    return b"Xing" + struct.pack(">III", 3, frames, size)


mp3 = frame() * 3
v23 = tag([text_frame("TIT2", "Waterloo"), text_frame("TPE1", "ABBA"), text_frame("TALB", "Waterloo"),
           text_frame("TYER", "1974"), text_frame("TCON", "(13)"),
           b"COMM" + struct.pack(">I", 14) + b"\0\0" + b"\0eng\0good song"], padding=64)
v24 = tag([text_frame("TIT2", "Jóga – 日本語", 3, True), text_frame("TPE1", "Björk", 3, True),
           text_frame("TDRC", "1997", 3, True),
           b"APIC" + syncsafe(20) + b"\0\0" + b"\0image/png\0\3\0" + b"\x89PNG\r\n"], version=4, padding=32)
v22 = b"ID3\2\0\0" + syncsafe(2 * 6 + 2 * 9) + b"TT2\0\0\x09\0Old Song" + b"TP1\0\0\x09\0Old Band"
v23_utf16 = tag([text_frame("TIT2", "Über Straße", 1), text_frame("TPE1", "Ärzte", 1),
                 b"TXXX" + struct.pack(">I", 12) + b"\0\0" + b"\0REPLAYGAIN\0"])
v24_footer = tag([text_frame("TIT2", "Footer", 3, True)], version=4, flags=0x10)
v24_footer += b"3DI" + v24_footer[3:10]
unsync = tag([text_frame("TIT2", "Sync\xff\x00 Safe")], flags=0x80)

write("id3v2_fuzz", "v23-latin1.mp3", v23 + mp3)
write("id3v2_fuzz", "v24-utf8-picture.mp3", v24 + mp3)
write("id3v2_fuzz", "v22.mp3", v22 + mp3)
write("id3v2_fuzz", "v23-utf16.mp3", v23_utf16 + mp3)
write("id3v2_fuzz", "v24-footer.mp3", v24_footer + frame())
write("id3v2_fuzz", "v23-unsynchronised.mp3", unsync + frame())
write("id3v2_fuzz", "no-tag-v1.mp3", mp3 + id3v1(b"Title", b"Artist", track=3))

write("mpeg_fuzz", "mpeg1-layer3-v1.mp3", frame() * 4 + id3v1(b"Song", b"Band"))
write("mpeg_fuzz", "mpeg2-mono-xing.mp3",
      frame(2, 3, 64, 0, True, bytes(9) + xing(1200, 1200 * 208)) + frame(2, 3, 64, 0, True) * 3)
write("mpeg_fuzz", "mpeg1-vbri.mp3", frame(payload=bytes(32) + b"VBRI" + bytes(6) + struct.pack(">II", 417 * 900, 900))
      + frame() * 2)
write("mpeg_fuzz", "id3v2-junk-frames.mp3", v23 + b"\xff\xe0junk\xff" * 20 + frame(3, 3, 320, 1) * 3)
write("mpeg_fuzz", "mpeg25-8k.mp3", frame(0, 3, 8, 2) * 4)
write("mpeg_fuzz", "layer2-layer1.mp3", frame(3, 2, 192, 0) * 2 + frame(3, 1, 256, 0) * 2)

write("mpeg_cut_fuzz", "tags-both-ends.mp3", v23 + frame() * 6 + id3v1(b"Song", b"Band"))
write("mpeg_cut_fuzz", "info-frame.mp3", frame(payload=bytes(32) + b"Info" + struct.pack(">III", 3, 5, 5 * 417))
      + frame() * 5)
write("mpeg_cut_fuzz", "mpeg25-long-frames.mp3", frame(0, 3, 8, 2) * 3)
write("mpeg_cut_fuzz", "junk-between.mp3", frame() + b"\xff\xfbjunk" + frame() * 2 + b"\0" * 7 + frame())
write("mpeg_cut_fuzz", "mpeg2-mono.mp3", frame(2, 3, 32, 1, True) * 6)
