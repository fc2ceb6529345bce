#!/usr/bin/python3
"""A measure run by hand, not a test: what the peers and the window of the built program wait while
the window imports a file of users, the program as a site runs it.

  mesure_import_pairs.py --programme BUILT_PROGRAM --sortie FOLDER [--lignes N] [--sans-pairs]

On the private display of the acceptance suite (its fixture and hands, journee_administrateur.py),
the program's first start, its lock's delay set to an hour, then a CSV of N users (100,000 by
default) imported into the new base through the users screen's "Import ASCII". Meanwhile, unless
--sans-pairs, the peers of the import benchmark (bench/pairs_import.py, the tests' independent
client, a process each): one creating users 0.1 s apart, a data server fetching the whole base and
making orders of its own. Said at the end, with the machine's load at the start and the end:
- the import's time and its rate per tenth of the lines (from the base file's growth: the base's
  compactions wait for the end of an import);
- what each kind of peer call waited during the import (median, 90th percentile, slowest), and the
  calls refused;
- the whole base fetched once the import is done (three times, the base at rest: its floor);
- what the window waited: a small window of ours shown over a still part of the import's wait
  window and taken away, again and again, and the time until the program had painted that part
  again (the program answering the window system).
The report goes to standard output and FOLDER/rapport-mesure-import.txt. Times depend on the machine
and on what else runs on it: compare runs made side by side (the same load), never against a bound.
"""

import math
import os
import statistics
import subprocess
import sys
import threading
import time

ICI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, ICI)
import journee_administrateur as journee  # noqa: E402
from arret_pendant_import import ArretPendantImport  # noqa: E402

if journee.MANQUE is None:
    from ecran_x import attendre  # noqa: E402
    from Xlib import X, display  # noqa: E402

PAIRS = os.path.join(ICI, "..", "bench", "pairs_import.py")
TITRE_ATTENTE = "Contrôleur ORBALIS"


def resume(nom, durees):
    if not durees:
        return "%s : aucune réponse" % nom
    d = sorted(durees)
    # The nearest rank: the least of the times at or under which nine tenths of them stand.
    return "%s : %d, médiane %.3f s, 90 %% sous %.3f s, la plus lente %.3f s" % (
        nom, len(d), statistics.median(d), d[math.ceil(0.9 * len(d)) - 1], d[-1])


class SondeExposition:
    """A small window of ours over a still part of the program's window, shown then taken away:
    the time until the program has painted that part again as it was."""

    def __init__(self, nom, x, y, largeur, hauteur):
        self.d = display.Display(nom)
        self.ecran = self.d.screen()
        self.rect = (x, y, largeur, hauteur)
        self.w = self.ecran.root.create_window(x, y, largeur, hauteur, 0, self.ecran.root_depth, X.InputOutput,
                                               X.CopyFromParent, background_pixel=0xFF00FF, override_redirect=True)
        self.d.sync()
        self.reference = self.image()

    def image(self):
        x, y, l, h = self.rect
        return self.ecran.root.get_image(x, y, l, h, X.ZPixmap, 0xFFFFFFFF).data

    def mesurer(self, arret):
        self.w.map()
        self.d.sync()
        time.sleep(0.01)
        self.w.unmap()
        self.d.sync()
        debut = time.monotonic()
        while not arret.is_set():
            if self.image() == self.reference:
                return time.monotonic() - debut
            time.sleep(0.002)
        return None

    def fermer(self):
        self.w.destroy()
        self.d.close()


class MesureImportPairs(ArretPendantImport):
    def __init__(self, options):
        super().__init__(options)
        self.captures = os.path.join(self.sortie, "captures-mesure-import")
        os.makedirs(self.captures, exist_ok=True)
        self.sans_pairs = options.sans_pairs
        self.fin = threading.Event()
        self.reponses = []  # (kind, start, duration, refused, why)
        self.peintures = []
        self.tailles = []

    def lancer_pair(self, genre, fin):
        p = subprocess.Popen([sys.executable, "-u", PAIRS, genre, str(self.port_tcp), fin], stdout=subprocess.PIPE,
                             text=True)
        if p.stdout.readline().strip() != "PRET":
            raise journee.EchecEtape("le pair %s ne s'est pas connecté" % genre)
        return p

    def lire(self, p):
        for ligne in p.stdout:
            champs = ligne.rstrip("\n").split(" ", 4)
            if champs[0] in ("OK", "REFUS") and len(champs) >= 4:
                self.reponses.append((champs[1], float(champs[2]), float(champs[3]), champs[0] == "REFUS",
                                      champs[4] if len(champs) > 4 else ""))
        p.wait()

    def sonder(self, f):
        sonde = SondeExposition(self.x.nom, f.x + 12, f.y + 12, 24, 24)
        while not self.fin.is_set():
            d = sonde.mesurer(self.fin)
            if d is not None:
                self.peintures.append(d)
            time.sleep(0.2)
        sonde.fermer()

    def suivre_taille(self):
        while not self.fin.is_set():
            try:
                self.tailles.append((time.monotonic(), os.path.getsize(self.base)))
            except OSError:
                pass
            time.sleep(0.05)

    def etape_demarrage(self):
        self.etape_premier_demarrage()
        self.arreter_programme()
        self.regler_delai_verrou(3600)
        self.redemarrer_deverrouille()

    def redemarrer_deverrouille(self):
        self.demarrer_programme("mesure")
        f = self.fenetre(journee.TITRE_MOT_DE_PASSE, 90)
        self.principale(30)
        self.donner_mot_de_passe(f, mot_de_passe="")
        self.attendre_connecte()
        self.e.attendre_stable(delai=10)

    def etape_mesure(self):
        f = self.ouvrir_import(self.ecrire_csv())
        taille0 = os.path.getsize(self.base)
        fin_pairs = os.path.join(self.racine, "fin-pairs")
        pairs = [] if self.sans_pairs else [self.lancer_pair("createur", fin_pairs), self.lancer_pair("donnees", fin_pairs)]
        lecteurs = [threading.Thread(target=self.lire, args=(p,), daemon=True) for p in pairs]
        for l in lecteurs:
            l.start()
        charge_debut = os.getloadavg()
        taille = threading.Thread(target=self.suivre_taille, daemon=True)
        taille.start()
        for essai in range(4):
            self.e.clic(f.x + 714, f.y + 485)
            debut = time.monotonic()
            try:
                attendre(lambda: os.path.getsize(self.base) > taille0, 10, 0.05, "début de l'import")
                break
            except Exception:  # noqa: BLE001
                self.etape.voir("clic sur « Importer » sans effet (essai %d)" % (essai + 1))
        attente = self.e.attendre_fenetre(lambda t: t == TITRE_ATTENTE, 60, "fenêtre d'attente de l'import")
        sonde = threading.Thread(target=self.sonder, args=(attente,), daemon=True)
        sonde.start()
        self.e.attendre_disparition(attente.ident, 3600, "fin de l'import")
        fin_import = time.monotonic()
        charge_fin = os.getloadavg()
        self.fin.set()
        open(fin_pairs, "w").close()
        for fil in lecteurs + [sonde, taille]:
            fil.join(600)
        boite = self.boite(120)
        self.etape.voir("rapport : %s" % " ".join(self.texte_fenetre(boite).split()))
        self.fermer_boite(boite)
        # The floor of a fetch: the base at rest.
        repos = self.lancer_pair("repos", fin_pairs + "-repos")
        self.lire(repos)

        self.etape.voir("charge de la machine (1, 5, 15 min) au début %s, à la fin %s"
                        % (" ".join("%.1f" % c for c in charge_debut), " ".join("%.1f" % c for c in charge_fin)))
        duree = fin_import - debut
        self.etape.voir("import de %d lignes : %.1f s" % (self.lignes, duree))
        pendant = [(t, s) for t, s in self.tailles if debut <= t <= fin_import]
        if pendant:
            s1 = max(s for _t, s in pendant)
            precedent, taux = debut, []
            for k in range(1, 11):
                seuil = taille0 + (s1 - taille0) * k / 10
                t = next((t for t, s in pendant if s >= seuil), fin_import)
                taux.append(self.lignes / 10 / (t - precedent) if t > precedent else 0)
                precedent = t
            self.etape.voir("utilisateurs par seconde, par dixième : %s ; le plus lent %.0f"
                            % (" ".join("%.0f" % v for v in taux), min(taux)))
        dans = [r for r in self.reponses if debut <= r[1] <= fin_import]
        for genre in ("creation", "ordre", "base"):
            self.etape.voir(resume("appels « %s » pendant l'import" % genre,
                                   [r[2] for r in dans if r[0] == genre and not r[3]]))
        self.etape.voir(resume("tous les appels des pairs pendant l'import", [r[2] for r in dans if not r[3]]))
        refus = [r for r in dans if r[3]]
        self.etape.voir("appels refusés : %d%s" % (len(refus), "".join(" ; %s : %s" % (r[0], r[4]) for r in refus[:3])))
        self.etape.voir(resume("base entière au repos", [r[2] for r in self.reponses if r[0] == "repos" and not r[3]]))
        self.etape.voir(resume("fenêtre repeinte", self.peintures))

    def executer(self):
        code = self.mettre_en_place()
        if code is not None:
            return code
        self.jouer_etape(1, "demarrage", "Premier démarrage, délai du verrou à une heure", self.etape_demarrage)
        refus = "non jouée : le démarrage a échoué" if self.etapes[0].echecs else None
        self.jouer_etape(2, "mesure", "Import de %d lignes%s" % (self.lignes, "" if self.sans_pairs else ", pairs au travail"),
                         self.etape_mesure, refus)
        self.nettoyer()
        return self.rapport("rapport-mesure-import.txt")


def main():
    def ajouter(a):
        a.add_argument("--lignes", type=int, default=100000, help="the lines of the file imported")
        a.add_argument("--sans-pairs", action="store_true", help="the import alone")
    sys.exit(MesureImportPairs(journee.lire_options(__doc__, ajouter)).executer())


if __name__ == "__main__":
    main()
