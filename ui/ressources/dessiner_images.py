#!/usr/bin/env python3
"""Draws the toolkit's own artwork: the glyph bitmaps and the skin pictures of "RuRova2012.skn".

Every picture is drawn in the colours of the reference set "Olive" on magenta (the transparent
colour), as 24-bit BMP files, with simple shapes chosen by the picture's name. Run it again after
changing a shape; the files it writes are committed beside it.

    python3 ui/ressources/dessiner_images.py
"""
import os
import struct
import zlib

ICI = os.path.dirname(os.path.abspath(__file__))

MAGENTA = (0xFF, 0x00, 0xFF)
# "Olive", lightest to darkest (RGB).
LIGHT, LEGERE, CLAIRE, MOYEN1, MOYEN2, FONCEE, SOMBRE = [
    tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))
    for h in ("FEFFE5", "F1F2C2", "D6D98D", "C9CC66", "AFB33E", "898C1C", "63660A")]
BLANC = (0xFF, 0xFF, 0xFF)
ROUGE, ROUGE_SOMBRE = (0xD0, 0x30, 0x30), (0x90, 0x10, 0x10)


class Image:
    def __init__(self, l, h, fond=MAGENTA):
        self.l, self.h = l, h
        self.p = [[fond] * l for _ in range(h)]

    def point(self, x, y, c):
        if 0 <= x < self.l and 0 <= y < self.h:
            self.p[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.point(x, y, c)

    def cadre(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.point(x, y0, c)
            self.point(x, y1 - 1, c)
        for y in range(y0, y1):
            self.point(x0, y, c)
            self.point(x1 - 1, y, c)

    def disque(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.l):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.point(x, y, c)

    def ligne(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.point(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def ecrire(self, chemin):
        rangee = (self.l * 3 + 3) & ~3
        donnees = bytearray()
        for y in range(self.h - 1, -1, -1):
            ligne = bytearray()
            for r, g, b in self.p[y]:
                ligne += bytes((b, g, r))
            donnees += ligne + b"\0" * (rangee - len(ligne))
        entete = struct.pack("<2sIHHI", b"BM", 54 + len(donnees), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.l, self.h, 1, 24, 0, len(donnees), 2835, 2835, 0, 0)
        with open(chemin, "wb") as f:
            f.write(entete + info + donnees)

    def ecrire_png(self, chemin):
        """RGBA PNG: magenta becomes fully transparent."""
        brut = bytearray()
        for y in range(self.h):
            brut.append(0)
            for c in self.p[y]:
                brut += bytes(c) + (b"\0" if c == MAGENTA else b"\xff")

        def bloc(genre, donnees):
            return (struct.pack(">I", len(donnees)) + genre + donnees
                    + struct.pack(">I", zlib.crc32(genre + donnees) & 0xFFFFFFFF))
        with open(chemin, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + bloc(b"IHDR", struct.pack(">IIBBBBB", self.l, self.h, 8, 6, 0, 0, 0))
                    + bloc(b"IDAT", zlib.compress(bytes(brut), 9)) + bloc(b"IEND", b""))


def fleche(img, vers_haut):
    for i in range(5):
        y = 5 + i if vers_haut else 10 - i
        img.rect(8 - i, y, 8 + i + 1, y + 1, FONCEE)


def glyphe(nom):
    """A 16 x 16 glyph (18 x 18 for the title band's, made into six-frame strips), chosen by the
    name."""
    bandeau = nom.endswith("PourBandeauTitre") or nom in (
        "CroixPourFermetureFenetre", "MonsieurFiche", "AssistantSaisieAppreciation")
    t = 18 if bandeau else 16
    img = Image(t, t)
    m = t // 2
    n = nom.lower()
    if "croix" in n:
        for d in range(-1, 2):
            img.ligne(4 + d, 4, t - 5 + d, t - 5, SOMBRE)
            img.ligne(t - 5 + d, 4, 4 + d, t - 5, SOMBRE)
    elif nom.startswith("+Ajout"):
        img.rect(3, m - 1, t - 3, m + 1, FONCEE)
        img.rect(m - 1, 3, m + 1, t - 3, FONCEE)
    elif nom.startswith("+Retrait"):
        img.rect(3, m - 1, t - 3, m + 1, FONCEE)
    elif "haut" in n or "precedent" in n or "+90" in n:
        fleche(img, True)
    elif "bas" in n or "suivant" in n or "-90" in n:
        fleche(img, False)
    elif "3points" in n:
        for x in (4, 8, 12):
            img.rect(x - 1, m + 2, x + 1, m + 4, SOMBRE)
    elif "cumul" in n:
        teinte = {"sombre": SOMBRE, "fonce": FONCEE, "moyen": MOYEN1, "clair": CLAIRE, "light": LIGHT}
        c = next((v for k, v in teinte.items() if k in n), MOYEN2)
        img.rect(3, 3, t - 3, t - 3, c)
        img.cadre(3, 3, t - 3, t - 3, SOMBRE)
    elif "deployer" in n or "tri" in n or "intervertir" in n:
        img.cadre(3, 3, t - 3, t - 3, FONCEE)
        img.rect(5, m - 1, t - 5, m + 1, MOYEN2)
        if "ferme" in n or "deployer" in n and "ouvert" not in n:
            img.rect(m - 1, 5, m + 1, t - 5, MOYEN2)
    elif "texte" in n:
        for i, y in enumerate((4, 7, 10, 13)):
            l = 10 if i % 2 else 12
            x = {"centre": (t - l) // 2, "gauche": 2, "droite": t - 2 - l}
            x0 = next((v for k, v in x.items() if k in n), 2)
            img.rect(x0, y, x0 + l, y + 1, SOMBRE)
    elif "monsieur" in n or "portrait" in n or "contact" in n or "assistant" in n:
        img.disque(m, m - 3, 3.2, MOYEN2)
        img.disque(m, t, 6.5, FONCEE)
    elif "oeil" in n:
        img.disque(m, m, 6, LIGHT)
        img.disque(m, m, 3, MOYEN2)
        img.disque(m, m, 1.5, SOMBRE)
    elif "corbeille" in n:
        img.rect(4, 5, t - 4, t - 2, MOYEN1)
        img.cadre(4, 5, t - 4, t - 2, FONCEE)
        img.rect(3, 3, t - 3, 5, FONCEE)
    elif "crayon" in n or "modif" in n or "correcteur" in n:
        img.ligne(3, t - 4, t - 4, 3, FONCEE)
        img.ligne(4, t - 4, t - 4, 4, MOYEN2)
        img.ligne(3, t - 3, 4, t - 3, SOMBRE)
    elif "outils" in n or "punaise" in n or "photo" in n or "pleinecran" in n:
        img.cadre(3, 4, t - 3, t - 4, SOMBRE)
        img.disque(m, m, 3, MOYEN1)
    else:
        # Buttons and everything else: a rounded light box framed in the dark colour.
        img.rect(2, 3, t - 2, t - 3, LEGERE)
        img.cadre(2, 3, t - 2, t - 3, FONCEE)
        img.rect(3, 4, t - 3, 6, BLANC)
        img.rect(3, t - 6, t - 3, t - 4, MOYEN1)
    return img


GLYPHES = """+AjoutItem +RetraitItem BtnVide BtnListeVide Btn3Points Btn3PointsPetit ModifEnMultiSelection
TriCurseur FlecheVersLeHautPourListe FlecheVersLeBasPourListe AgrandissementFicheCours crayon
DeployerDetailLigne choixFamille IntervertirColonne IntervertirLigneDerriere IntervertirLigneDevant
CumulSombre CumulFonce CumulMoyen CumulClair CumulLight CumulerListe BtnPeriodeSkine DeployerPourListe
DeployerDetailLigneFerme DeployerDetailLigneOuvert InsererImage CorrecteurOrthographe
AfficherCoursPromo+TD AfficherCoursTD+Promo AfficherCoursTD+TD AfficherCoursGroupe+Promo+TD
BtnCoursNonPlaces Corbeille Duplication AfficherCours+DemandeReservation OeilPourScrollInactif
PortraitSilhouette CumulSombre1Etat CumulFonce1Etat CumulMoyen1Etat CumulClair1Etat MasquerCoursAnnules
PassageAuPrecedent PassageAuSuivant TriPourParametres TexteCentre TexteFerGauche TexteFerDroite
Rotation+90 Rotation-90 CroixPourFermetureFenetre MonsieurFiche OutilsPourBandeauTitre
PhotoPourBandeauTitre ContactPourBandeauTitre PunaisePourBandeauTitre AssistantSaisieAppreciation
PleinEcranPourBandeauTitre""".split()


def images_skin():
    """The skin pictures: a button face, a title band, a panel corner, and two pictures that a
    change of colour set leaves alone (a mask and a "CI_" picture)."""
    bouton = Image(24, 22)
    for y in range(22):
        c = (LIGHT, LEGERE, CLAIRE, MOYEN1)[min(3, y * 4 // 22)]
        bouton.rect(0, y, 24, y + 1, c)
    bouton.cadre(0, 0, 24, 22, FONCEE)
    bandeau = Image(32, 22)
    for x in range(32):
        c = (FONCEE, MOYEN2, MOYEN1, CLAIRE)[min(3, x * 4 // 32)]
        bandeau.rect(x, 0, x + 1, 22, c)
    coin = Image(16, 16)
    coin.disque(16, 16, 15, MOYEN1)
    coin.disque(16, 16, 12, LIGHT)
    masque = Image(16, 16, (0, 0, 0))
    masque.disque(8, 8, 7, BLANC)
    ombre = Image(16, 4, SOMBRE)
    ombre.rect(0, 2, 16, 4, FONCEE)
    return {"bouton.bmp": bouton, "bandeau.bmp": bandeau, "coin_panneau.bmp": coin,
            "bouton_mask.bmp": masque, "ci_ombre.bmp": ombre}


def bande_bouton(img):
    """The six frames of a flat title-band button side by side: normal, disabled (the shape in a
    light colour), pressed (on a darker face, shifted by one pixel), down, hover, down and hover."""
    t = img.h
    bande = Image(6 * t, t)
    faces = (None, None, CLAIRE, MOYEN1, LEGERE, CLAIRE)
    for i in range(6):
        x0 = i * t
        if faces[i] is not None:
            bande.rect(x0 + 1, 1, x0 + t - 1, t - 1, faces[i])
            bande.cadre(x0, 0, x0 + t, t, FONCEE)
        decalage = 1 if i in (2, 3, 5) else 0
        for y in range(t):
            for x in range(t):
                c = img.p[y][x]
                if c == MAGENTA:
                    continue
                if i == 1:
                    c = MOYEN1
                if 0 < x + decalage < t - 1 and 0 < y + decalage < t - 1 or faces[i] is None:
                    bande.point(x0 + x + decalage, y + decalage, c)
    return bande


def fenetre(maximiser):
    """The maximise (one large window) and restore (two overlapping windows) band glyphs."""
    img = Image(18, 18)
    if maximiser:
        img.cadre(3, 3, 15, 15, SOMBRE)
        img.rect(3, 4, 15, 6, SOMBRE)
    else:
        img.cadre(6, 3, 15, 12, SOMBRE)
        img.rect(6, 4, 15, 5, SOMBRE)
        img.rect(3, 6, 12, 15, MAGENTA)
        img.cadre(3, 6, 12, 15, SOMBRE)
        img.rect(3, 7, 12, 8, SOMBRE)
    return img


def images_controles():
    """The pictures of the gauge and of the scroll bar, drawn like the skin's.

    The gauge: its track (left half) and its progress bar (right half), each 20 x 17, stretched to
    the gauge's size; the bar is mostly one colour, the one the gauge recolours to its own.
    The scroll bar, horizontal: four 16 x 16 frames side by side, the track and the thumb, then the
    disabled track and the disabled thumb; a vertical bar draws them turned a quarter."""
    jauge = Image(40, 17)
    jauge.rect(0, 0, 20, 17, LIGHT)
    jauge.cadre(0, 0, 20, 17, FONCEE)
    jauge.rect(20, 0, 40, 17, MOYEN1)
    jauge.rect(20, 1, 40, 3, CLAIRE)
    jauge.rect(20, 14, 40, 16, MOYEN2)
    jauge.cadre(20, 0, 40, 17, FONCEE)
    barre = Image(64, 16)
    for i, (piste, bord, curseur, trait) in enumerate(
            ((LEGERE, CLAIRE, MOYEN1, FONCEE), (LIGHT, LEGERE, CLAIRE, MOYEN1))):
        x0 = 32 * i
        barre.rect(x0, 0, x0 + 16, 16, piste)
        barre.rect(x0, 0, x0 + 16, 1, bord)
        barre.rect(x0, 15, x0 + 16, 16, bord)
        barre.rect(x0 + 16, 1, x0 + 32, 15, curseur)
        barre.cadre(x0 + 16, 1, x0 + 32, 15, trait)
        for x in (x0 + 21, x0 + 24, x0 + 27):
            barre.rect(x, 5, x + 1, 11, trait)
    return {"JaugeSkin": jauge, "BarreDefilementSkin": barre}


def icones_messages():
    """The band icons of the information box (an "i" in a disc) and of the confirmation box (a
    question mark in a disc), 18 x 18 on magenta."""
    icones = {}
    for nom in ("MessageInformationIcone", "MessageConfirmationIcone"):
        img = Image(18, 18)
        img.disque(9, 9, 8.5, SOMBRE)
        img.disque(9, 9, 7.2, LIGHT)
        if nom == "MessageInformationIcone":
            img.rect(8, 4, 10, 6, SOMBRE)
            img.rect(8, 7, 10, 14, SOMBRE)
            img.rect(7, 7, 8, 8, SOMBRE)
            img.rect(7, 13, 11, 14, SOMBRE)
        else:
            img.rect(6, 4, 12, 5, SOMBRE)
            img.rect(5, 5, 7, 7, SOMBRE)
            img.rect(11, 5, 13, 8, SOMBRE)
            img.rect(10, 8, 12, 9, SOMBRE)
            img.rect(8, 9, 10, 11, SOMBRE)
            img.rect(8, 12, 10, 14, SOMBRE)
        icones[nom] = img
    # The error sign shown beside the text of an error (the boxes have no error band): a white
    # cross in a red disc, 32 x 32.
    img = Image(32, 32)
    img.disque(16, 16, 15.5, ROUGE_SOMBRE)
    img.disque(16, 16, 14, ROUGE)
    for d in (-1, 0, 1):
        img.ligne(9 + d, 9, 23 + d, 23, BLANC)
        img.ligne(23 + d, 9, 9 + d, 23, BLANC)
    icones["MessageErreurIcone"] = img
    return icones
def coche_verte():
    """The check mark of the pick lists ("COCHEVERTE"): a thick tick in the set's dark colours,
    13 x 13 on magenta."""
    img = Image(13, 13)
    for d in range(3):
        img.ligne(2, 6 + d, 5, 9 + d, FONCEE)
        img.ligne(5, 9 + d, 10, 2 + d, FONCEE)
    img.ligne(2, 8, 5, 11, SOMBRE)
    img.ligne(5, 11, 10, 4, SOMBRE)
    return img

GRIS_COCHE, GRIS_COCHE_SOMBRE = (0xA0, 0xA0, 0xA0), (0x70, 0x70, 0x70)


def coches_liste_selec():
    """The other check pictures of the pick lists, 13 x 13 on magenta, the tick drawn as in
    "COCHEVERTE": on the title rows a white box framed in the set's middle colour, empty, with a
    grey tick or with the green one; on the element rows a grey tick alone."""
    def coche(img, clair, sombre):
        for d in range(3):
            img.ligne(2, 6 + d, 5, 9 + d, clair)
            img.ligne(5, 9 + d, 10, 2 + d, clair)
        img.ligne(2, 8, 5, 11, sombre)
        img.ligne(5, 11, 10, 4, sombre)

    def boite():
        img = Image(13, 13)
        img.rect(0, 0, 13, 13, BLANC)
        img.cadre(0, 0, 13, 13, MOYEN2)
        return img
    vide = boite()
    grise_cadre = boite()
    coche(grise_cadre, GRIS_COCHE, GRIS_COCHE_SOMBRE)
    verte_cadre = boite()
    coche(verte_cadre, FONCEE, SOMBRE)
    grise = Image(13, 13)
    coche(grise, GRIS_COCHE, GRIS_COCHE_SOMBRE)
    # The import windows name the framed green check in their own spelling.
    return {"COCHEVERTEAVECCADRE": verte_cadre, "CocheVerteAvecCadre": verte_cadre, "CocheGrise": grise,
            "CocheGriseAvecCadre": grise_cadre, "CocheVideAvecCadre": vide}


def images_attente():
    """The indeterminate gauge's block picture and the wait windows' logo (PNG)."""
    jauge = Image(12, 12)
    jauge.disque(6, 6, 5.5, MOYEN2)
    jauge.disque(6, 6, 3.5, FONCEE)
    logo = Image(64, 64, LIGHT)
    logo.disque(32, 32, 28, MOYEN1)
    logo.disque(32, 32, 23, LIGHT)
    # A clock: its hands at ten past two.
    logo.rect(30, 14, 34, 34, SOMBRE)
    logo.rect(30, 30, 48, 34, SOMBRE)
    logo.disque(32, 32, 4, FONCEE)
    for i in range(12):
        import math
        a = i * math.pi / 6
        logo.disque(32 + 20 * math.cos(a), 32 + 20 * math.sin(a), 1.6, MOYEN2)
    return {"ImageJaugeInfinie.png": jauge, "LogoVelmoraFairePatienter.png": logo}
GRIS_CLAIR = (0xC0, 0xC0, 0xC0)


def images_creation_liste():
    """The list's creation-row indicators, on light grey (their transparent colour): an arrow
    pointing into the row at its left end, one pointing back at its right end, and a plus sign."""
    gauche = Image(9, 9, GRIS_CLAIR)
    droite = Image(9, 9, GRIS_CLAIR)
    for i in range(5):
        gauche.rect(1 + i, i, 2 + i, 9 - i, SOMBRE)
        droite.rect(7 - i, i, 8 - i, 9 - i, SOMBRE)
    plus = Image(9, 9, GRIS_CLAIR)
    plus.rect(3, 0, 6, 9, SOMBRE)
    plus.rect(0, 3, 9, 6, SOMBRE)
    plus.rect(4, 1, 5, 8, BLANC)
    plus.rect(1, 4, 8, 5, BLANC)
    return {"CREATIONGAUCHE": gauche, "CREATIONDROITE": droite, "CREATIONPLUS": plus}


def images_liste_habillee():
    """The skinned list's tool and level glyphs (16 x 16): a pencil, a bin with its lid, and the
    no-accumulation level (an empty box crossed out). Its key is the import windows' one."""
    crayon = Image(16, 16)
    for d in range(3):
        crayon.ligne(4 + d, 13, 13 + d, 4, MOYEN2 if d == 1 else SOMBRE)
    crayon.rect(2, 13, 5, 15, FONCEE)
    crayon.rect(12, 2, 15, 4, CLAIRE)
    poubelle = Image(16, 16)
    poubelle.rect(4, 5, 12, 15, MOYEN1)
    poubelle.cadre(4, 5, 12, 15, SOMBRE)
    for x in (6, 8, 10):
        poubelle.rect(x, 7, x + 1, 13, FONCEE)
    poubelle.rect(2, 3, 14, 5, FONCEE)
    poubelle.rect(6, 1, 10, 3, FONCEE)
    sans = Image(16, 16)
    sans.rect(3, 3, 13, 13, BLANC)
    sans.cadre(3, 3, 13, 13, SOMBRE)
    sans.ligne(3, 12, 12, 3, FONCEE)
    return {"CrayonPourListe": crayon, "PoubellePourListe": poubelle, "CumulSans": sans}


def images_import():
    """The pictures of the import windows: the key of the column-choice button ("ClefPourListe",
    16 x 16) and the resize grip ("RetaillageFenetre", 12 x 12 dots in the corner). The column
    choice's header checks are the selection lists' framed checks."""
    images = {}
    clef = Image(16, 16)
    clef.disque(5, 6, 4, FONCEE)
    clef.disque(5, 6, 1.5, MAGENTA)
    clef.rect(8, 5, 15, 7, FONCEE)
    clef.rect(11, 7, 13, 10, FONCEE)
    clef.rect(13, 7, 15, 9, SOMBRE)
    images["ClefPourListe"] = clef
    grip = Image(12, 12)
    for i in range(3):
        for j in range(3 - i):
            x, y = 9 - 4 * j, 9 - 4 * i
            grip.rect(x, y, x + 2, y + 2, MOYEN2)
            grip.point(x, y, LIGHT)
    images["RetaillageFenetre"] = grip
    return images


def images_verrou():
    """The lock button of the controller's tab bar, as six-frame strips of 20 x 20 (see
    bande_bouton): "VerrouillerApplication", a closed padlock (the window is open to its user,
    a click locks it), and "VerrouillerApplicationDeverrouiller", the padlock open (the window is
    locked, a click asks for the password). Steel greys, which sit on every colour set."""
    acier_sombre, acier, acier_clair, reflet = (0x3C, 0x41, 0x48), (0x8A, 0x92, 0x9C), (0xB9, 0xC0, 0xC8), (0xE4, 0xE8, 0xEC)
    images = {}
    for nom, ouvert in (("VerrouillerApplication", False), ("VerrouillerApplicationDeverrouiller", True)):
        img = Image(20, 20)
        # The shackle: a half ring over two legs, lifted out of the body and turned open when open.
        cy = 6 if not ouvert else 5
        for y in range(1, 10):
            for x in range(3, 17):
                dy = min(y + 0.5 - cy, 0)
                d = ((x + 0.5 - 10) ** 2 + dy ** 2) ** 0.5
                if 2.6 <= d <= 4.6:
                    img.point(x, y, acier_sombre)
        if ouvert:
            # The right leg out of its hole: a gap between the shackle and the body.
            img.rect(12, 7, 16, 10, MAGENTA)
        # The body, lit from above, with a keyhole.
        img.rect(4, 9, 16, 18, acier)
        img.rect(5, 10, 15, 12, acier_clair)
        img.rect(5, 10, 15, 11, reflet)
        img.cadre(4, 9, 16, 18, acier_sombre)
        img.rect(9, 12, 11, 14, acier_sombre)
        img.rect(9, 14, 11, 16, acier_sombre)
        images[nom] = bande_bouton(img)
    return images
ROUGE_VERROU, ROUGE_VERROU_SOMBRE = (0xD8, 0x20, 0x20), (0x8C, 0x10, 0x10)


def verrou_rouge():
    """The red padlock of the users list ("VERROUROUGE"): a shackle over a body with a keyhole,
    13 x 13 on magenta."""
    img = Image(13, 13)
    img.cadre(3, 1, 10, 8, ROUGE_VERROU_SOMBRE)
    img.cadre(4, 2, 9, 7, ROUGE_VERROU)
    img.rect(1, 6, 12, 13, ROUGE_VERROU)
    img.cadre(1, 6, 12, 13, ROUGE_VERROU_SOMBRE)
    img.rect(6, 8, 7, 11, BLANC)
    img.point(5, 8, BLANC)
    img.point(7, 8, BLANC)
    return img


def images_affichages():
    """The display buttons of the controller's tab bar, six frames of 18 x 18 on magenta (normal,
    disabled, pressed, down, hover, down and hover): "AffichageListe" (a list), "AffichageProfilAutorisation"
    (a key), "AffichageAffectation" (a person joined to a profile), "AffichageParametres" (three
    sliders). The face stays transparent."""
    # They stand on the current tab (dark, white caption); the current display's button on the light
    # patch the bar paints behind it.
    blanc, marine, gris, pale, bleu = BLANC, (0x1C, 0x3A, 0x5E), (0xA0, 0xA0, 0xA0), (0xCF, 0xE8, 0xFF), (0x0E, 0x5C, 0xA8)

    def liste(img, c, d):
        for i, y in enumerate((4, 8, 12)):
            img.rect(3 + d, y + d, 6 + d, y + 3 + d, c)
            img.rect(8 + d, y + 1 + d, 15 + d, y + 2 + d, c)

    def cle(img, c, d):
        img.disque(6 + d, 9 + d, 4, c)
        img.disque(6 + d, 9 + d, 1.6, MAGENTA)
        img.rect(9 + d, 8 + d, 16 + d, 10 + d, c)
        img.rect(12 + d, 10 + d, 13 + d, 13 + d, c)
        img.rect(14 + d, 10 + d, 16 + d, 12 + d, c)

    def affectation(img, c, d):
        img.disque(6 + d, 5 + d, 2.6, c)
        img.rect(2 + d, 9 + d, 11 + d, 15 + d, c)
        img.point(2 + d, 9 + d, MAGENTA)
        img.point(10 + d, 9 + d, MAGENTA)
        img.ligne(12 + d, 12 + d, 16 + d, 12 + d, c)
        img.ligne(14 + d, 10 + d, 16 + d, 12 + d, c)
        img.ligne(14 + d, 14 + d, 16 + d, 12 + d, c)

    def parametres(img, c, d):
        for y, x in ((4, 11), (9, 5), (14, 9)):
            img.rect(2 + d, y + d, 16 + d, y + 1 + d, c)
            img.rect(x - 1 + d, y - 2 + d, x + 2 + d, y + 3 + d, c)

    images = {}
    for nom, dessin in (("AffichageListe", liste), ("AffichageProfilAutorisation", cle),
                        ("AffichageAffectation", affectation), ("AffichageParametres", parametres)):
        bande = Image(6 * 18, 18)
        for i, (c, d) in enumerate(((blanc, 0), (gris, 0), (blanc, 1), (marine, 0), (pale, 0), (bleu, 0))):
            cadre = Image(18, 18)
            dessin(cadre, c, d)
            for y in range(18):
                for x in range(18):
                    if cadre.p[y][x] != MAGENTA:
                        bande.point(i * 18 + x, y, cadre.p[y][x])
        images[nom] = bande
    return images


def images_plannings():
    """The states of a planning in the plannings list, 14 x 14 on magenta (PNG): a timetable sheet
    (two rings over a dark header, the days' grid below). "PlanningCharge", a planning opened on its
    data server: the sheet alone. "PlanningPublie", a planning in service: the sheet, its grid
    filled, with a play mark in the set's darkest colour."""
    def feuille(pleine):
        img = Image(14, 14)
        img.rect(1, 2, 13, 14, LIGHT if not pleine else LEGERE)
        img.cadre(1, 2, 13, 14, FONCEE)
        img.rect(1, 2, 13, 5, MOYEN2)
        img.cadre(1, 2, 13, 5, FONCEE)
        for x in (4, 9):
            img.rect(x, 0, x + 1, 4, SOMBRE)
        return img
    charge = feuille(False)
    for y in (7, 10):
        for x in (3, 6, 9):
            charge.rect(x, y, x + 2, y + 2, CLAIRE)
    publie = feuille(True)
    for i in range(4):
        publie.rect(5 + i, 6 + i, 6 + i, 13 - i, SOMBRE)
    return {"PlanningCharge": charge, "PlanningPublie": publie}


def main():
    dossier = os.path.join(ICI, "img", "png")
    os.makedirs(dossier, exist_ok=True)
    for nom, img in images_plannings().items():
        img.ecrire_png(os.path.join(dossier, nom + ".png"))
    bande_bouton(fenetre(True)).ecrire_png(os.path.join(dossier, "FenetreTailleMaximiser.png"))
    bande_bouton(fenetre(False)).ecrire_png(os.path.join(dossier, "FenetreTaillePersonnalisee.png"))
    for nom, img in icones_messages().items():
        img.ecrire_png(os.path.join(dossier, nom + ".png"))
    for nom, img in images_attente().items():
        img.ecrire_png(os.path.join(dossier, nom))
    for nom, img in images_verrou().items():
        img.ecrire_png(os.path.join(dossier, nom + ".png"))
    for nom, img in images_affichages().items():
        img.ecrire_png(os.path.join(dossier, nom + ".png"))
    dossier = os.path.join(ICI, "img", "bmp")
    os.makedirs(dossier, exist_ok=True)
    for nom in GLYPHES:
        img = glyphe(nom)
        if img.l == 18:
            img = bande_bouton(img)
        img.ecrire(os.path.join(dossier, nom + ".bmp"))
    for nom, img in images_controles().items():
        img.ecrire(os.path.join(dossier, nom + ".bmp"))
    coche_verte().ecrire(os.path.join(ICI, "img", "bmp", "COCHEVERTE.bmp"))
    verrou_rouge().ecrire(os.path.join(ICI, "img", "bmp", "VERROUROUGE.bmp"))
    for nom, img in images_creation_liste().items():
        img.ecrire(os.path.join(dossier, nom + ".bmp"))
    for nom, img in images_liste_habillee().items():
        img.ecrire(os.path.join(dossier, nom + ".bmp"))
    for nom, img in coches_liste_selec().items():
        img.ecrire(os.path.join(dossier, nom + ".bmp"))
    for nom, img in images_import().items():
        img.ecrire(os.path.join(ICI, "img", "bmp", nom + ".bmp"))
    dossier = os.path.join(ICI, "skin")
    os.makedirs(dossier, exist_ok=True)
    for nom, img in images_skin().items():
        img.ecrire(os.path.join(dossier, nom))


if __name__ == "__main__":
    main()
