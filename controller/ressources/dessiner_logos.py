#!/usr/bin/env python3
"""Draws the controller's own pictures (PNG) into img/png/: the large logo shown over the locked
main window ("AccueilObControleur") and the about box's logo ("APropos_ObControleur"), RGB, and the
small closing cross of the picture message window ("CroixFermeture", 10 x 10, white on a
transparent ground). Our own artwork: a night-blue band with a ring and a timetable grid, drawn
pixel by pixel."""

import math
import os
import struct
import zlib


def ecrire_png(chemin, largeur, hauteur, pixels):
    # Three values a pixel: RGB; four: RGB and alpha.
    genre_couleur = 6 if len(pixels[0]) == 4 else 2
    lignes = b"".join(b"\x00" + bytes(v for p in pixels[y * largeur:(y + 1) * largeur] for v in p)
                      for y in range(hauteur))

    def bloc(genre, donnees):
        return struct.pack(">I", len(donnees)) + genre + donnees + struct.pack(">I", zlib.crc32(genre + donnees))

    with open(chemin, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(bloc(b"IHDR", struct.pack(">IIBBBBB", largeur, hauteur, 8, genre_couleur, 0, 0, 0)))
        f.write(bloc(b"IDAT", zlib.compress(lignes, 9)))
        f.write(bloc(b"IEND", b""))


def melange(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def dessiner_logo(largeur, hauteur):
    haut, bas = (18, 52, 96), (46, 110, 170)
    anneau, grille, case = (236, 242, 250), (150, 190, 228), (250, 196, 60)
    cx, cy = hauteur * 0.55, hauteur / 2
    rayon, epaisseur = hauteur * 0.32, max(3.0, hauteur * 0.07)
    x0, x1 = hauteur * 1.05, largeur - hauteur * 0.35
    y0, y1 = hauteur * 0.25, hauteur * 0.75
    colonnes, rangees = 6, 3
    pixels = []
    for y in range(hauteur):
        fond = melange(haut, bas, y / max(1, hauteur - 1))
        for x in range(largeur):
            p = fond
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if abs(d - rayon) <= epaisseur / 2:
                p = anneau
            elif d < rayon * 0.35:
                p = case
            elif x0 <= x <= x1 and y0 <= y <= y1:
                cw, rh = (x1 - x0) / colonnes, (y1 - y0) / rangees
                c, r = int((x - x0) // cw), int((y - y0) // rh)
                bord = (x - x0) % cw < 2 or (y - y0) % rh < 2 or x >= x1 - 1 or y >= y1 - 1
                if bord:
                    p = grille
                elif (c * 2 + r * 3) % 5 == 0:
                    p = case
                elif (c + r) % 3 == 0:
                    p = melange(fond, anneau, 0.35)
            pixels.append(p)
    return pixels


def dessiner_croix(cote):
    """A white cross from corner to corner, two pixels thick, on a transparent ground."""
    pixels = []
    for y in range(cote):
        for x in range(cote):
            sur = 1 <= x <= cote - 2 and 1 <= y <= cote - 2 and (abs(x - y) <= 0 or abs(x + y - (cote - 1)) <= 0
                                                                or abs(x - y) == 1 or abs(x + y - (cote - 1)) == 1)
            pixels.append((255, 255, 255, 255) if sur else (0, 0, 0, 0))
    return pixels


def main():
    dossier = os.path.join(os.path.dirname(os.path.abspath(__file__)), "img", "png")
    os.makedirs(dossier, exist_ok=True)
    for nom, (l, h) in (("AccueilObControleur", (560, 200)), ("APropos_ObControleur", (340, 120))):
        ecrire_png(os.path.join(dossier, nom + ".png"), l, h, dessiner_logo(l, h))
    ecrire_png(os.path.join(dossier, "CroixFermeture.png"), 10, 10, dessiner_croix(10))


if __name__ == "__main__":
    main()
