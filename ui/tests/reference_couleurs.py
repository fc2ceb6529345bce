#!/usr/bin/env python3
"""Independent reference for the colour tests, on Python's colorsys.

Reads commands on standard input, one per line, and answers one line each:
  hsv RRGGBB        -> H S V   (whole degrees and percents, Python's round: halves to even)
  hsl RRGGBB        -> H S L
  dehsv H S V       -> RRGGBB
  dehsl H S L       -> RRGGBB
  recolore SRC DST RRGGBB...  -> RRGGBB...  (SRC and DST: seven RRGGBB of a colour set, lightest
                                first, joined by commas; greys follow when DST's darkest is grey)
"""
import colorsys
import sys


def canaux(h):
    v = int(h, 16)
    return (v >> 16) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255


def hexa(r, g, b):
    return "%02X%02X%02X" % tuple(min(255, max(0, round(c * 255))) for c in (r, g, b))


def hsv(h):
    H, S, V = colorsys.rgb_to_hsv(*canaux(h))
    return round(H * 360), round(S * 100), round(V * 100)


def hsl(h):
    H, L, S = colorsys.rgb_to_hls(*canaux(h))
    return round(H * 360), round(S * 100), round(L * 100)


def dehsv(H, S, V):
    return hexa(*colorsys.hsv_to_rgb((H % 360) / 360, S / 100, V / 100))


def dehsl(H, S, L):
    return hexa(*colorsys.hls_to_rgb(H / 360, L / 100, S / 100))


class Courbe:
    """Points sorted by x (the first one at an x stays), straight segments, extrapolated ends."""

    def __init__(self):
        self.points = []

    def ajoute(self, x, y):
        if any(px == x for px, _ in self.points):
            return
        self.points.append((x, y))
        self.points.sort()

    def y(self, x):
        p = self.points
        i = next((k for k in range(len(p) - 1) if p[k + 1][0] > x), len(p) - 2)
        (x0, y0), (x1, y1) = p[i], p[i + 1]
        return y0 + (y1 - y0) * (x - x0) / (x1 - x0)


def recolore(src, dst, couleurs):
    src, dst = src.split(","), dst.split(","),
    gris = lambda h: h[0:2] == h[2:4] == h[4:6]
    paires = {}
    for s, d in zip(reversed(src), reversed(dst)):
        paires[s] = d
    # Curves from the pairs taken in ascending order of their source as a BGR number.
    bgr = lambda h: int(h[4:6] + h[2:4] + h[0:2], 16)
    valeur, saturation, teinte = Courbe(), Courbe(), 0
    for s in sorted(paires, key=bgr):
        hs, ss, vs = hsv(s)
        hd, sd, vd = hsv(paires[s])
        valeur.ajoute(vs, vd)
        saturation.ajoute(ss, sd)
        if teinte == 0:
            teinte = hd
    for c in (valeur, saturation):
        c.ajoute(0, 0)
        c.ajoute(100, 100)
    ignorer_gris = not gris(dst[6])
    sortie = []
    for c in couleurs:
        if c in ("FF00FF", "FFFFFF", "000000") or (ignorer_gris and gris(c)):
            sortie.append(c)
        elif c in paires:
            sortie.append(paires[c])
        else:
            h, s, v = hsv(c)
            sortie.append(dehsv(teinte, round(saturation.y(s), 10), round(valeur.y(v), 10)))
    return sortie


for ligne in sys.stdin:
    m = ligne.split()
    if not m:
        continue
    if m[0] == "hsv":
        print(*hsv(m[1]))
    elif m[0] == "hsl":
        print(*hsl(m[1]))
    elif m[0] == "dehsv":
        print(dehsv(*map(float, m[1:4])))
    elif m[0] == "dehsl":
        print(dehsl(*map(float, m[1:4])))
    elif m[0] == "recolore":
        print(*recolore(m[1], m[2], m[3:]))
    sys.stdout.flush()
