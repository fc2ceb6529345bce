#!/usr/bin/python3
"""The acceptance suite's recovery day: what an administrator does when the user base is damaged,
and when he installs the service on a machine whose window already holds the site's base.

  routes_recuperation.py --programme BUILT_PROGRAM --sortie FOLDER [--garder]

The built program runs as in the administrator's day (journee_administrateur.py, whose fixture and
hands it reuses): a private X display, its own ports, folders and settings roots. The steps:

1. The site's base: the window's first start, two users made on the users screen, Quitter.
2. The base damaged (bytes of its middle overwritten): the start stops, and its message names the
   kept copy and the two ways back, which the next steps follow word for word, reading the copy's
   name and the base's name from the message itself.
3. First way: the controller stopped, the copy copied under the base's name; the controller starts
   on it and the users are there.
4. Second way: the base damaged again; the file set aside and the controller started: it takes the
   newest copy back by itself and says so in a box; then tab "Utilisateurs", frame "Récupérer les
   utilisateurs ... d'une version", button "Valider": the file dialog opens in the data folder,
   where the copy's bare name is typed: the base holds the users, the former one kept as a copy.
   Then the base deleted by mistake (no window): the start takes the newest copy back and says so.
5. The way back decided by what the program counted, never by a clock or a date:
   - a wrong import at the window undone from the users screen with the copy kept before it, the
     controller stopped, the base then deleted: the start takes back the base as restored, not the
     state undone (whose copy is the newest by date);
   - two states each kept by a stop (a data server's planning each), the copies' dates then made
     to lie (file dates and names reversed, as a folder copied without its dates and a clock set
     back would leave them), the base deleted: the start takes back the newest state;
   - two states each kept by a stop, the later undone by hand as the first way says (the copy of
     the earlier copied under the base's name, the controller stopped), a start and a stop with
     no change, the base then deleted: the start takes back the base as it was put back;
   - an import at the window while the clock is a day ahead (a library loaded before the program,
     horloge_decalee.c, moves its wall clock), then seven ordinary sessions (a data server's
     change, a stop): the copy kept before that import is still there, the way back before it.
6. The base deleted while the controller runs, and nothing changed after: it is written back within
   seconds, so that a kill -9 then loses nothing. The base emptied in place and the mark deleted
   while it runs: both back within seconds, said in the journal, a kill -9 then loses nothing; a
   folder made at the base's name while it runs: the committed base kept as a copy, said in the
   journal; after a kill -9 the start refuses the folder, and once it is taken away takes that
   copy back with every confirmed planning. An older copy copied over the running base (written
   over in place): a data server asking for the file is refused (never sent the copy's bytes as
   the base), its change refused, the committed base kept as a copy and said. The base and all its copies deleted while stopped:
   the start refuses to make a default base (a base was written there: the program's mark says so)
   and says how to start anew; the mark turned into a link still stops it; the mark deleted as it
   says, the start makes a new base.
7. The service (as root only: root's window and the service share a folder): the site's base left
   where root's window kept it before (root's own data folder, with a kept copy and the settings);
   the window starts and says in a box that the data moved to the machine's folder; "Créer le
   service Windows associé" writes the unit (stand-ins for the unit folder and systemctl); the
   program started as the unit starts it, on its state folder, opens that base with its users.

Every step saves its screens in FOLDER/captures and says what it saw; the report goes to standard
output and to FOLDER/rapport-recuperation.txt; the exit status is 0 only when every step passed.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import time

ICI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, ICI)
import journee_administrateur as journee  # noqa: E402
from journee_administrateur import EchecEtape, Journee  # noqa: E402
import temoins  # noqa: E402
import serveur_donnees  # noqa: E402

if journee.MANQUE is None:
    from ecran_x import ErreurX, attendre  # noqa: E402
else:
    ErreurX = Exception

# Two users are enough to tell a base from a new one.
UTILISATEURS = journee.UTILISATEURS[:2]
NOM_BASE = "ZevUdaOb2012.profils"
NOM_REGLAGES = "orbalis-controleur.xcfg"
TITRE_RECUPERATION = "Récupération des utilisateurs"
# What the journal says of a base file that went away under the running program.
TEXTE_DISPARU = "a été supprimé ou déplacé pendant le fonctionnement"
TEXTE_VIDE = "a été vidé pendant le fonctionnement : la base a été réécrite à sa place"
TEXTE_GARDEE = "la base validée jusque-là est gardée dans la copie"
MARQUE = ".base-ecrite"
SERVICE = "CTRLOb100Service"

# The start-up message of a base that cannot be read, as far as the routes need it: the copies kept
# beside it, and the name to copy one under.
# The copies that do not read whole are named apart, in parentheses, and are not to be taken back.
MOTIF_COPIES = re.compile(r"Copies gardées à côté : (.+?)(?: \(copies illisibles, à ne pas reprendre : [^)]*\))?\. "
                          r"Pour en reprendre une")
MOTIF_NOM = re.compile(r"copiez-la sous le nom (.+?) \(ou mettez ce fichier de côté")
ROUTE_DEUX = ("mettez ce fichier de côté et démarrez le contrôleur : il reprend la plus récente de ces copies ; "
              "pour en reprendre une autre, onglet « Utilisateurs », cadre « Récupérer les utilisateurs ... d'une "
              "version », bouton « Valider », et choisissez-la dans le dossier de données")


class Recuperation(Journee):
    ETAPES = [
        ("base-du-site", "La base du site : deux utilisateurs créés à la fenêtre", "etape_base_du_site"),
        ("base-endommagee", "Base endommagée : le démarrage s'arrête et nomme la copie et les deux voies",
         "etape_base_endommagee"),
        ("voie-copie", "Première voie : la copie remise sous le nom de la base", "etape_voie_copie"),
        ("voie-ecran", "Seconde voie : la base mise de côté, reprise au démarrage, puis une copie récupérée "
         "par l'écran des utilisateurs", "etape_voie_ecran"),
        ("base-supprimee", "La base supprimée par erreur : le démarrage reprend la copie la plus récente et le dit",
         "etape_base_supprimee"),
        ("import-annule", "Un import annulé par l'écran des utilisateurs ne revient pas au démarrage sans base",
         "etape_import_annule"),
        ("copies-mal-datees", "Des copies aux dates trompeuses : le démarrage sans base reprend l'état le plus récent",
         "etape_copies_mal_datees"),
        ("base-remise-a-la-main", "Une copie remise à la main sous le nom de la base pour défaire un changement : "
         "la base supprimée ensuite revient telle qu'elle a été remise", "etape_base_remise_a_la_main"),
        ("horloge-fausse", "L'horloge en avance pendant un import : sa copie d'avant reste après sept séances",
         "etape_horloge_fausse"),
        ("base-supprimee-en-marche", "La base supprimée pendant le fonctionnement est réécrite sans attendre un "
         "changement", "etape_base_supprimee_en_marche"),
        ("base-videe-en-marche", "La base vidée pendant le fonctionnement est réécrite ; un dossier mis à sa place "
         "ne fait rien perdre", "etape_base_videe_en_marche"),
        ("copie-par-dessus-en-marche", "Une copie copiée par-dessus la base pendant le fonctionnement : aucun pair "
         "ne la reçoit pour la base, rien ne s'y ajoute, la base validée est gardée", "etape_copie_par_dessus_en_marche"),
        ("sans-base-ni-copie", "Ni base ni copie là où une base a été écrite : le démarrage refuse et dit comment "
         "repartir", "etape_sans_base_ni_copie"),
        ("dossier-refuse", "Un dossier de données inutilisable, ou que d'autres peuvent remplacer : la fenêtre dit "
         "ce qui ne va pas et où",
         "etape_dossier_refuse"),
        ("service", "Le service installé depuis la fenêtre de root ouvre la base du site", "etape_service"),
    ]

    def __init__(self, options):
        super().__init__(options)
        self.machine = os.path.join(self.racine, "communes")
        self.unites = os.path.join(self.racine, "unites")
        os.makedirs(self.unites)
        self.systemctl = os.path.join(self.racine, "systemctl")
        self.site = os.path.join(self.racine, "site")
        self.env_supplementaire = {}
        self.sans_dossier_donnees = False
        self.message = None
        self.reference = None

    def preparer(self):
        # No SMTP server: the fixture's display, ports and settings only.
        self.ecrire_ports()
        os.makedirs(self.smtp_dir, exist_ok=True)
        open(os.path.join(self.smtp_dir, "cert.pem"), "w").close()
        # systemctl's stand-in: "show" reports the unit loaded and stopped when its file is there.
        with open(self.systemctl, "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\n"
                    "echo \"$@\" >> '%s/appels'\n"
                    "if [ \"$1\" = show ]; then\n"
                    "  for a; do u=\"$a\"; done\n"
                    "  if [ -f '%s'/\"$u\" ]; then echo LoadState=loaded; echo ActiveState=inactive;\n"
                    "  else echo LoadState=not-found; echo ActiveState=inactive; fi\n"
                    "fi\n"
                    "exit 0\n" % (self.racine, self.unites))
        os.chmod(self.systemctl, 0o755)
        self.x = journee.ecran_x.ServeurX(self.racine)
        self.e = journee.ecran_x.Ecran(self.x.nom, self.x.autorite)
        self.x.demarrer_gestionnaire(self.e)

    def environnement(self):
        env = super().environnement()
        env.pop("SSL_CERT_FILE", None)
        env.update(self.env_supplementaire)
        if self.sans_dossier_donnees:
            env.pop("ORB_DOSSIER_DONNEES", None)
            env.pop("APPDATA", None)
        return env

    def verifier_deverrouille(self):
        pass

    # --- helpers --------------------------------------------------------------------------

    def sans_fenetre(self, nom, arguments=(), delai=60, etat=None):
        """A run with no display (as an administrator's shell or systemd runs it) until it stopped
        or started; stopped with SIGTERM when it started. Its exit status and output."""
        env = self.environnement()
        env["QT_QPA_PLATFORM"] = "offscreen"
        if etat:
            env["STATE_DIRECTORY"] = etat
        chemin = os.path.join(self.sortie, "sortie-%s.txt" % nom)
        with open(chemin, "wb") as sortie:
            p = subprocess.Popen([self.options.programme] + list(arguments), env=env, stdout=sortie,
                                 stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
            lire = lambda: open(chemin, encoding="utf-8", errors="replace").read()  # noqa: E731
            try:
                attendre(lambda: p.poll() is not None or "Application démarrée" in lire(), delai, 0.2,
                         "démarrage ou arrêt du programme")
            except ErreurX:
                pass
            if p.poll() is None:
                os.killpg(p.pid, signal.SIGTERM)
                try:
                    p.wait(30)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
                    p.wait(10)
        texte = lire()
        self.etape.voir("%s : code %s" % (nom, p.returncode))
        return p.returncode, texte

    def session_pair(self, nom, plannings, pendant=None, tuer=False):
        """A run with no display (as systemd runs the service), a data server logged in as the
        supervisor creating the plannings given, then what pendant does; stopped with SIGTERM, or
        killed (tuer). Its exit status."""
        env = self.environnement()
        env["QT_QPA_PLATFORM"] = "offscreen"
        chemin = os.path.join(self.sortie, "sortie-%s.txt" % nom)
        with open(chemin, "wb") as sortie:
            p = subprocess.Popen([self.options.programme], env=env, stdout=sortie, stderr=subprocess.STDOUT,
                                 stdin=subprocess.DEVNULL, start_new_session=True)
            lire = lambda: open(chemin, encoding="utf-8", errors="replace").read()  # noqa: E731
            pair = None
            try:
                attendre(lambda: p.poll() is not None or ("Application démarrée" in lire()
                                                          and self.port_tcp in temoins.ports_ecoutes(p.pid)[0]),
                         90, 0.2, "démarrage du programme")
                if p.poll() is not None:
                    raise EchecEtape("%s : le programme s'est arrêté (code %s) : %s"
                                     % (nom, p.returncode, " ".join(lire().split())[-400:]))
                pair = serveur_donnees.ServeurDeDonnees(self.port_tcp, "SPR", "", poste="poste-%s" % nom)
                for planning, port in plannings:
                    pair.creer_planning(planning, port)
                pair.fermer()
                pair = None
                if pendant:
                    pendant(p)
            finally:
                if pair:
                    pair.fermer()
                if p.poll() is None:
                    os.killpg(p.pid, signal.SIGKILL if tuer else signal.SIGTERM)
                    try:
                        p.wait(30)
                    except subprocess.TimeoutExpired:
                        os.killpg(p.pid, signal.SIGKILL)
                        p.wait(10)
        self.etape.voir("%s : code %s" % (nom, p.returncode))
        return p.returncode

    def plannings(self, chemin):
        base = temoins.lire_base(chemin)
        return None if base is None else {p["Nom"] for p in temoins.articles(base, "ProfilServeur")}

    def copies(self):
        """The kept copies of the base in the data folder (full paths)."""
        return [os.path.join(self.donnees, n) for n in sorted(os.listdir(self.donnees))
                if n.startswith(NOM_BASE + ".") and n.endswith(".bak")]

    def deverrouiller(self, nom):
        """The window started on the site's base and unlocked with the supervisor's password."""
        self.demarrer_programme(nom)
        f = self.fenetre(journee.TITRE_MOT_DE_PASSE, 90)
        self.principale(30)
        self.donner_mot_de_passe(f, mot_de_passe="")
        self.attendre_connecte()

    def ouvrir_onglet_sur(self, indice):
        """The tab and its first display; a menu of the tab bar that a pointer left over it opened
        is closed first (Escape), and the click tried again once."""
        self.ranger()
        try:
            self.ouvrir_onglet(indice, 0, 3)
        except EchecEtape:
            self.capturer("onglet-pas-courant")
            self.e.touche("Escape")
            self.e.attendre_stable(delai=3)
            self.ouvrir_onglet(indice, 0, 3)

    def importer_a_la_fenetre(self, prefixe, nombre):
        """A CSV of users imported through the users screen's "Import ASCII", its columns mapped in
        the grid's menus; the name of the copy kept before it."""
        chemin = os.path.join(self.racine, "%s.csv" % prefixe.lower())
        with open(chemin, "w", encoding="utf-8") as f:
            f.write("Identifiant;Nom;Prénom;Email\n")
            for i in range(1, nombre + 1):
                f.write("%s%02d;Nom%02d;Prénom%02d;%s%02d@site.example\n" % (prefixe, i, i, i, prefixe.lower(), i))
        avant = set(os.listdir(self.donnees))
        self.ouvrir_onglet_sur(1)
        f = self.ouvrir_fenetre_import(chemin)
        self.cliquer_importer(f)
        self.lire_boite(["ajoutés"], 60)
        self.fermer_import(f)
        if self.attendre_base(lambda b: temoins.utilisateur(b, "%s%02d" % (prefixe, nombre)), 30) is None:
            raise EchecEtape("les utilisateurs %s ne sont pas dans la base après l'import" % prefixe)
        copies = [n for n in set(os.listdir(self.donnees)) - avant if n.endswith(".avant-import.bak")]
        if len(copies) != 1:
            raise EchecEtape("copies gardées avant l'import : %s" % copies)
        self.etape.voir("%d utilisateurs %s importés ; copie d'avant l'import : %s" % (nombre, prefixe, copies[0]))
        return os.path.join(self.donnees, copies[0])

    def recuperer_par_ecran(self, copie):
        """Tab "Utilisateurs", frame "Récupérer les utilisateurs ... d'une version", button
        "Valider": the copy's bare name typed in the file dialog (it opens in the data folder), the
        replacement confirmed; waits for the base to hold the copy's users."""
        attendus = self.logins(copie)
        self.ouvrir_onglet_sur(1)
        self.e.clic(*self.bouton_valider())
        self.fenetre(TITRE_RECUPERATION, 20)
        self.e.attendre_stable(delai=3)
        self.e.taper(os.path.basename(copie))
        self.e.touche("Return")
        self.boite(20)
        self.e.touche("Return")
        if self.attendre_base(lambda b: sorted(u["Login"] for u in temoins.articles(b, "Utilisateur")) == attendus,
                              30) is None:
            raise EchecEtape("la base n'a pas repris les utilisateurs de %s : %s" % (copie, self.logins(self.base)))

    def logins(self, chemin):
        base = temoins.lire_base(chemin)
        if base is None:
            return None
        return sorted(u["Login"] for u in temoins.articles(base, "Utilisateur"))

    def endommager(self):
        """Bytes of the base's middle overwritten, as a failing disk leaves them."""
        taille = os.path.getsize(self.base)
        with open(self.base, "r+b") as f:
            f.seek(min(100, taille // 4))
            f.write(b"\x01" * min(400, taille // 2))

    def lire_message(self, nom):
        """The damaged base's start: stopped, with the message; (copy named, name to copy it under)."""
        code, texte = self.sans_fenetre(nom)
        if code == 0 or "Application démarrée" in texte:
            raise EchecEtape("le programme démarre sur la base endommagée")
        copies = MOTIF_COPIES.search(texte)
        cible = MOTIF_NOM.search(texte)
        if not copies or not cible:
            raise EchecEtape("le message ne nomme pas de copie ni le nom sous lequel la remettre : %s"
                             % " ".join(texte.split())[:600])
        self.message = texte
        copie = copies.group(1).split(", ")[0].strip()
        if not os.path.isabs(copie):
            copie = os.path.join(os.path.dirname(self.base), copie)
        self.etape.voir("copie nommée : %s ; nom de la base : %s" % (copie, cible.group(1)))
        return copie, cible.group(1)

    # --- the steps ------------------------------------------------------------------------

    def etape_base_du_site(self):
        journee.UTILISATEURS = UTILISATEURS
        self.etape_premier_demarrage()
        self.etape_utilisateurs()
        self.ranger()
        self.etape_quitter()
        self.reference = self.logins(self.base)
        if not self.reference or not all(u[0] in self.reference for u in UTILISATEURS):
            raise EchecEtape("les utilisateurs du site ne sont pas dans la base : %s" % self.reference)
        self.etape.voir("utilisateurs de la base : %s" % ", ".join(self.reference))
        # The site's data as they are now, for the service's step.
        os.makedirs(self.site)
        for nom in (NOM_BASE, NOM_REGLAGES):
            shutil.copy2(os.path.join(self.donnees, nom), os.path.join(self.site, nom))

    def etape_base_endommagee(self):
        self.endommager()
        copie, cible = self.lire_message("endommagee")
        if ROUTE_DEUX not in " ".join(self.message.split()):
            self.etape.echec("le message ne propose pas la seconde voie telle qu'attendue")
        if cible != self.base:
            self.etape.echec("le message nomme %s au lieu de %s" % (cible, self.base))
        if self.logins(copie) != self.reference:
            self.etape.echec("la copie nommée %s ne tient pas les utilisateurs du site (%s)"
                             % (copie, self.logins(copie)))

    def etape_voie_copie(self):
        # "le contrôleur arrêté, copiez-la sous le nom ..."
        copie, cible = self.lire_message("voie-copie-message")
        shutil.copyfile(copie, cible)
        code, texte = self.sans_fenetre("voie-copie")
        if "Application démarrée" not in texte:
            raise EchecEtape("le programme ne démarre pas sur la copie remise : %s" % " ".join(texte.split())[-400:])
        if self.logins(self.base) != self.reference:
            self.etape.echec("la base reprise n'a pas les utilisateurs du site : %s" % self.logins(self.base))
        else:
            self.etape.voir("la base reprise a les utilisateurs du site")

    def bouton_valider(self):
        """The "Valider" button of the frame under the users' list, found by its caption."""
        rect = self.rect_hote()
        for hauteur in (60, 100):
            x0, y0 = rect[0], rect[1] + rect[3] - hauteur
            image = self.e.image(x0, y0, rect[2], hauteur)
            for echelle in (2, 3):
                mot = temoins.chercher_libelle(temoins.mots_image(image, echelle), "Valider")
                if mot:
                    return x0 + mot[0] + mot[2] // 2, y0 + mot[1] + mot[3] // 2
        self.capturer("valider-introuvable")
        raise EchecEtape("bouton « Valider » introuvable sous la liste des utilisateurs")

    def etape_voie_ecran(self):
        self.endommager()
        copie, _cible = self.lire_message("voie-ecran-message")
        # "mettez ce fichier de côté et démarrez le contrôleur : il reprend la plus récente de ces copies"
        os.rename(self.base, self.base + ".endommage")
        self.demarrer_programme("voie-ecran")
        self.lire_boite(["absente à l'ouverture", "base reprise de la copie"], delai=90)
        f = self.fenetre(journee.TITRE_MOT_DE_PASSE, 90)
        self.principale(30)
        self.donner_mot_de_passe(f, mot_de_passe="")
        self.attendre_connecte()
        if self.logins(self.base) != self.reference:
            raise EchecEtape("la base reprise au démarrage n'a pas les utilisateurs du site : %s" % self.logins(self.base))
        self.etape.voir("la base reprise au démarrage a les utilisateurs du site")
        if not os.path.exists(copie):
            raise EchecEtape("la copie nommée %s n'existe plus après le démarrage" % copie)
        if self.logins(copie) != self.reference:
            raise EchecEtape("la copie nommée %s ne tient plus les utilisateurs du site après le démarrage (%s)"
                             % (copie, self.logins(copie)))
        # "pour en reprendre une autre, onglet « Utilisateurs », cadre « Récupérer les utilisateurs ...
        # d'une version », bouton « Valider », et choisissez-la dans le dossier de données"
        avant = set(os.listdir(self.donnees))
        self.ouvrir_onglet(1, 0, 3)
        self.capturer("ecran-utilisateurs")
        self.e.clic(*self.bouton_valider())
        self.fenetre(TITRE_RECUPERATION, 20)
        self.e.attendre_stable(delai=3)
        self.capturer("choix-de-la-copie")
        # The dialog is in the data folder: the copy's own name is enough.
        self.e.taper(os.path.basename(copie))
        self.e.touche("Return")
        q = self.boite(20)
        self.capturer("confirmation")
        self.etape.voir("question : %s" % " ".join(self.texte_fenetre(q).split())[:200])
        self.e.touche("Return")
        base = self.attendre_base(lambda b: sorted(u["Login"] for u in temoins.articles(b, "Utilisateur"))
                                  == self.reference, 30)
        self.capturer("apres-recuperation")
        if base is None:
            raise EchecEtape("la base n'a pas repris les utilisateurs de la copie : %s" % self.logins(self.base))
        try:
            attendre(lambda: any(n.endswith(".avant-restauration.bak") for n in set(os.listdir(self.donnees)) - avant),
                     20, 0.2, "copie d'avant la récupération")
            self.etape.voir("la base a repris les utilisateurs de la copie, l'ancienne gardée avant la récupération")
        except ErreurX:
            self.etape.echec("aucune copie .avant-restauration.bak de la base remplacée")
        # The window locks after a restore; it ends as by "Quitter".
        self.arreter_programme()

    def etape_base_supprimee(self):
        os.remove(self.base)
        code, texte = self.sans_fenetre("base-supprimee")
        if "Application démarrée" not in texte:
            raise EchecEtape("le programme ne démarre pas sans sa base : %s" % " ".join(texte.split())[-400:])
        if "absente à l'ouverture : base reprise de la copie" not in " ".join(texte.split()):
            self.etape.echec("le démarrage ne dit pas sur sa sortie d'erreur qu'il a repris une copie")
        if self.logins(self.base) != self.reference:
            self.etape.echec("la base reprise n'a pas les utilisateurs du site : %s" % self.logins(self.base))
        else:
            self.etape.voir("la base reprise a les utilisateurs du site, et le démarrage l'a dit")
        if not self.journal_contient("absente à l'ouverture"):
            self.etape.echec("le journal ne dit pas que la base absente a été reprise d'une copie")

    def etape_import_annule(self):
        self.deverrouiller("import-annule")
        avant_import = self.importer_a_la_fenetre("FAUX", 20)
        self.capturer("import-a-annuler")
        # Undone: the copy kept before the import, restored from the users screen.
        self.recuperer_par_ecran(avant_import)
        self.capturer("import-annule")
        if self.logins(self.base) != self.reference:
            raise EchecEtape("la récupération n'a pas remis les utilisateurs du site : %s" % self.logins(self.base))
        # The controller stopped: nothing changed since the restore.
        self.arreter_programme()
        # The base deleted by mistake while the controller is stopped.
        os.remove(self.base)
        _code, texte = self.sans_fenetre("import-annule-sans-base")
        if "Application démarrée" not in texte:
            raise EchecEtape("le programme ne démarre pas sans sa base : %s" % " ".join(texte.split())[-400:])
        logins = self.logins(self.base)
        if logins != self.reference:
            self.etape.echec("l'import annulé est revenu : la base reprise a %s au lieu de %s" % (logins, self.reference))
        else:
            self.etape.voir("la base reprise est la base récupérée, sans l'import annulé : %s" % ", ".join(logins))
        m = re.search(r"base reprise de la copie (\S+?),", " ".join(texte.split()))
        self.etape.voir("copie reprise : %s" % (m.group(1) if m else "non dite"))
        if m and m.group(1).endswith(".avant-restauration.bak"):
            self.etape.echec("le démarrage a repris l'état annulé (%s)" % m.group(1))

    def etape_copies_mal_datees(self):
        # Two states of the base, each kept as a copy by its session's stop.
        self.session_pair("etat-a", [("Etat A", 4801)])
        self.session_pair("etat-b", [("Etat B", 4802)])
        copies = self.copies()
        etats = {c: self.plannings(c) or set() for c in copies}
        plus_recents = [c for c in copies if "Etat B" in etats[c]]
        if not plus_recents:
            raise EchecEtape("aucune copie ne tient l'état B : %s" % [os.path.basename(c) for c in copies])
        # The dates made to lie: the newest state's copies dated and named two days back (a clock set
        # back), every other copy given a recent file date, the older the more recent.
        maintenant = time.time()
        for i, c in enumerate(c for c in copies if c not in plus_recents):
            os.utime(c, (maintenant - 60 + i, maintenant - 60 + i))
        for i, c in enumerate(plus_recents):
            nom = os.path.basename(c)
            m = re.match(r"(.*\.copie-)(\d{8}-\d{6}-\d{3})(.*)$", nom)
            if m:
                date = time.strftime("%Y%m%d-%H%M%S", time.gmtime(maintenant - 2 * 86400 + i)) + "-000"
                nouveau = os.path.join(self.donnees, m.group(1) + date + m.group(3))
                os.rename(c, nouveau)
                c = nouveau
            os.utime(c, (maintenant - 2 * 86400 + i, maintenant - 2 * 86400 + i))
        self.etape.voir("copies : %s" % ", ".join("%s %s" % (os.path.basename(c), sorted(self.plannings(c) or []))
                                                  for c in self.copies()))
        os.remove(self.base)
        _code, texte = self.sans_fenetre("copies-mal-datees")
        if "Application démarrée" not in texte:
            raise EchecEtape("le programme ne démarre pas sans sa base : %s" % " ".join(texte.split())[-400:])
        plannings = self.plannings(self.base)
        if not plannings or "Etat B" not in plannings:
            self.etape.echec("la base reprise n'est pas la plus récente : plannings %s" % sorted(plannings or []))
        else:
            self.etape.voir("la base reprise tient l'état le plus récent : plannings %s" % sorted(plannings))

    def etape_base_remise_a_la_main(self):
        # Two states, each kept by its session's stop; the second is to be undone.
        self.session_pair("etat-garde", [("Etat garde", 4821)])
        self.session_pair("etat-a-defaire", [("Etat a defaire", 4822)])
        gardes = [c for c in self.copies()
                  if "Etat garde" in (self.plannings(c) or set()) and "Etat a defaire" not in self.plannings(c)]
        if not gardes:
            raise EchecEtape("aucune copie ne tient l'état à remettre : %s" % [os.path.basename(c) for c in self.copies()])
        # Undone by hand as the first way back says: the controller stopped, the copy copied under
        # the base's name; then a start and a stop with no change.
        shutil.copyfile(gardes[-1], self.base)
        os.chmod(self.base, 0o600)
        _code, texte = self.sans_fenetre("base-remise-a-la-main")
        if "Application démarrée" not in texte:
            raise EchecEtape("le programme ne démarre pas sur la copie remise : %s" % " ".join(texte.split())[-400:])
        # The base deleted by mistake while stopped.
        os.remove(self.base)
        _code, texte = self.sans_fenetre("remise-puis-supprimee")
        if "Application démarrée" not in texte:
            raise EchecEtape("le programme ne démarre pas sans sa base : %s" % " ".join(texte.split())[-400:])
        plannings = self.plannings(self.base) or set()
        if "Etat a defaire" in plannings or "Etat garde" not in plannings:
            self.etape.echec("la base reprise n'est pas celle remise à la main : plannings %s" % sorted(plannings))
        else:
            self.etape.voir("la base reprise est celle remise à la main : plannings %s" % sorted(plannings))

    def etape_horloge_fausse(self):
        bibliotheque = os.path.join(self.racine, "horloge_decalee.so")
        subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-Wall", "-Werror", "-o", bibliotheque,
                        os.path.join(ICI, "horloge_decalee.c"), "-ldl"], check=True, capture_output=True)
        # The clock a day ahead during an import at the window.
        self.env_supplementaire = {"LD_PRELOAD": bibliotheque, "ORB_DECALAGE_HORLOGE": str(86400)}
        try:
            self.deverrouiller("horloge-en-avance")
            copie = self.importer_a_la_fenetre("AVANCE", 10)
            self.arreter_programme()
        finally:
            self.env_supplementaire = {}
        demain = time.strftime("%Y%m%d", time.gmtime(time.time() + 86400))
        if ".copie-%s" % demain not in copie:
            self.etape.echec("la copie d'avant l'import ne porte pas la date de l'horloge en avance : %s" % copie)
        # Seven ordinary sessions, the clock right again: a change and a stop each.
        for i in range(7):
            self.session_pair("seance-%d" % i, [("Seance %d" % i, 4810 + i)])
        if not os.path.exists(copie):
            self.etape.echec("la copie d'avant le dernier import a été effacée ; restent : %s"
                             % [os.path.basename(c) for c in self.copies()])
            return
        logins = self.logins(copie)
        if logins is None or any(l.startswith("AVANCE") for l in logins) or not all(
                u in logins for u in self.reference):
            self.etape.echec("la copie d'avant le dernier import ne tient pas la base d'avant lui : %s" % logins)
        else:
            self.etape.voir("après sept séances, la copie d'avant le dernier import est là : %s" % os.path.basename(copie))

    def etape_base_supprimee_en_marche(self):
        def supprimer(p):
            os.remove(self.base)
            debut = time.monotonic()
            try:
                attendre(lambda: os.path.exists(self.base), 30, 0.1, "base réécrite à sa place")
                self.etape.voir("base réécrite %.1f s après sa suppression, sans changement" % (time.monotonic() - debut))
            except ErreurX:
                self.etape.echec("la base supprimée n'est pas réécrite sans changement")
                return
            # The journal says it, right after the rewrite.
            try:
                attendre(lambda: self.journal_contient(TEXTE_DISPARU), 30, 0.1, "réécriture dite au journal")
            except ErreurX:
                self.etape.echec("le journal ne dit pas que la base a été réécrite à sa place")
        avant = self.logins(self.base)
        # The planning's creation confirmed, the base deleted; a kill -9 once it is back.
        self.session_pair("supprimee-en-marche", [("Avant la suppression", 4830)], supprimer, tuer=True)
        _code, texte = self.sans_fenetre("apres-suppression-en-marche")
        if "Application démarrée" not in texte:
            raise EchecEtape("le programme ne démarre pas : %s" % " ".join(texte.split())[-400:])
        plannings = self.plannings(self.base) or set()
        if "Avant la suppression" not in plannings:
            self.etape.echec("le planning confirmé avant la suppression est perdu : %s" % sorted(plannings))
        if self.logins(self.base) != avant:
            self.etape.echec("la base n'a plus ses utilisateurs : %s au lieu de %s" % (self.logins(self.base), avant))

    def etape_base_videe_en_marche(self):
        marque = self.base + MARQUE
        avant = self.logins(self.base)

        def vider(p):
            # Emptied in place, as "> file" does, and the mark removed by a cleaning of the folder.
            videes_avant = self.journal_contient(TEXTE_VIDE)
            with open(self.base, "r+b") as f:
                f.truncate(0)
            os.remove(marque)
            try:
                attendre(lambda: os.path.getsize(self.base) > 0 and os.path.exists(marque), 30, 0.1,
                         "base et marque remises")
                attendre(lambda: self.journal_contient(TEXTE_VIDE) > videes_avant, 30, 0.1, "réécriture dite au journal")
                self.etape.voir("base vidée réécrite et marque remise, sans changement")
            except ErreurX:
                self.etape.echec("la base vidée (%d octets) ou la marque (%s) n'est pas remise"
                                 % (os.path.getsize(self.base), os.path.exists(marque)))

        def dossier(p):
            # A folder made at the name: never written over; the committed base kept as a copy.
            gardees_avant = self.journal_contient(TEXTE_GARDEE)
            os.remove(self.base)
            os.mkdir(self.base)
            try:
                attendre(lambda: self.journal_contient(TEXTE_GARDEE) > gardees_avant, 30, 0.1, "base gardée en copie")
                self.etape.voir("dossier à la place de la base : la base validée est gardée en copie")
            except ErreurX:
                self.etape.echec("le journal ne dit pas que la base validée est gardée en copie")

        self.session_pair("videe-en-marche", [("Avant le vidage", 4831)], vider, tuer=True)
        if "Avant le vidage" not in (self.plannings(self.base) or set()):
            self.etape.echec("le planning confirmé avant le vidage est perdu : %s" % self.plannings(self.base))
        self.session_pair("dossier-en-marche", [("Avant le dossier", 4832)], dossier, tuer=True)
        code, texte = self.sans_fenetre("dossier-a-la-place")
        if code == 0 or "Application démarrée" in texte:
            self.etape.echec("le programme démarre sur un dossier à la place de sa base")
        os.rmdir(self.base)
        _code, texte = self.sans_fenetre("dossier-enleve")
        if "Application démarrée" not in texte:
            raise EchecEtape("le programme ne démarre pas, le dossier enlevé : %s" % " ".join(texte.split())[-400:])
        plannings = self.plannings(self.base) or set()
        if not {"Avant le vidage", "Avant le dossier"} <= plannings:
            self.etape.echec("un planning confirmé est perdu : %s" % sorted(plannings))
        else:
            self.etape.voir("la base reprise tient chaque planning confirmé : %s" % sorted(plannings))
        if self.logins(self.base) != avant:
            self.etape.echec("la base n'a plus ses utilisateurs : %s au lieu de %s" % (self.logins(self.base), avant))

    def etape_copie_par_dessus_en_marche(self):
        avant = self.logins(self.base)
        ancienne = max(self.copies(), key=os.path.getmtime)

        def par_dessus(p):
            # An older copy copied over the running base, as "cp copy base" does: the same file,
            # written over in place.
            shutil.copyfile(ancienne, self.base)
            octets_copie = open(ancienne, "rb").read()
            pair = serveur_donnees.ServeurDeDonnees(self.port_tcp, "SPR", "", poste="poste-par-dessus")
            try:
                try:
                    _nom, octets = pair.fichier()
                    # Past the file header (whose name fill the program zeroes in what it sends).
                    if octets[276:] == octets_copie[276:len(octets)]:
                        self.etape.echec("un pair a reçu pour la base les %d premiers octets de la copie" % len(octets))
                    else:
                        self.etape.voir("le pair a reçu %d octets, pas ceux de la copie" % len(octets))
                except serveur_donnees.ErreurPair as e:
                    self.etape.voir("fichier de la base refusé au pair : %s" % e)
                try:
                    pair.creer_planning("Apres la copie", 4834)
                    self.etape.echec("un changement a été accepté après la copie posée par-dessus la base")
                except serveur_donnees.ErreurPair as e:
                    self.etape.voir("changement refusé : %s" % e)
            finally:
                pair.fermer()
            try:
                # Said in the journal (the count of copies may stay the same: the oldest is let go).
                attendre(lambda: self.journal_contient(TEXTE_GARDEE) > gardees, 30, 0.1, "base gardée en copie")
                self.etape.voir("base validée gardée en copie")
            except ErreurX:
                self.etape.echec("le journal ne dit pas que la base validée est gardée en copie")

        gardees = self.journal_contient(TEXTE_GARDEE)
        self.session_pair("copie-par-dessus", [("Avant la copie", 4833)], par_dessus, tuer=True)
        if self.journal_contient(TEXTE_GARDEE) <= gardees:
            return
        # The file put there stays the base; the kept copy, the newest, holds the confirmed planning.
        plus_recente = max(self.copies(), key=os.path.getmtime)
        plannings = self.plannings(plus_recente) or set()
        if "Avant la copie" not in plannings or "Apres la copie" in plannings:
            self.etape.echec("la copie gardée n'a pas la base validée : %s" % sorted(plannings))
        os.remove(self.base)
        _code, texte = self.sans_fenetre("apres-copie-par-dessus")
        if "Application démarrée" not in texte:
            raise EchecEtape("le programme ne démarre pas : %s" % " ".join(texte.split())[-400:])
        plannings = self.plannings(self.base) or set()
        if "Avant la copie" not in plannings:
            self.etape.echec("le planning confirmé avant la copie est perdu : %s" % sorted(plannings))
        else:
            self.etape.voir("la base reprise tient le planning confirmé : %s" % sorted(plannings))
        if self.logins(self.base) != avant:
            self.etape.echec("la base n'a plus ses utilisateurs : %s au lieu de %s" % (self.logins(self.base), avant))

    def etape_sans_base_ni_copie(self):
        sauvegarde = os.path.join(self.racine, "donnees-sauvegardees")
        shutil.copytree(self.donnees, sauvegarde, symlinks=True)
        marque = self.base + MARQUE
        try:
            if not os.path.exists(marque):
                raise EchecEtape("pas de marque %s à côté de la base du site" % marque)
            for c in self.copies() + [self.base]:
                os.remove(c)
            code, texte = self.sans_fenetre("sans-base-ni-copie")
            texte = " ".join(texte.split())
            if code == 0 or "Application démarrée" in texte:
                raise EchecEtape("le programme démarre sans base ni copie là où une base a été écrite")
            self.etape.voir("refus : %s" % texte[-700:])
            for attendu in ("problème fichier profils", "une base a déjà été écrite dans ce dossier", marque,
                            "pour repartir exprès d'une base neuve, supprimez le fichier %s" % marque):
                if attendu not in texte:
                    self.etape.echec("le refus ne dit pas « %s »" % attendu)
            if os.path.exists(self.base):
                self.etape.echec("une base a été créée malgré le refus")
            # The mark turned into a link (a backup put back as links): it still stops the start.
            os.rename(marque, marque + ".deplacee")
            os.symlink(os.path.basename(marque) + ".deplacee", marque)
            code, texte = self.sans_fenetre("marque-en-lien")
            if code == 0 or "Application démarrée" in " ".join(texte.split()) or os.path.exists(self.base):
                self.etape.echec("une marque devenue un lien laisse créer une base par défaut")
            else:
                self.etape.voir("marque devenue un lien : le démarrage refuse encore")
            os.remove(marque + ".deplacee")
            # The way out, followed word for word.
            os.remove(marque)
            _code, texte = self.sans_fenetre("base-neuve-expres")
            if "Application démarrée" not in texte:
                raise EchecEtape("le programme ne démarre pas une fois la marque supprimée")
            logins = self.logins(self.base)
            if logins != ["INV", "SPR"]:
                self.etape.echec("la base neuve a %s" % logins)
            else:
                self.etape.voir("marque supprimée : une base neuve (%s)" % ", ".join(logins))
        finally:
            shutil.rmtree(self.donnees)
            shutil.copytree(sauvegarde, self.donnees, symlinks=True)

    def demarrer_dans(self, nom, preparation):
        """The window started in a mount namespace of its own, after the shell commands given."""
        self.sortie_programme = open(os.path.join(self.sortie, "sortie-%s.txt" % nom), "wb")
        commande = ["unshare", "-m" if os.geteuid() == 0 else "-rm", "sh", "-c", preparation + ' && exec "$0"',
                    self.options.programme]
        self.processus = subprocess.Popen(commande, env=self.environnement(), stdout=self.sortie_programme,
                                          stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)

    def refus_a_la_fenetre(self, attendus):
        """The start stops with a box that says why; once closed, the program ends with status 1."""
        # The base's own failure may come in a box first.
        for _ in range(3):
            f = self.boite(60)
            self.capturer("boite")
            texte = self.texte_fenetre(f)
            self.etape.voir("boîte « %s » : %s" % (f.titre, " ".join(texte.split())))
            if temoins.contient(texte, "problème fichier profils"):
                break
            self.fermer_boite(f)
        else:
            raise EchecEtape("aucune boîte ne dit « problème fichier profils »")
        for attendu in attendus:
            if not temoins.contient(texte, attendu):
                self.etape.echec("la boîte ne dit pas « %s » (lu : %s)" % (attendu, " ".join(texte.split())))
        self.fermer_boite(f)
        try:
            attendre(lambda: self.processus.poll() is not None, 30, 0.2, "fin du programme")
            if self.processus.returncode != 1:
                self.etape.echec("code de sortie %d au lieu de 1" % self.processus.returncode)
        except ErreurX as e:
            self.etape.echec(str(e))
        self.arreter_programme()

    def etape_dossier_refuse(self):
        # A data folder anyone may write to, with the sticky bit or not, or its group.
        for nom, mode, attendu in (("modifiable-par-tous", 0o777, "modifiable par tous"),
                                   ("collant", 0o1777, "modifiable par tous"),
                                   ("groupe", 0o2770, "modifiable par les autres membres de son groupe")):
            os.chmod(self.donnees, mode)
            try:
                self.demarrer_programme(nom)
                self.refus_a_la_fenetre([attendu, "chmod go-w"])
            finally:
                os.chmod(self.donnees, 0o700)
        # A private data folder inside a folder anyone may write to: anyone could put another in its place.
        partage = os.path.join(self.racine, "partage")
        dans_partage = os.path.join(partage, "donnees")
        os.makedirs(dans_partage, mode=0o700)
        os.chmod(partage, 0o777)
        self.env_supplementaire = {"ORB_DOSSIER_DONNEES": dans_partage}
        try:
            self.demarrer_programme("dans-un-partage")
            # Read from the screen: the words, not the temporary folder's random name.
            self.refus_a_la_fenetre(["partage où d'autres utilisateurs peuvent écrire (droits 0777)",
                                     "base utilisateurs refusée", "chmod go-w"])
        finally:
            self.env_supplementaire = {}
            os.chmod(partage, 0o700)
        # A full data folder: a small file system of its own, filled.
        essai = subprocess.run(["unshare", "-m" if os.geteuid() == 0 else "-rm", "true"], capture_output=True)
        if essai.returncode != 0:
            self.etape.voir("dossier plein non joué : pas d'espace de noms de montage")
            return
        plein = os.path.join(self.racine, "plein")
        os.makedirs(plein)
        self.env_supplementaire = {"ORB_DOSSIER_DONNEES": plein}
        try:
            self.demarrer_dans("plein", "mount -t tmpfs -o size=64k,mode=0700 tmpfs '%s' && "
                               "(cat /dev/zero > '%s/remplissage' 2>/dev/null; true)" % (plein, plein))
            self.refus_a_la_fenetre(["plus assez de place", "plein"])
        finally:
            self.env_supplementaire = {}

    def etape_service(self):
        if os.geteuid() != 0:
            self.etape.voir("non joué : le dossier de données de root (lancer en root)")
            return
        # The base root's window kept before, in root's own data folder, with a copy and settings.
        ancien = os.path.join(self.programme_dir, ".local", "share", "Velmora", "ORBALIS", "Controleur")
        os.makedirs(ancien, mode=0o700)
        for nom in (NOM_BASE, NOM_REGLAGES):
            shutil.copy2(os.path.join(self.site, nom), os.path.join(ancien, nom))
        shutil.copy2(os.path.join(self.site, NOM_BASE), os.path.join(ancien, NOM_BASE + ".20261201-101010.bak"))
        etat = os.path.join(self.machine, "orbalis")
        self.sans_dossier_donnees = True
        self.env_supplementaire = {"ORB_DONNEES_COMMUNES": self.machine, "ORB_DOSSIER_UNITES_SYSTEMD": self.unites,
                                   "ORB_DOSSIERS_SYSTEMD": self.unites, "ORB_SYSTEMCTL": self.systemctl}
        self.demarrer_programme("service-fenetre")
        # The data moved are said in a box once the window is up.
        self.lire_boite(["Les données du contrôleur ont été déplacées"], delai=90)
        f = self.fenetre(journee.TITRE_MOT_DE_PASSE, 60)
        self.donner_mot_de_passe(f, mot_de_passe="")
        self.attendre_connecte()
        for nom in (NOM_BASE, NOM_REGLAGES, NOM_BASE + ".20261201-101010.bak"):
            if not os.path.exists(os.path.join(etat, nom)):
                self.etape.echec("%s absent du dossier du service %s" % (nom, etat))
        # Fichier > "Créer le service Windows associé", the menu's first command.
        self.menu(self.MENU_FICHIER, ["Down", "Return"])
        self.lire_boite(["sera exécuté comme un service"], delai=30)
        unite = os.path.join(self.unites, SERVICE + ".service")
        if not os.path.exists(unite):
            raise EchecEtape("unité %s absente" % unite)
        with open(unite, encoding="utf-8") as u:
            texte = u.read()
        for directive in ("StateDirectory=orbalis", "ProtectSystem=strict", "ProtectHome=yes", "NoNewPrivileges=yes"):
            if directive not in texte:
                self.etape.echec("l'unité n'a pas %s" % directive)
        self.etape_quitter()
        # The service as systemd starts it: ExecStart's program with "-svc", on its state folder.
        ligne = [l for l in texte.splitlines() if l.startswith("ExecStart=")][0]
        if not ligne.rstrip().endswith('"-svc"'):
            self.etape.echec("ExecStart sans -svc : %s" % ligne)
        code, sortie = self.sans_fenetre("service", ["-svc"], etat=etat)
        if "Application démarrée" not in sortie:
            raise EchecEtape("le service ne démarre pas : %s" % " ".join(sortie.split())[-400:])
        logins = self.logins(os.path.join(etat, NOM_BASE))
        if logins != self.reference:
            self.etape.echec("le service n'a pas la base du site : %s au lieu de %s" % (logins, self.reference))
        else:
            self.etape.voir("le service a ouvert la base du site : %s" % ", ".join(logins))

    def executer(self):
        code = self.mettre_en_place()
        if code is not None:
            return code
        for numero, (nom, titre, methode) in enumerate(self.ETAPES, 1):
            refus = "non jouée : la base du site n'a pas été faite" if numero > 1 and self.reference is None else None
            self.jouer_etape(numero, nom, titre, getattr(self, methode), refus, self.arreter_programme)
        self.nettoyer()
        return self.rapport("rapport-recuperation.txt")


def main():
    sys.exit(Recuperation(journee.lire_options(__doc__)).executer())


if __name__ == "__main__":
    main()
