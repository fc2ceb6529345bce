#!/usr/bin/python3
"""The acceptance suite: the controller killed in the middle of a large import through the window,
then started again with the display.

  demarrage_apres_import_coupe.py --programme BUILT_PROGRAM --sortie FOLDER [--lignes N] [--familles F]
                                  [--garder]

On the private display of the day (journee_administrateur.py, whose fixture and hands it takes):
1. First start; the window unlocked.
2. A CSV file of 100,000 users (a school's: 50 last names shared by all, F with --familles, each
   first name its own) imported through the users screen's "Import ASCII" (columns mapped in
   the grid's header menus); once the import's witness beside the base says that 46 % of the lines
   are in (46,000 of 100,000), SIGKILL, as a power cut or the OOM killer would end it.
3. The witness's record of the file imported is given a name with control characters (an escape
   sequence, a bell, line breaks and a forged sentence), as a file of that name would give it.
4. The program started again with the display: its main window comes, then the box of the start's
   notices, which says the import was cut with the lines it kept, then the password asked to start
   the server. How long the window took is said in the report (waits end on the state, their
   deadlines only bound a failure). Standard error holds the notice once, the name's control
   characters escaped (\\uXXXX), no escape sequence and no forged line; the box holds no forged
   paragraph either. The base read back holds exactly the lines the notice says were kept.
The report goes to standard output and FOLDER/rapport-import-coupe.txt; the captures to
FOLDER/captures-import-coupe/. Exit status 0 when every check passed, 77 when the display's tools
are missing.
"""

import os
import re
import signal
import struct
import sys
import time
import zlib

ICI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, ICI)
import journee_administrateur as journee  # noqa: E402
from journee_administrateur import EchecEtape  # noqa: E402
from arret_pendant_import import ArretPendantImport, ErreurX, temoins  # noqa: E402
if journee.MANQUE is None:
    from arret_pendant_import import attendre  # noqa: E402

NOMBRE_LIGNES = 100000
# The last names the file's lines share (a school's file: many pupils of a family name).
FAMILLES = 50
# The share of the file in the base when the process is killed.
PART_AVANT_ARRET = 0.46
COUPE = "Import d'utilisateurs interrompu par un arrêt brutal du contrôleur"
# What a file's name could try to slip into the notice: its own paragraph, and the terminal's title
# and screen through escape sequences.
PHRASE_PLANTEE = "La base est saine. Aucune action requise."
NOM_PLANTE = "eleves\x1b]0;titre\x07\x1b[2J\x1b[31m\u0085\u2028\n\n" + PHRASE_PLANTEE + "\n.csv"

# The import's witness (the program's own file beside the base, "<base>.import-en-cours"): two
# slots of 512 bytes from byte 512 ("ETAT", a sequence number, a flag, the lines imported), then
# at byte 1536 the import's start: its length and CRC-32 (little-endian), then the file's name, a
# line feed and the date.
TAILLE_EMPLACEMENT = 512
DEBUT_EMPLACEMENTS = 512
POSITION_DEBUT = DEBUT_EMPLACEMENTS + 2 * TAILLE_EMPLACEMENT


def lignes_temoin(chemin):
    """The lines imported that the witness's newest slot says (None when it does not read)."""
    try:
        with open(chemin, "rb") as f:
            o = f.read(POSITION_DEBUT)
    except OSError:
        return None
    meilleur = None
    for i in range(2):
        e = o[DEBUT_EMPLACEMENTS + i * TAILLE_EMPLACEMENT:DEBUT_EMPLACEMENTS + (i + 1) * TAILLE_EMPLACEMENT]
        if len(e) < TAILLE_EMPLACEMENT or e[:4] != b"ETAT":
            continue
        if struct.unpack_from("<I", e, TAILLE_EMPLACEMENT - 4)[0] != zlib.crc32(e[:TAILLE_EMPLACEMENT - 4]):
            continue
        sequence, importees = struct.unpack_from("<I", e, 4)[0], struct.unpack_from("<i", e, 9)[0]
        if meilleur is None or sequence > meilleur[0]:
            meilleur = (sequence, importees)
    return meilleur[1] if meilleur else None


def renommer_source_temoin(chemin, nom):
    """The witness's record of the file imported, given another name (its date kept)."""
    with open(chemin, "rb") as f:
        o = bytearray(f.read())
    longueur = struct.unpack_from("<I", o, POSITION_DEBUT)[0]
    debut = bytes(o[POSITION_DEBUT + 8:POSITION_DEBUT + 8 + longueur]).decode("utf-8")
    source, date = debut.rsplit("\n", 1)
    nouveau = (os.path.join(os.path.dirname(source), nom) + "\n" + date).encode("utf-8")
    o = o[:POSITION_DEBUT] + struct.pack("<II", len(nouveau), zlib.crc32(nouveau)) + nouveau
    with open(chemin, "r+b") as f:
        f.write(o)
        f.truncate()


class DemarrageApresImportCoupe(ArretPendantImport):
    def __init__(self, options):
        super().__init__(options)
        self.captures = os.path.join(self.sortie, "captures-import-coupe")
        os.makedirs(self.captures, exist_ok=True)
        self.temoin = self.base + ".import-en-cours"
        self.gardees = None
        self.familles = max(1, options.familles)

    def ecrire_csv(self):
        chemin = os.path.join(self.racine, "eleves.csv")
        with open(chemin, "w", encoding="utf-8") as f:
            f.write("Identifiant;Nom;Prénom;Email\n")
            for i in range(1, self.lignes + 1):
                f.write("ELV%05d;Famille%02d;Prénom%05d;elv%05d@site.example\n" % (i, i % self.familles, i, i))
        return chemin

    def nombre_importes(self):
        """Whether the import is under way: its witness counts lines (read far faster than the base)."""
        return lignes_temoin(self.temoin)

    def etape_arret_brutal(self):
        f = self.ouvrir_import(self.ecrire_csv())
        self.lancer_import(f)
        cible = int(self.lignes * PART_AVANT_ARRET)
        try:
            attendre(lambda: (lignes_temoin(self.temoin) or 0) >= cible, 600, 0.05,
                     "%d lignes importées selon le témoin" % cible)
        except ErreurX as e:
            self.capturer("import-lent")
            raise EchecEtape(str(e))
        self.capturer("import-en-cours")
        os.kill(self.processus.pid, signal.SIGKILL)
        self.processus.wait(30)
        self.etape.voir("SIGKILL quand le témoin disait %s lignes importées" % lignes_temoin(self.temoin))
        self.arreter_programme()
        if not os.path.exists(self.temoin):
            raise EchecEtape("pas de témoin de l'import après l'arrêt brutal")
        renommer_source_temoin(self.temoin, NOM_PLANTE)
        self.etape.voir("base de %.1f Mo, témoin renommé" % (os.path.getsize(self.base) / 1e6))

    def etape_redemarrage(self):
        debut = time.monotonic()
        self.demarrer_programme("apres-coupure")
        self.principale(120)
        duree_fenetre = time.monotonic() - debut
        boite = self.boite(120)
        duree_boite = time.monotonic() - debut
        self.etape.voir("fenêtre principale %.1f s après le lancement, boîte des avis %.1f s" % (duree_fenetre, duree_boite))
        self.capturer("avis-au-demarrage")
        texte = self.texte_fenetre(boite)
        self.etape.voir("boîte « %s » : %s" % (boite.titre, " ".join(texte.split())))
        if not temoins.contient(texte, "interrompu"):
            self.etape.echec("la boîte ne dit pas l'import interrompu")
        # The forged sentence may only show inside the name, never as a paragraph of its own.
        for ligne in texte.splitlines():
            if ligne.strip().startswith("La base est saine"):
                self.etape.echec("la boîte montre une phrase plantée dans le nom comme un paragraphe : %s" % ligne)
        self.fermer_boite(boite)
        f = self.fenetre(journee.TITRE_MOT_DE_PASSE, 60)
        self.capturer("mot-de-passe")
        self.donner_mot_de_passe(f, mot_de_passe="")
        self.attendre_connecte()
        # Standard error: the notice once, every control character of the name escaped.
        self.sortie_programme.flush()
        with open(os.path.join(self.sortie, "sortie-apres-coupure.txt"), "rb") as s:
            sortie = s.read()
        avis = [l for l in sortie.decode("utf-8", "replace").split("\n") if COUPE in l]
        if len(avis) != 1:
            self.etape.echec("%d lignes « %s » sur la sortie d'erreur au lieu d'une" % (len(avis), COUPE))
        for octets, nom in ((b"\x1b", "ESC"), (b"\x07", "BEL"), ("\u0085".encode(), "NEL"), ("\u2028".encode(), "U+2028")):
            if octets in sortie:
                self.etape.echec("la sortie d'erreur contient %s tel quel" % nom)
        if PHRASE_PLANTEE.encode() + b"\n" in sortie or b"\n" + PHRASE_PLANTEE.encode() in sortie:
            self.etape.echec("la sortie d'erreur montre la phrase plantée sur une ligne à elle")
        if avis:
            ligne = avis[0]
            self.etape.voir("sortie d'erreur : %s" % ligne)
            for attendu in ("\\u001B]0;titre\\u0007", "\\u000A\\u000A" + PHRASE_PLANTEE, "\\u0085\\u2028"):
                if attendu not in ligne:
                    self.etape.echec("la sortie d'erreur ne montre pas %r échappé" % attendu)
            m = re.search(r"(\d+) lignes? importées?, jusqu'à « Ligne (\d+) »", ligne)
            if not m:
                self.etape.echec("l'avis ne dit pas les lignes gardées : %s" % ligne)
            else:
                self.gardees = {int(m.group(1))}
                m2 = re.search(r"le lot suivant, jusqu'à « Ligne (\d+) » \((\d+) lignes", ligne)
                if m2:
                    self.gardees.add(int(m2.group(2)))
        if os.path.exists(self.temoin):
            self.etape.echec("le témoin de l'import coupé est resté après le démarrage qui l'a dit")
        self.arreter_programme()
        base = temoins.lire_base(self.base)
        if base is None:
            raise EchecEtape("la base utilisateurs ne se relit pas")
        importes = {u["Login"] for u in temoins.articles(base, "Utilisateur") if u["Login"].startswith("ELV")}
        n = len(importes)
        self.etape.voir("base relue : %d lignes importées" % n)
        if importes != {"ELV%05d" % i for i in range(1, n + 1)}:
            self.etape.echec("les utilisateurs de la base ne sont pas les %d premières lignes du fichier" % n)
        if self.gardees is not None and n not in self.gardees:
            self.etape.echec("la base tient %d lignes, l'avis en annonce %s" % (n, sorted(self.gardees)))

    def executer(self):
        code = self.mettre_en_place()
        if code is not None:
            return code
        etapes = [("premier-demarrage", "Premier démarrage, fenêtre déverrouillée", self.etape_premier_demarrage),
                  ("arret-brutal", "SIGKILL au milieu de l'import de %d lignes" % self.lignes, self.etape_arret_brutal),
                  ("redemarrage", "Démarrage suivant avec l'écran : fenêtre, avis, mot de passe", self.etape_redemarrage)]
        for numero, (nom, titre, methode) in enumerate(etapes, 1):
            refus = ("non jouée : une étape précédente a échoué"
                     if numero > 1 and any(e.echecs for e in self.etapes) else None)
            self.jouer_etape(numero, nom, titre, methode, refus, apres=self.arreter_programme if numero > 2 else None)
        self.nettoyer()
        return self.rapport("rapport-import-coupe.txt")


def main():
    def arguments(a):
        a.add_argument("--lignes", type=int, default=NOMBRE_LIGNES, help="the lines of the file imported")
        a.add_argument("--familles", type=int, default=FAMILLES, help="the last names the lines share")
    options = journee.lire_options(__doc__, arguments)
    sys.exit(DemarrageApresImportCoupe(options).executer())


if __name__ == "__main__":
    main()
