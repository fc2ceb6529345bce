#!/usr/bin/python3
"""The acceptance suite: a school year turned over in the users screen, as an administrator does
it with the built program: the same pupils with and without accents, logins that would pass for
others, a named pipe chosen as the file, and a range of thousands deleted while a peer logs in.

  une_personne_un_compte.py --programme BUILT_PROGRAM --sortie FOLDER [--eleves N] [--garder]

On the private display of the day (journee_administrateur.py, whose fixture and hands it takes):
1. the first start unlocks the window;
2. "Import ASCII" of 3,000 pupils with accented names (Gaëlle Guyot, Lætitia Bœuf, ...): the report
   counts them, the base holds them as written;
3. the same file without accents, in capitals, with the same logins: nothing to import, not one
   name or first name rewritten, no second account;
4. the same without accents with new logins: every line refused as a homonym, no account made;
5. a file of logins that would pass for a pupil's (a Cyrillic letter, a soft hyphen, an em space)
   and one plain newcomer: the newcomer alone is made, the report names the logins copied and the
   characters; the users screen refuses a look-alike login typed in its creation row with the same
   reason;
6. a named pipe chosen in the file dialog: with a program writing into it, its lines are imported;
   with nobody writing, the wait window shows, Escape gives up, and the box says nobody writes;
7. 12,000 more pupils imported; in the users list, the first pupil's row then Shift+End, Delete,
   Yes: the wait window counts the deletion; Escape in it stops the run (what was done stays, the
   box says how many); then the rest is deleted the same way while a data server logs in, answered
   before the deletion ends;
8. 12,000 more, deleted the same way, and SIGTERM while the wait window shows: the process ends in
   order, the journal says how many were deleted of how many, and the base read back holds exactly
   the others.
Each step checks the base read back by the independent reader and saves the screens in
FOLDER/captures-une-personne/. Exit status 0 when every check passed, 77 when the display's tools
are missing.
"""

import os
import re
import signal
import subprocess
import sys
import threading
import time
import unicodedata

ICI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, ICI)
import journee_administrateur as journee  # noqa: E402
from journee_administrateur import EchecEtape  # noqa: E402
from arret_pendant_import import ArretPendantImport, TITRE_IMPORT, ErreurX, temoins  # noqa: E402
if journee.MANQUE is None:
    from arret_pendant_import import attendre  # noqa: E402
import serveur_donnees  # noqa: E402

NOMBRE_ELEVES = 3000
# The plain pupils added before the deletion: enough that it lasts while a peer logs in.
MASSE = 12000
TITRE_ATTENTE = "Contrôleur ORBALIS"
NOMS = ["Guyot", "Lefèvre", "Bœuf", "Müller", "Éluard", "Çelik", "Dupré", "Noël", "Lemaître", "Faÿ", "Ibáñez",
        "Kowalczyk", "Núñez", "Ødegaard", "Bénard", "Lecœur", "Desprès", "Gérard", "Hébert", "Bréhat", "Thérond",
        "Mégret", "Pérès", "Fénelon", "Crémieux", "Lévêque", "Dubœuf", "Sénéchal", "Vétillard", "Géraud", "Yıldız"]
PRENOMS = ["Gaëlle", "Chloé", "Lætitia", "Jürgen", "Paul", "Ayşe", "Hélène", "Zoé", "Jérôme", "Anaïs", "José",
           "Łucja", "Iñigo", "Søren", "Théo", "Maëlys", "Noémie", "Clément", "Inès", "Maël", "Léa", "Aurélie",
           "Benoît", "Cécile", "Désiré", "Élodie", "Françoise", "Gisèle", "Hervé", "Irène", "Joël", "Kévin",
           "Léonie", "Mélanie", "Nadège", "Océane", "Pénélope", "Rémi", "Sébastien", "Thérèse", "Ulysse", "Valérie",
           "Wilfrïed", "Xavière", "Yaël", "Zélie", "Agnès", "Bérénice", "Célestin", "Daphné", "Emeric", "Fabrice",
           "Gaëtan", "Héloïse", "Ismaël", "Jérémie", "Loïc", "Médéric", "Noé", "Odélie", "Pascal", "Raphaël",
           "Solène", "Timothée", "Ugo", "Véronique", "Yannick", "Anatole", "Amélie", "Brigitte", "Capucine", "Dorothée",
           "Estelle", "Fanny", "Grégoire", "Honoré", "Isaïe", "Jacinthe", "Lucie", "Mathéo", "Nathanaël", "Ophélie",
           "Perrine", "Régis", "Séverine", "Tristan", "Urbain", "Vivienne", "Wendy", "Xénia", "Yvette", "Zacharie",
           "Adèle", "Bastien", "Clémence", "Damien", "Eugénie", "Félix", "Gérald", "Hugues"]


def sans_accents(texte):
    """What a program of another country writes: no accents, ligatures spelled out, capitals."""
    t = texte.replace("œ", "oe").replace("Œ", "OE").replace("æ", "ae").replace("ø", "o").replace("Ø", "O")
    t = t.replace("ł", "l").replace("Ł", "L")
    t = "".join(c for c in unicodedata.normalize("NFD", t) if unicodedata.category(c) != "Mn")
    return t.upper()


class UnePersonneUnCompte(ArretPendantImport):
    def __init__(self, options):
        super().__init__(options)
        self.captures = os.path.join(self.sortie, "captures-une-personne")
        os.makedirs(self.captures, exist_ok=True)
        self.eleves = options.eleves
        self.masse = options.masse
        self.pupilles = [(NOMS[i % len(NOMS)], PRENOMS[(i // len(NOMS)) % len(PRENOMS)]) for i in range(self.eleves)]

    # --- files and imports ---------------------------------------------------------------------

    def ecrire(self, nom, lignes):
        chemin = os.path.join(self.racine, nom)
        with open(chemin, "w", encoding="utf-8") as f:
            f.write("Identifiant;Nom;Prénom;Email\n" + "".join(l + "\n" for l in lignes))
        return chemin

    def login(self, i):
        return "ELV%04d" % (i + 1)

    def fichier_eleves(self, nom, accents=True, suffixe=""):
        lignes = []
        for i, (n, p) in enumerate(self.pupilles):
            if not accents:
                n, p = sans_accents(n), sans_accents(p)
            lignes.append("%s%s;%s;%s;%s@site.example" % (self.login(i), suffixe, n, p, self.login(i).lower()))
        return self.ecrire(nom, lignes)

    def pupilles_en_base(self, base=None):
        base = base or temoins.lire_base(self.base)
        return {u["Login"]: u for u in temoins.articles(base, "Utilisateur") if u["Login"].startswith("ELV")}

    def importer(self, chemin, attendus, nom):
        """The file through "Import ASCII", its four columns mapped; the report's box read
        (holding one of attendus) and closed, then the import window closed."""
        f = self.ouvrir_import(chemin)
        self.capturer("import-%s" % nom)
        self.cliquer_importer(f)
        # The report's box comes once the wait window has gone (read before, it would show the
        # window under it).
        self.attendre_fin_attente(600)
        boite, texte = self.lire_boite(attendus, 300, fermer=False)
        self.capturer("rapport-%s" % nom)
        self.fermer_boite(boite)
        self.fermer_import(f)
        return texte

    # --- the steps -----------------------------------------------------------------------------

    def etape_demarrage(self):
        """The first start, then the lock's delay set to an hour in the settings file (reading a base
        of thousands back between two steps leaves the window alone longer than its 180 s), and the
        program started again."""
        self.etape_premier_demarrage()
        self.arreter_programme()
        self.regler_delai_verrou(3600)
        self.demarrer_programme("une-personne")
        f = self.fenetre(journee.TITRE_MOT_DE_PASSE, 90)
        self.principale(30)
        self.donner_mot_de_passe(f, mot_de_passe="")
        self.attendre_connecte()
        self.e.attendre_stable(delai=10)

    def etape_avec_accents(self):
        chemin = self.fichier_eleves("eleves.csv")
        self.importer(chemin, ["%d utilisateurs ont été ajoutés" % self.eleves], "accents")
        pupilles = self.pupilles_en_base()
        self.etape.voir("%d élèves dans la base" % len(pupilles))
        if len(pupilles) != self.eleves:
            raise EchecEtape("%d élèves dans la base au lieu de %d" % (len(pupilles), self.eleves))
        faux = [l for i, (n, p) in enumerate(self.pupilles) for l in [self.login(i)]
                if (pupilles[l]["Nom"], pupilles[l]["Prenom"]) != (n, p)]
        if faux:
            self.etape.echec("%d élèves mal nommés, dont %s" % (len(faux), faux[:3]))

    def verifier_intacts(self, avant):
        apres = self.pupilles_en_base()
        if set(apres) != set(avant):
            self.etape.echec("%d élèves dans la base au lieu de %d" % (len(apres), len(avant)))
        reecrits = [l for l in avant if l in apres and (apres[l]["Nom"], apres[l]["Prenom"]) !=
                    (avant[l]["Nom"], avant[l]["Prenom"])]
        if reecrits:
            self.etape.echec("%d noms ou prénoms réécrits, dont %s : %s %s" % (
                len(reecrits), reecrits[0], apres[reecrits[0]]["Nom"], apres[reecrits[0]]["Prenom"]))
        total = len(temoins.articles(temoins.lire_base(self.base), "Utilisateur"))
        self.etape.voir("%d élèves, %d utilisateurs en tout, aucun nom réécrit" % (len(apres), total))
        return total

    def etape_sans_accents(self):
        avant = self.pupilles_en_base()
        total = len(temoins.articles(temoins.lire_base(self.base), "Utilisateur"))
        chemin = self.fichier_eleves("eleves-sans-accents.csv", accents=False)
        self.importer(chemin, ["Aucune nouvelle donnée n'a été importée"], "sans-accents")
        if self.verifier_intacts(avant) != total:
            self.etape.echec("des comptes ont été créés")

    def etape_nouveaux_logins(self):
        avant = self.pupilles_en_base()
        total = len(temoins.articles(temoins.lire_base(self.base), "Utilisateur"))
        chemin = self.fichier_eleves("eleves-nouveaux-logins.csv", accents=False, suffixe="N")
        texte = self.importer(chemin, ["homonyme"], "nouveaux-logins")
        if not temoins.contient(texte, "%d lignes n'ont pas" % self.eleves):
            self.etape.echec("le rapport ne compte pas les %d lignes refusées" % self.eleves)
        if self.verifier_intacts(avant) != total:
            self.etape.echec("des comptes ont été créés")

    def etape_sosies(self):
        avant = len(temoins.articles(temoins.lire_base(self.base), "Utilisateur"))
        lignes = ["\u0415LV0001;Sosie;Un;s1@site.example",      # a Cyrillic Е
                  "ELV\u00AD0002;Sosie;Deux;s2@site.example",     # a soft hyphen
                  "ELV\u20030003;Sosie;Trois;s3@site.example",    # an em space
                  "ELV0004\u0e31;Sosie;Quatre;s4@site.example",   # a Thai mark on a Latin letter
                  "\u1d07LV0005;Sosie;Cinq;s5@site.example",      # a small capital E
                  "NOUVEAU1;Nouveau;Venu;n@site.example"]
        texte = self.importer(self.ecrire("sosies.csv", lignes), ["Un utilisateur a été ajouté"], "sosies")
        # (The reader of the screen takes a 0 for an O as readily as a person would.)
        for attendu in ("se confond", "identifiant existant", "U+0415", "U+00AD", "U+2003", "U+0E31", "U+1D07"):
            if not temoins.contient(texte, attendu):
                self.etape.echec("le rapport ne dit pas « %s »" % attendu)
        base = temoins.lire_base(self.base)
        logins = {u["Login"] for u in temoins.articles(base, "Utilisateur")}
        if len(logins) != avant + 1 or "NOUVEAU1" not in logins:
            self.etape.echec("%d utilisateurs au lieu de %d, ou NOUVEAU1 absent" % (len(logins), avant + 1))
        # The users screen: the same look-alike typed in the creation row.
        self.ouvrir_creation()
        self.e.taper("\u0415LV0002")
        self.e.touche("Return")
        _f, texte = self.lire_boite(["se confond"], 20, fermer=False)
        self.capturer("sosie-refuse-ecran")
        if not (temoins.contient(texte, "identifiant existant") and temoins.contient(texte, "U+0415")):
            self.etape.echec("la boîte ne nomme pas l'identifiant existant et le caractère qui en diffère")
        self.fermer_boite(_f)
        self.e.touche("Escape")
        self.ranger()
        if len(temoins.articles(temoins.lire_base(self.base), "Utilisateur")) != avant + 1:
            self.etape.echec("l'écran a créé le sosie")

    def choisir_tube(self, tube):
        self.ouvrir_onglet(1, 0, 3)
        self.clic_hote(693, 434)
        self.fenetre("Choisissez le fichier à importer")
        self.e.taper(tube)
        self.e.touche("Return")

    def etape_tube(self):
        tube = os.path.join(self.racine, "export.fifo")
        os.mkfifo(tube, 0o600)
        source = self.ecrire("tube.csv", ["AAA%02d;Tube;Eleve%02d;t%02d@site.example" % (i, i, i) for i in range(1, 4)])
        # The program that writes into the pipe: it waits for its reader.
        ecrivain = subprocess.Popen(["/bin/sh", "-c", 'cat "$1" > "$2"', "sh", source, tube])
        try:
            f = self.ouvrir_import(tube)
            self.capturer("tube-apercu")
            self.cliquer_importer(f)
            boite, _texte = self.lire_boite(["3 utilisateurs ont été ajoutés"], 60, fermer=False)
            self.capturer("tube-rapport")
            self.fermer_boite(boite)
            self.fermer_import(f)
        finally:
            try:
                ecrivain.wait(20)
            except subprocess.TimeoutExpired:
                ecrivain.kill()
        base = temoins.lire_base(self.base)
        venus = [u for u in temoins.articles(base, "Utilisateur") if u["Login"].startswith("AAA")]
        self.etape.voir("%d utilisateurs venus par le tube" % len(venus))
        if len(venus) != 3:
            self.etape.echec("%d utilisateurs importés par le tube au lieu de 3" % len(venus))
        # Nobody writes: the wait window, Escape, the reason.
        self.choisir_tube(tube)
        try:
            self.e.attendre_fenetre(lambda t: t == TITRE_ATTENTE, 20, "fenêtre d'attente du tube")
        except ErreurX as e:
            raise EchecEtape(str(e))
        self.capturer("tube-attente", stable=False)
        self.e.touche("Escape")
        boite, _texte = self.lire_boite(["Rien n'arrive par le tube"], 20, fermer=False)
        self.capturer("tube-sans-ecrivain")
        self.fermer_boite(boite)
        try:
            f = self.fenetre(TITRE_IMPORT, 20)
            self.fermer_import(f)
        except ErreurX:
            pass
        self.ranger()
        # A writer that gives its first lines, then holds the pipe open without writing more: the
        # window waits under the wait window, a data server logs in meanwhile and is answered, and
        # Escape gives up (or the window does, after 30 s without a byte); nothing is imported.
        arrete = subprocess.Popen(["/bin/sh", "-c", '{ head -n 2 "$1"; exec sleep 600; } > "$2"', "sh", source, tube])
        pair = {}

        def connecter():
            try:
                p = serveur_donnees.ServeurDeDonnees(self.port_tcp, "SPR", self.mot_de_passe_spr, delai=60.0)
                pair["fin"] = time.monotonic()
                p.fermer()
            except Exception as e:  # noqa: BLE001
                pair["erreur"] = str(e)

        avant = len(temoins.articles(temoins.lire_base(self.base), "Utilisateur"))
        try:
            self.choisir_tube(tube)
            try:
                self.e.attendre_fenetre(lambda t: t == TITRE_ATTENTE, 20, "fenêtre d'attente du tube arrêté")
            except ErreurX as e:
                raise EchecEtape(str(e))
            fil = threading.Thread(target=connecter)
            fil.start()
            fil.join(60)
            self.capturer("tube-arrete-attente", stable=False)
            self.e.touche("Escape")
            boite, texte = self.lire_boite(["La lecture de", "Rien n'arrive plus de"], 40, fermer=False)
            vue = time.monotonic()
            self.capturer("tube-arrete")
            self.fermer_boite(boite)
            self.etape.voir("tube arrêté : %s" % " ".join(texte.split()))
            if "erreur" in pair or "fin" not in pair:
                self.etape.echec("le serveur de données n'a pas été servi pendant l'attente du tube : %s"
                                 % pair.get("erreur", "pas de réponse"))
            elif pair["fin"] > vue:
                self.etape.echec("le serveur de données n'a été servi qu'après l'abandon du tube")
            try:
                f = self.fenetre(TITRE_IMPORT, 20)
                self.fermer_import(f)
            except ErreurX:
                pass
        finally:
            arrete.kill()
            arrete.wait(20)
        if len(temoins.articles(temoins.lire_base(self.base), "Utilisateur")) != avant:
            self.etape.echec("des utilisateurs ont été importés d'un tube dont l'écrivain s'est arrêté")
        self.ranger()

    def choisir_plage_et_supprimer(self):
        """A click on the first pupil's row (after the pipe's three users), Shift+End, Delete, Yes."""
        base = temoins.lire_base(self.base)
        premier = min(u["Login"] for u in self.eleves_en_base(base))
        self.ouvrir_onglet(1, 0, 3)
        # Wherever the list was scrolled: the first row (Home), then down to the first pupil.
        self.clic_hote(self.COL_NOM, self.ligne_utilisateurs(1))
        self.e.attendre_stable(delai=5)
        self.e.touche("Home")
        for _ in range(self.rang_utilisateur(base, premier) - 1):
            self.e.touche("Down")
        self.e.attendre_stable(delai=5)
        self.e.touche("End", "Shift_L")
        self.e.attendre_stable(delai=5)
        self.capturer("plage-choisie")
        self.e.touche("Delete")
        f = self.boite(20)
        texte = self.texte_fenetre(f)
        self.etape.voir("question : %s" % " ".join(texte.split()))
        self.capturer("question")
        if not temoins.contient(texte, "supprimer les"):
            self.etape.echec("la question ne porte pas sur les utilisateurs choisis")
        self.e.touche("Return")
        return time.monotonic()

    def attendre_fin_attente(self, delai):
        try:
            attendre(lambda: not any(t == TITRE_ATTENTE for t in self.e.titres()), delai, 0.05, "fin de la suppression")
        except ErreurX as e:
            raise EchecEtape(str(e))

    def eleves_en_base(self, base=None):
        base = base or temoins.lire_base(self.base)
        return [u for u in temoins.articles(base, "Utilisateur") if u["Login"].startswith(("ELV", "ELX", "ELY"))]

    def etape_suppression(self):
        # Thousands more pupils (plain names), so that the deletion lasts while a peer logs in.
        masse = self.ecrire("masse.csv", ["ELX%05d;Masse%05d;Eleve;x%05d@site.example" % (i, i, i)
                                           for i in range(1, self.masse + 1)])
        self.importer(masse, ["%d utilisateurs ont été ajoutés" % self.masse], "masse")
        # 1. Escape in the wait window: the run stops between two batches, what it did stays.
        avant = len(self.eleves_en_base())
        self.etape.voir("%d élèves dans la base" % avant)
        self.choisir_plage_et_supprimer()
        try:
            self.e.attendre_fenetre(lambda t: t == TITRE_ATTENTE, 20, "fenêtre d'attente de la suppression")
            self.e.touche("Escape")
            self.capturer("suppression-attente", stable=False)
        except ErreurX:
            self.etape.voir("la suppression s'est terminée avant que la fenêtre d'attente soit vue")
        self.attendre_fin_attente(300)
        restants = len(self.eleves_en_base())
        try:
            boite = self.boite(10)
            texte = self.texte_fenetre(boite)
            self.capturer("suppression-interrompue")
            self.etape.voir("boîte : %s" % " ".join(texte.split()))
            self.fermer_boite(boite)
            if not temoins.contient(texte, "Suppression interrompue"):
                self.etape.echec("la boîte ne dit pas la suppression interrompue")
            elif not (temoins.contient(texte, "%d utilisateurs supprimés" % (avant - restants))
                      or temoins.contient(texte, "%d utilisateur supprimé" % (avant - restants))):
                self.etape.echec("la boîte ne compte pas les %d élèves supprimés" % (avant - restants))
        except ErreurX:
            self.etape.voir("Échap est arrivé après la fin de la suppression")
        self.etape.voir("Échap : %d élèves supprimés, %d restent" % (avant - restants, restants))
        self.ranger()
        if restants == 0:
            return
        # 2. The rest, while a data server logs in: it starts with the deletion.
        pair = {}

        def connecter():
            debut = time.monotonic()
            try:
                p = serveur_donnees.ServeurDeDonnees(self.port_tcp, "SPR", self.mot_de_passe_spr, delai=300.0)
                pair["fin"] = time.monotonic()
                pair["duree"] = pair["fin"] - debut
                p.fermer()
            except Exception as e:  # noqa: BLE001
                pair["erreur"] = str(e)

        debut = self.choisir_plage_et_supprimer()
        fil = threading.Thread(target=connecter)
        fil.start()
        vue = False
        try:
            self.e.attendre_fenetre(lambda t: t == TITRE_ATTENTE, 10, "fenêtre d'attente de la suppression")
            vue = True
            time.sleep(1.0)
            self.capturer("suppression-pendant-connexion", stable=False)
        except ErreurX:
            self.etape.voir("la suppression s'est terminée avant que la fenêtre d'attente soit vue")
        self.attendre_fin_attente(600)
        fin = time.monotonic()
        fil.join(300)
        duree = fin - debut
        self.etape.voir("%d élèves supprimés en %.1f s, fenêtre d'attente comprise (%.0f par seconde)"
                        % (restants, duree, restants / duree if duree > 0 else 0))
        if "erreur" in pair:
            self.etape.echec("le serveur de données n'a pas pu se connecter : %s" % pair["erreur"])
        elif "duree" not in pair:
            self.etape.echec("le serveur de données n'a pas fini de se connecter")
        else:
            pendant = pair["fin"] < fin
            self.etape.voir("connexion du serveur de données : %.2f s, finie %s la fin de la suppression"
                            % (pair["duree"], "%.1f s avant" % (fin - pair["fin"]) if pendant else "après"))
            if vue and duree > 3.0 and not pendant:
                self.etape.echec("le serveur de données n'a été servi qu'après la suppression (%.1f s)" % duree)
        base = self.attendre_base(lambda b: not self.eleves_en_base(b), 120, "les élèves supprimés")
        self.capturer("apres-suppression")
        if base is None:
            raise EchecEtape("%d élèves encore dans la base" % len(self.eleves_en_base()))
        logins = {u["Login"] for u in temoins.articles(base, "Utilisateur")}
        for garde in ("SPR", "AAA01", "AAA02", "AAA03"):
            if garde not in logins:
                self.etape.echec("%s a disparu de la base" % garde)

    def etape_arret_pendant_suppression(self):
        """Another range of thousands deleted, and the service manager's SIGTERM meanwhile: the
        process ends in order, the journal says how many users the run deleted of how many, and the
        base read back holds exactly the others."""
        masse = self.ecrire("masse2.csv", ["ELY%05d;Autre%05d;Eleve;y%05d@site.example" % (i, i, i)
                                            for i in range(1, self.masse + 1)])
        self.importer(masse, ["%d utilisateurs ont été ajoutés" % self.masse], "masse2")
        avant = sorted(u["Login"] for u in self.eleves_en_base_arret())
        self.choisir_plage_et_supprimer()
        try:
            self.e.attendre_fenetre(lambda t: t == TITRE_ATTENTE, 20, "fenêtre d'attente de la suppression")
        except ErreurX:
            raise EchecEtape("la suppression s'est terminée avant que la fenêtre d'attente soit vue")
        os.kill(self.processus.pid, signal.SIGTERM)
        debut = time.monotonic()
        try:
            attendre(lambda: self.processus.poll() is not None, 90, 0.05, "fin du processus après SIGTERM")
        except ErreurX:
            self.capturer("toujours-la")
            raise EchecEtape("le processus tourne encore 90 s après SIGTERM")
        self.etape.voir("processus arrêté %.2f s après SIGTERM, code %d" % (time.monotonic() - debut,
                                                                          self.processus.returncode))
        if self.processus.returncode != 0:
            self.etape.echec("code de sortie %d" % self.processus.returncode)
        textes = [e[3] for e in temoins.evenements(self.dossiers_journal()) if "Suppression interrompue" in e[3]]
        if not textes:
            raise EchecEtape("le journal ne dit pas la suppression interrompue")
        self.etape.voir("journal : %s" % textes[-1])
        m = re.search(r"(\d+) utilisateurs? supprimés? sur (\d+)", textes[-1])
        base = temoins.lire_base(self.base)
        if base is None:
            raise EchecEtape("la base ne se relit pas après l'arrêt")
        apres = sorted(u["Login"] for u in self.eleves_en_base_arret(base))
        if not m:
            self.etape.echec("le journal ne compte pas les utilisateurs supprimés")
        else:
            supprimes = int(m.group(1))
            self.etape.voir("%d supprimés avant l'arrêt, %d restent dans la base relue" % (supprimes, len(apres)))
            if apres != avant[supprimes:]:
                self.etape.echec("la base relue ne tient pas exactement les %d derniers élèves" % (len(avant) - supprimes))
        if temoins.compter_evenements(self.dossiers_journal(), "Arrêt de l'application") < 1:
            self.etape.echec("« Arrêt de l'application » absent du journal")

    def eleves_en_base_arret(self, base=None):
        base = base or temoins.lire_base(self.base)
        return [u for u in temoins.articles(base, "Utilisateur") if u["Login"].startswith("ELY")]

    def executer(self):
        code = self.mettre_en_place()
        if code is not None:
            return code
        etapes = [("premier-demarrage", "Premier démarrage, fenêtre déverrouillée", self.etape_demarrage),
                  ("avec-accents", "Import de %d élèves aux noms accentués" % self.eleves, self.etape_avec_accents),
                  ("sans-accents", "Les mêmes sans accents, mêmes identifiants : aucun second compte",
                   self.etape_sans_accents),
                  ("nouveaux-logins", "Les mêmes sans accents, autres identifiants : homonymes refusés",
                   self.etape_nouveaux_logins),
                  ("sosies", "Identifiants qui passeraient pour un autre : refusés et nommés", self.etape_sosies),
                  ("tube", "Un tube nommé choisi comme fichier", self.etape_tube),
                  ("suppression", "Maj+Fin sur des milliers d'élèves, Suppr : par lots, Échap, un pair servi",
                   self.etape_suppression),
                  ("arret-suppression", "SIGTERM pendant une suppression de milliers d'élèves",
                   self.etape_arret_pendant_suppression)]
        for numero, (nom, titre, methode) in enumerate(etapes, 1):
            refus = "non jouée : le premier démarrage a échoué" if numero > 1 and self.etapes[0].echecs else None
            if numero > 1 and not refus and (self.processus is None or self.processus.poll() is not None):
                refus = "non jouée : le programme n'est plus là"
            self.jouer_etape(numero, nom, titre, methode, refus, apres=self.apres_etape)
        self.nettoyer()
        return self.rapport("rapport-une-personne.txt")

    def apres_etape(self):
        if self.processus is not None and self.processus.poll() is None and self.principale():
            try:
                self.ranger()
            except Exception as e:  # noqa: BLE001
                self.etape.echec("remise en état : %s" % e)


def main():
    options = journee.lire_options(__doc__, lambda a: a.add_argument(
        "--eleves", type=int, default=NOMBRE_ELEVES, help="the pupils of the file"))
    options.lignes = options.eleves
    options.masse = MASSE
    sys.exit(UnePersonneUnCompte(options).executer())


if __name__ == "__main__":
    main()
