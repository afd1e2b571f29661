#!/usr/bin/env python3
"""Writes callout_icon_outlines.inc: the icon outlines CalloutIcon draws
itself, as path data in a 512-unit square with the y axis pointing up (the
form glyphs take in the icon font). The sources are the icons' 24-unit,
y-down outlines; every point is mapped and rounded to whole units.

Run from this folder: python3 make_outlines.py > callout_icon_outlines.inc
"""
import re

SCALE = 512 / 24

# (name, code point, 24-unit outline)
ICONS = [
    ("access_time", 0xE192,
     "M11.99 2C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 2zM12 20c-4.42 0-8-3.58-8-8"
     "s3.58-8 8-8 8 3.58 8 8-3.58 8-8 8zm.5-13H11v6l5.25 3.15.75-1.23-4.5-2.67z"),
    ("add", 0xE145, "M19 13h-6v6h-2v-6H5v-2h6V5h2v6h6v2z"),
    ("arrow_drop_down", 0xE5C5, "M7 10l5 5 5-5z"),
    ("check", 0xE5CA, "M9 16.17L4.83 12l-1.42 1.41L9 19 21 7l-1.41-1.41z"),
    ("close", 0xE5CD,
     "M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z"),
    ("info_outline", 0xE88F,
     "M11 17h2v-6h-2v6zm1-15C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 0-8-3.59-8-8"
     "s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8zM11 9h2V7h-2v2z"),
    ("remove", 0xE15B, "M19 13H5v-2h14v2z"),
    ("search", 0xE8B6,
     "M15.5 14h-.79l-.28-.27C15.41 12.59 16 11.11 16 9.5 16 5.91 13.09 3 9.5 3S3 5.91 3 9.5 5.91 16 9.5 16c1.61 0 "
     "3.09-.59 4.23-1.57l.27.28v.79l5 4.99L20.49 19l-4.99-5zm-6 0C7.01 14 5 11.99 5 9.5S7.01 5 9.5 5 14 7.01 14 9.5 "
     "11.99 14 9.5 14z"),
    ("alarm_add", 0xE856,
     "M17.337 1.81l4.607 3.845-1.28 1.535-4.61-3.843zm-10.674 0l1.282 1.536L3.337 7.19l-1.28-1.536zM12 4c-4.97 0-9 "
     "4.03-9 9s4.03 9 9 9 9-4.03 9-9-4.03-9-9-9zm0 16c-3.86 0-7-3.14-7-7s3.14-7 7-7 7 3.14 7 7-3.14 7-7 7zm1-11h-2v3"
     "H8v2h3v3h2v-3h3v-2h-3V9z"),
    ("record_voice_over", 0xE91F,
     "M9 13c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4zm0-6c1.1 0 2 .9 2 2s-.9 2-2 2-2-.9-2-2 .9-2 2-2zm0 "
     "8c-2.67 0-8 1.34-8 4v3h16v-3c0-2.66-5.33-4-8-4zm6 5H3v-.99C3.2 18.29 6.3 17 9 17s5.8 1.29 6 2v1zM15.08 7.05"
     "c.84 1.18.84 2.71 0 3.89l1.68 1.69c2.02-2.02 2.02-5.07 0-7.27l-1.68 1.69zM20.07 2l-1.63 1.63c2.77 3.02 2.77 "
     "7.56 0 10.74L20.07 16c3.9-3.89 3.91-9.95 0-14z"),
    ("rule", 0xF1C2,
     "M16.54 11L13 7.46l1.41-1.41 2.12 2.12 4.24-4.24 1.41 1.41L16.54 11zM11 7H2v2h9V7zm10 6.41L19.59 12 17 14.59 "
     "14.41 12 13 13.41 15.59 16 13 18.59 14.41 20 17 17.41 19.59 20 21 18.59 18.41 16 21 13.41zM11 15H2v2h9v-2z"),
    ("volume_up", 0xE050,
     "M3 9v6h4l5 5V4L7 9H3zm7-.17v6.34L7.83 13H5v-2h2.83L10 8.83zM16.5 12c0-1.77-1.02-3.29-2.5-4.03v8.05c1.48-.73 "
     "2.5-2.25 2.5-4.02zM14 3.23v2.06c2.89.86 5 3.54 5 6.71s-2.11 5.85-5 6.71v2.06c4.01-.91 7-4.49 7-8.77 "
     "0-4.28-2.99-7.86-7-8.77z"),
    ("warning_amber", 0xF083,
     "M12 5.99L19.53 19H4.47L12 5.99M12 2L1 21h22L12 2zm1 14h-2v2h2v-2zm0-6h-2v4h2v-4z"),
]

ARITY = {"M": 2, "L": 2, "H": 1, "V": 1, "C": 6, "S": 4, "Q": 4, "T": 2, "Z": 0}


def tokens(d):
    for m in re.finditer(r"[MmLlHhVvCcSsQqTtZz]|-?(?:\d+\.?\d*|\.\d+)(?:e-?\d+)?", d):
        yield m.group(0)


def convert(d):
    out = []
    x = y = sx = sy = 0.0
    cmd = None
    toks = list(tokens(d))
    i = 0

    def num():
        nonlocal i
        v = float(toks[i])
        i += 1
        return v

    def X(v):
        return str(round(v * SCALE))

    def Y(v):
        return str(round(512 - v * SCALE))

    while i < len(toks):
        if toks[i].isalpha():
            cmd = toks[i]
            i += 1
            if cmd in "Zz":
                out.append("Z")
                x, y = sx, sy
                continue
        elif cmd in "Mm":
            cmd = "L" if cmd == "M" else "l"
        up = cmd.upper()
        rel = cmd.islower()
        if up == "H":
            x = num() + (x if rel else 0)
            out.append("H" + X(x))
        elif up == "V":
            y = num() + (y if rel else 0)
            out.append("V" + Y(y))
        else:
            vals = [num() for _ in range(ARITY[up])]
            pts = []
            for k in range(0, len(vals), 2):
                px, py = vals[k], vals[k + 1]
                if rel:
                    px += x
                    py += y
                pts.append((px, py))
            x, y = pts[-1]
            if up == "M":
                sx, sy = x, y
            out.append(up + " ".join(X(px) + " " + Y(py) for px, py in pts))
    return "".join(out)


def main():
    print("// Written by make_outlines.py; do not edit by hand.")
    for name, code, d in ICONS:
        print('{ 0x%X, "%s", "%s" },' % (code, name, convert(d)))


if __name__ == "__main__":
    main()
