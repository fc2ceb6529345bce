#!/usr/bin/python3
"""The acceptance suite: the service manager stops the controller while an administrator imports
a large file in the users screen's text import.

  arret_pendant_import.py --programme BUILT_PROGRAM --sortie FOLDER [--lignes N] [--garder]

On the private display of the day (journee_administrateur.py, whose fixture and hands it takes):
the first start unlocks the window, then a CSV file of 200,000 users is imported through the users
screen's "Import ASCII" with its columns mapped in the grid's header menus; once the base has
received its first users, SIGTERM is sent to the process, as systemd's stop sends it. The checks:
the process ends within systemd's stop delay (it kills it otherwise) and the time is said; the import
journal says how many lines were imported and after which line the run stopped; the user base,
read back by the independent reader, holds exactly the users of the lines imported (the first
lines of the file, whole) and none past them; the journal says "Arrêt de l'application".
The report goes to standard output and FOLDER/rapport-arret-import.txt; the captures to
FOLDER/captures-arret-import/. Exit status 0 when every check passed, 77 when the display's tools
are missing.
"""

import os
import re
import shutil
import signal
import sys
import time
import xml.etree.ElementTree as ET

ICI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, ICI)
import journee_administrateur as journee  # noqa: E402
from journee_administrateur import EchecEtape, Journee  # noqa: E402

if journee.MANQUE is None:
    from ecran_x import ErreurX, attendre  # noqa: E402
else:
    ErreurX = Exception

import temoins  # noqa: E402

NOMBRE_LIGNES = 200000
# What systemd's stop may take before its SIGKILL (its default TimeoutStopSec): the stop must come
# within it. How prompt it is, is said in the report (about a second on a quiet machine); a busy
# machine may take several times that, which no check of this suite holds against it.
DELAI_ARRET = 90.0
TITRE_IMPORT = "Import de données"


class ArretPendantImport(Journee):
    def __init__(self, options):
        super().__init__(options)
        self.captures = os.path.join(self.sortie, "captures-arret-import")
        os.makedirs(self.captures, exist_ok=True)
        self.lignes = options.lignes
        self.duree_arret = None

    def regler_delai_verrou(self, secondes):
        """The lock's delay in the settings file, as an administrator may set it."""
        arbre = ET.parse(self.reglages)
        racine = arbre.getroot()
        noeud = racine.find("ControleurActiviteUtilisateur")
        if noeud is None:
            noeud = ET.SubElement(racine, "ControleurActiviteUtilisateur")
        delai = noeud.find("Delai")
        if delai is None:
            delai = ET.SubElement(noeud, "Delai")
        delai.text = str(secondes)
        arbre.write(self.reglages, encoding="utf-8", xml_declaration=True)

    def ecrire_csv(self):
        chemin = os.path.join(self.racine, "eleves.csv")
        with open(chemin, "w", encoding="utf-8") as f:
            f.write("Identifiant;Nom;Prénom;Email\n")
            for i in range(1, self.lignes + 1):
                f.write("ELV%05d;Nom%05d;Prénom%05d;elv%05d@site.example\n" % (i, i, i, i))
        return chemin

    def ouvrir_import(self, chemin):
        """The users screen's text import on the file, its separator ";" and its four columns
        mapped (login, name, first name, e-mail) in the grid's header menus."""
        self.ouvrir_onglet(1, 0, 3)
        return self.ouvrir_fenetre_import(chemin)

    def nombre_importes(self):
        base = temoins.lire_base(self.base)
        if base is None:
            return None
        return sum(1 for u in temoins.articles(base, "Utilisateur") if u["Login"].startswith("ELV"))

    def lancer_import(self, f):
        """"Importer": on a loaded machine a click may come before the button takes it; the import
        has begun once a window opens (its wait window) or the base holds users, else it is clicked
        again. It is under way once the base holds its first users."""
        titres_avant = set(self.e.titres())

        def commence():
            # A window of its own (the wait window); the main window's title changing (a lock that came
            # while the click was lost) is no start.
            nouvelles = [t for t in self.e.titres() if t not in titres_avant and not t.startswith("Contrôleur ORBALIS 2012")]
            return bool(nouvelles) or (self.nombre_importes() or 0) > 0

        for essai in range(3):
            self.e.clic(f.x + 714, f.y + 485)
            try:
                attendre(commence, 5, 0.1, "début de l'import")
                break
            except ErreurX:
                self.etape.voir("clic sur « Importer » sans effet (essai %d)" % (essai + 1))
        try:
            attendre(lambda: (self.nombre_importes() or 0) > 0, 60, 0.2, "premiers utilisateurs importés dans la base")
        except ErreurX as e:
            self.capturer("import-pas-commence")
            raise EchecEtape(str(e))

    def etape_arret(self):
        chemin = self.ecrire_csv()
        f = self.ouvrir_import(chemin)
        self.lancer_import(f)
        # At once: the import commits by batches and goes fast (on a loaded machine it may end while
        # this script reads a base it parses by hand), and every user it holds at the stop is read
        # back afterwards. The screen is taken as it is, the base's bytes copied as they are: both
        # are read once the signal is gone.
        self.capturer("import-en-cours", stable=False)
        instantane = os.path.join(self.racine, "base-avant-sigterm")
        shutil.copyfile(self.base, instantane)
        debut = time.monotonic()
        os.kill(self.processus.pid, signal.SIGTERM)
        try:
            attendre(lambda: self.processus.poll() is not None, 60, 0.02, "fin du processus après SIGTERM")
        except ErreurX:
            self.capturer("toujours-la")
            raise EchecEtape("le processus tourne encore 60 s après SIGTERM (fenêtres : %s)" % self.e.titres())
        self.duree_arret = time.monotonic() - debut
        copie = temoins.lire_base(instantane)
        avant = sum(1 for u in temoins.articles(copie, "Utilisateur") if u["Login"].startswith("ELV")) if copie else 0
        self.etape.voir("%d utilisateurs déjà dans la base quand SIGTERM part" % avant)
        self.etape.voir("processus arrêté %.2f s après SIGTERM, code %d" % (self.duree_arret, self.processus.returncode))
        if self.duree_arret > DELAI_ARRET:
            self.etape.echec("le processus s'arrête %.1f s après SIGTERM (au plus %.0f s attendues)"
                             % (self.duree_arret, DELAI_ARRET))
        if self.processus.returncode != 0:
            self.etape.echec("code de sortie %d" % self.processus.returncode)

        # The journal: how many lines were imported, after which line the run stopped.
        interruptions = [e for e in temoins.evenements(self.dossiers_journal())
                         if "Import interrompu par l'arrêt de l'application" in e[3]]
        importes_journal = None
        if len(interruptions) != 1:
            self.etape.echec("%d événements « Import interrompu » au journal au lieu d'un" % len(interruptions))
        else:
            texte = interruptions[0][3]
            self.etape.voir("journal : %s" % texte)
            m = re.search(r"(\d+) lignes? importées? sur (\d+) lues?, arrêt après « Ligne (\d+) »", texte)
            if not m:
                self.etape.echec("l'événement ne dit pas les lignes importées et la ligne d'arrêt : %s" % texte)
            else:
                importes_journal, lues, ligne = (int(g) for g in m.groups())
                if lues != ligne - 1:
                    self.etape.echec("%d lignes lues mais arrêt après la ligne %d du fichier (en-tête compris)"
                                     % (lues, ligne))
                if importes_journal != lues:
                    self.etape.echec("%d lignes importées sur %d lues : toutes étaient bonnes" % (importes_journal, lues))
        if temoins.compter_evenements(self.dossiers_journal(), "Arrêt de l'application") < 1:
            self.etape.echec("« Arrêt de l'application » absent du journal")

        # The base, by the independent reader: the first lines of the file, whole, and none after.
        base = temoins.lire_base(self.base)
        if base is None:
            raise EchecEtape("la base utilisateurs ne se relit pas après l'arrêt")
        importes = {u["Login"]: u for u in temoins.articles(base, "Utilisateur") if u["Login"].startswith("ELV")}
        n = len(importes)
        self.etape.voir("%d utilisateurs importés dans la base relue sur %d lignes" % (n, self.lignes))
        if n >= self.lignes:
            self.etape.echec("l'import est allé à son terme : l'arrêt ne l'a pas interrompu")
        if n < avant:
            self.etape.echec("%d utilisateurs dans la base après l'arrêt, %d avant : des utilisateurs validés ont été "
                             "perdus" % (n, avant))
        if importes_journal is not None and n != importes_journal:
            self.etape.echec("la base tient %d utilisateurs importés, le journal en annonce %d" % (n, importes_journal))
        attendus = {"ELV%05d" % i for i in range(1, n + 1)}
        if set(importes) != attendus:
            self.etape.echec("les utilisateurs de la base ne sont pas les %d premières lignes du fichier" % n)
        for login, u in importes.items():
            i = int(login[3:])
            if (u["Nom"], u["Prenom"], u["Email"]) != ("Nom%05d" % i, "Prénom%05d" % i, "elv%05d@site.example" % i):
                self.etape.echec("%s incomplet dans la base : %s %s %s" % (login, u["Nom"], u["Prenom"], u["Email"]))
                break
        self.arreter_programme()

    def executer(self):
        code = self.mettre_en_place()
        if code is not None:
            return code
        etapes = [("premier-demarrage", "Premier démarrage, fenêtre déverrouillée", self.etape_premier_demarrage),
                  ("arret-pendant-import", "SIGTERM pendant l'import de %d lignes" % self.lignes, self.etape_arret)]
        for numero, (nom, titre, methode) in enumerate(etapes, 1):
            refus = "non jouée : le premier démarrage a échoué" if numero > 1 and self.etapes[0].echecs else None
            self.jouer_etape(numero, nom, titre, methode, refus)
        self.nettoyer()
        return self.rapport("rapport-arret-import.txt")


def main():
    options = journee.lire_options(__doc__, lambda a: a.add_argument(
        "--lignes", type=int, default=NOMBRE_LIGNES, help="the lines of the file imported"))
    sys.exit(ArretPendantImport(options).executer())


if __name__ == "__main__":
    main()
