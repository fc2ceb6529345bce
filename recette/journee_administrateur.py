#!/usr/bin/python3
"""The acceptance suite: an administrator's first day with the built controller, on a private X
display with a small window manager, driven by real keyboard and mouse events (XTest).

  journee_administrateur.py --programme BUILT_PROGRAM --sortie FOLDER [--demarrer SCRIPT --build DIR]

The program starts as the README starts it: the built program itself with the environment that
scripts/demarrer.sh gives it (or, with --demarrer, that script with ORB_BUILD), its data folder,
settings roots, locks and journal in a temporary folder of the suite, its ports chosen free by the
suite and given through its machine settings. Each step acts through the windows (found by their
titles, clicked at places taken from the window's fixed layout) and is checked by its effect: the
user-base file read back by the independent reader, the event journal, the settings files, the
data-server peer, the SMTP server, and the boxes' texts read back from the screen. Every step
saves what the screen showed in FOLDER/captures/NN-name.png and says what it saw; a failed step
does not stop the day where the next ones can still run. The report goes to standard output and to
FOLDER/rapport.txt; the exit status is 0 only when every step passed.
"""

import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import traceback

ICI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, ICI)
MANQUE = None
try:
    import ecran_x  # noqa: E402
    from ecran_x import ErreurX, attendre  # noqa: E402
except ImportError as e:
    MANQUE = "module Python %s absent" % e.name
    ErreurX = Exception
import serveur_donnees  # noqa: E402
import temoins  # noqa: E402

sys.path.insert(0, os.path.join(temoins.RACINE_SOURCES, "network", "tests"))
import client_controleur  # noqa: E402

SERVEUR_SMTP = os.path.join(temoins.RACINE_SOURCES, "messaging", "tests", "outils", "serveur_smtp_essai.py")

# The main window: a client area of 840 x 606 below the menu bar of 22 pixels; the tab bar 79 and
# the screens' host 119 pixels below the menu bar, the host 8 pixels from the left.
LARGEUR_CLIENT, HAUTEUR_CLIENT, HAUTEUR_MENU = 840, 606, 22
TITRE_PRINCIPAL = "Contrôleur ORBALIS 2012"
TITRE_MOT_DE_PASSE = "Confirmation du mot de passe"

# The day's data.
UTILISATEURS = [("ADUPONT", "Dupont", "Alice", "ALICE2026"), ("BMARTIN", "Martin", "Bruno", "BRUNO2026"),
                ("CDURAND", "Durand", "Chloé", "CHLOE2026"), ("DLEROY", "Leroy", "David", "DAVID2026"),
                ("EMOREAU", "Moreau", "Émile", "EMILE2026")]
# At most 12 characters: what a stored password holds (the window takes no more).
NOUVEAU_MOT_DE_PASSE_SPR = "SUPERVIS2026"
PLANNING_ANNONCE, PLANNING_RENOMME = "Planning lycee", "Emplois du temps 2026"
PLAGE_PRIVILEGIEE = ("10.0.0.1", "10.0.0.9")
PROFIL_MESSAGERIE = "Serveur du site"
COMPTE_SMTP, MOT_DE_PASSE_SMTP = "user", "s3cret"   # what the test SMTP server accepts
NOMBRE_IMPORTES = 50

# The right ticked on the "Modification" profile: "Autoriser l'envoi de SMS", off by default.
DROIT_COCHE = 34


class EchecEtape(Exception):
    pass


def port_libre(genre):
    s = socket.socket(socket.AF_INET, genre)
    try:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
    finally:
        s.close()


def port_udp_hors_ephemeres():
    """A free UDP port below the system's ephemeral range and not named in the services
    database: one an administrator would choose."""
    nommes = set()
    try:
        with open("/etc/services") as f:
            for ligne in f:
                champs = ligne.split()
                if len(champs) > 1 and "/" in champs[1]:
                    nommes.add(champs[1].split("/")[0])
    except OSError:
        pass
    for port in range(20000 + os.getpid() % 5000, 30000):
        if str(port) in nommes:
            continue
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            s.bind(("0.0.0.0", port))
            return port
        except OSError:
            continue
        finally:
            s.close()
    return port_libre(socket.SOCK_DGRAM)


def niveau_ini(nom):
    """A key level as the settings files write it: letters, digits and _-. kept, the rest %XX."""
    return "".join(c if c.isascii() and (c.isalnum() or c in "_-.") else "%%%02X" % ord(c) for c in nom)


class Etape:
    def __init__(self, numero, nom, titre):
        self.numero, self.nom, self.titre = numero, nom, titre
        self.reussie = None
        self.constats = []
        self.echecs = []
        self.captures = []
        self.duree = 0.0

    def voir(self, texte):
        self.constats.append(texte)

    def echec(self, texte):
        self.echecs.append(texte)


def signaux_d_un_terminal():
    """In the program's process, before it runs: SIGHUP and SIGINT as a terminal leaves them, whatever
    the suite runs under (nohup, a script's background job), which the program would keep ignoring."""
    signal.signal(signal.SIGHUP, signal.SIG_DFL)
    signal.signal(signal.SIGINT, signal.SIG_DFL)


class Journee:
    def __init__(self, options):
        self.options = options
        self.sortie = os.path.abspath(options.sortie)
        self.captures = os.path.join(self.sortie, "captures")
        shutil.rmtree(self.captures, ignore_errors=True)
        os.makedirs(self.captures, exist_ok=True)
        self.racine = tempfile.mkdtemp(prefix="recette-")
        self.donnees = os.path.join(self.racine, "donnees")
        self.programme_dir = os.path.join(self.racine, "programme")
        self.smtp_dir = os.path.join(self.racine, "smtp")
        for d in (self.donnees, self.smtp_dir):
            os.makedirs(d)
        for d in ("appdata", "temp", "config", "runtime", "verrous", "communes"):
            os.makedirs(os.path.join(self.programme_dir, d))
        os.chmod(os.path.join(self.programme_dir, "runtime"), 0o700)
        self.base = os.path.join(self.donnees, "ZevUdaOb2012.profils")
        self.reglages = os.path.join(self.donnees, "orbalis-controleur.xcfg")
        self.registre_utilisateur = os.path.join(self.programme_dir, "config", "HKEY_CURRENT_USER.ini")
        self.registre_machine = os.path.join(self.programme_dir, "config", "HKEY_LOCAL_MACHINE.ini")
        self.etapes = []
        self.etape = None
        self.processus = None
        self.sortie_programme = None
        self.x = None
        self.e = None
        self.smtp = None
        self.pair = None
        self.mot_de_passe_spr = ""
        self.port_tcp = port_libre(socket.SOCK_STREAM)
        self.port_udp = port_libre(socket.SOCK_DGRAM)
        self.nouveau_port_udp = None
        self.ident_planning = None
        self.debut = time.monotonic()

    # --- the fixture ----------------------------------------------------------------------

    def ecrire_ports(self):
        """The ports through the machine settings, as a site's administrator would set them."""
        niveaux = "Software\\Velmora\\Orbalis\\Controleur\\Connexion".split("\\")
        prefixe = "\\".join(niveau_ini(n) for n in niveaux[1:])
        with open(self.registre_machine, "w", encoding="utf-8") as f:
            f.write("[%s]\n" % niveau_ini(niveaux[0]))
            f.write("%s\\%s=sz:%d\n" % (prefixe, niveau_ini("Port TCP Serveur"), self.port_tcp))
            f.write("%s\\%s=sz:%d\n" % (prefixe, niveau_ini("Port UDP Serveur"), self.port_udp))
        os.chmod(self.registre_machine, 0o600)

    def preparer(self):
        self.ecrire_ports()
        # A real SMTP server on loopback, with STARTTLS and the account it accepts; its
        # certificate is the one the program trusts.
        self.smtp = subprocess.Popen([sys.executable, SERVEUR_SMTP, "--mode", "starttls", "--dir", self.smtp_dir],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        ligne = self.smtp.stdout.readline().decode("utf-8", "replace").strip()
        if not ligne.startswith("READY "):
            raise ErreurX("serveur SMTP d'essai : %s" % ligne)
        self.port_smtp = int(ligne.split()[1])
        self.x = ecran_x.ServeurX(self.racine)
        self.e = ecran_x.Ecran(self.x.nom, self.x.autorite)
        self.x.demarrer_gestionnaire(self.e)

    def environnement(self):
        env = dict(os.environ)
        for v in ("NOTIFY_SOCKET", "WAYLAND_DISPLAY", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "QT_QPA_PLATFORM"):
            env.pop(v, None)
        p = lambda nom: os.path.join(self.programme_dir, nom)  # noqa: E731
        env.update({
            "ORB_DOSSIER_DONNEES": self.donnees, "ORB_DOSSIER_VERROUS": p("verrous"), "APPDATA": p("appdata"),
            "TEMP": p("temp"), "XDG_CONFIG_HOME": p("config"), "XDG_RUNTIME_DIR": p("runtime"),
            "ORB_REGISTRE_UTILISATEUR": p("config"), "ORB_REGISTRE_MACHINE": p("config"), "HOME": self.programme_dir,
            # The machine's data folder (as root, the settings kept per version go there): the
            # suite's own, never /var/lib.
            "ORB_DONNEES_COMMUNES": p("communes"),
            "ASAN_OPTIONS": "detect_leaks=0",
            # The site trusts its mail server's certificate.
            "SSL_CERT_FILE": os.path.join(self.smtp_dir, "cert.pem"),
        })
        env.update(self.x.environnement())
        if self.options.build:
            env["ORB_BUILD"] = self.options.build
        return env

    def demarrer_programme(self, nom):
        commande = [self.options.demarrer] if self.options.demarrer else [self.options.programme]
        self.sortie_programme = open(os.path.join(self.sortie, "sortie-%s.txt" % nom), "wb")
        self.processus = subprocess.Popen(commande, env=self.environnement(), stdout=self.sortie_programme,
                                          stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True,
                                          preexec_fn=signaux_d_un_terminal)

    def arreter_programme(self):
        if self.processus and self.processus.poll() is None:
            os.killpg(self.processus.pid, signal.SIGTERM)
            try:
                self.processus.wait(30)
            except subprocess.TimeoutExpired:
                os.killpg(self.processus.pid, signal.SIGKILL)
                self.processus.wait(10)
        if self.sortie_programme:
            self.sortie_programme.close()
            self.sortie_programme = None

    def nettoyer(self):
        if self.pair:
            self.pair.fermer()
        self.arreter_programme()
        if self.e:
            self.e.fermer()
        if self.x:
            self.x.arreter()
        if self.smtp and self.smtp.poll() is None:
            try:
                self.smtp.stdin.close()
                self.smtp.wait(10)
            except (OSError, subprocess.TimeoutExpired):
                self.smtp.kill()
        if not self.options.garder:
            shutil.rmtree(self.racine, ignore_errors=True)

    # --- windows and places ---------------------------------------------------------------

    def principale(self, delai=None):
        predicat = lambda t: t.startswith(TITRE_PRINCIPAL)  # noqa: E731
        if delai is None:
            return self.e.chercher(predicat)
        return self.e.attendre_fenetre(predicat, delai, "fenêtre principale")

    def origine(self):
        """The top-left corner of the main window's client area (the menu bar's) on the screen:
        the window's own area holds it centred between equal side borders, at the bottom."""
        f = self.principale(10)
        bord = max(0, (f.largeur - LARGEUR_CLIENT) // 2)
        return f.x + bord, f.y + f.hauteur - bord - (HAUTEUR_CLIENT + HAUTEUR_MENU)

    def client(self, x, y):
        ox, oy = self.origine()
        return ox + x, oy + y

    def hote(self, x, y):
        """A point of the screens' host (the area under the tabs)."""
        return self.client(8 + x, HAUTEUR_MENU + 119 + y)

    def clic_hote(self, x, y, double=False):
        self.e.clic(*self.hote(x, y), double=double)

    def clic_client(self, x, y):
        self.e.clic(*self.client(x, y))

    def rect_hote(self):
        x, y = self.hote(0, 0)
        return x, y, 823, 458

    def autres_fenetres(self):
        principale = self.principale()
        return [f for f in self.e.fenetres() if not principale or f.ident != principale.ident]

    def fenetre(self, debut_titre, delai=20):
        return self.e.attendre_fenetre(lambda t: t.startswith(debut_titre), delai, "fenêtre « %s » (fenêtres : %s)"
                                       % (debut_titre, self.e.titres()))

    def boite(self, delai=20):
        """The next message box (information, confirmation, ...)."""
        prefixes = ("Information", "Confirmation -", "Attention", "Erreur", "Avertissement", "Accès impossible",
                    "Affectation impossible", "Modification impossible")
        return self.e.attendre_fenetre(lambda t: t.startswith(prefixes), delai,
                                       "boîte de message (fenêtres : %s)" % self.e.titres())

    def texte_fenetre(self, f):
        self.e.attendre_stable((f.x, f.y, f.largeur, f.hauteur), delai=5)
        return temoins.lire_texte_image(self.e.image(f.x, f.y, f.largeur, f.hauteur))

    def fermer_boite(self, f, touche="Return"):
        self.e.touche(touche)
        try:
            self.e.attendre_disparition(f.ident, 10)
        except ErreurX:
            self.e.touche("Escape")
            self.e.attendre_disparition(f.ident, 10, "fermeture de « %s »" % f.titre)

    def lire_boite(self, attendus, delai=20, fermer=True):
        """The next box's text, checked to hold one of the expected texts; closed after."""
        f = self.boite(delai)
        # A box is mapped before a program busy elsewhere paints it (its place then still shows what
        # lay under it): read again until it says what is expected, for a minute or the wait given.
        fin = time.monotonic() + max(delai, 60)
        while True:
            texte = self.texte_fenetre(f)
            if any(temoins.contient(texte, a) for a in attendus) or time.monotonic() > fin:
                break
            rect = (f.x, f.y, f.largeur, f.hauteur)
            try:
                self.e.attendre_changement(rect, self.e.image(*rect), 5)
            except ErreurX:
                pass
        self.capturer("boite")
        self.etape.voir("boîte « %s » : %s" % (f.titre, " ".join(texte.split())))
        if not any(temoins.contient(texte, a) for a in attendus):
            self.etape.echec("la boîte « %s » ne dit pas %s (lu : %s)" % (f.titre, " / ".join(map(repr, attendus)),
                                                                        " ".join(texte.split()) or "rien"))
        if fermer:
            self.fermer_boite(f)
        return f, texte

    def capturer(self, nom, stable=True):
        """The screen to a PNG of the step; stable: once it has stopped changing (a screen that moves
        on by itself, an import's count, is taken as it is)."""
        if stable:
            self.e.attendre_stable(delai=4)
        n = len(self.etape.captures)
        chemin = os.path.join(self.captures, "%02d%s-%s.png" % (self.etape.numero, "abcdefghijklmnopqrstuvwxyz"[n]
                                                                 if n < 26 else "z", nom))
        self.e.capturer(chemin)
        self.etape.captures.append(chemin)
        return chemin

    def ranger(self):
        """Back to the main window alone and unlocked: boxes and dialogs left open by a failed
        step are closed, a password asked is given."""
        for _ in range(8):
            autres = self.autres_fenetres()
            if not autres:
                break
            f = autres[-1]
            if f.titre.startswith(TITRE_MOT_DE_PASSE):
                self.donner_mot_de_passe(f)
                continue
            self.e.touche("Escape")
            try:
                self.e.attendre_disparition(f.ident, 5)
            except ErreurX:
                if f.titre.startswith("Confirmation -"):
                    # A question: "Non" is the second button, at the bottom right.
                    self.e.clic(f.x + f.largeur - 47, f.y + f.hauteur - 26)
                    time.sleep(0.5)
        self.e.attendre_stable(delai=3)

    def donner_mot_de_passe(self, f, login="SPR", mot_de_passe=None):
        """Answers the password dialog: the login when the dialog asks for it, the password,
        then validates."""
        mot_de_passe = self.mot_de_passe_spr if mot_de_passe is None else mot_de_passe
        self.e.attendre_stable((f.x, f.y, f.largeur, f.hauteur), delai=5)
        # The login field (when enabled) takes the first Return to the password field.
        image = self.e.image(f.x, f.y, f.largeur, f.hauteur)
        if self._champ_login_actif(image, f):
            self.e.clic(f.x + f.largeur // 2, f.y + 65)
            self.e.touche("a", "Control_L")
            self.e.taper(login)
            self.e.touche("Return")
        self.e.taper(mot_de_passe)
        self.e.touche("Return")
        self.e.touche("Return")
        self.e.attendre_disparition(f.ident, 20, "fermeture du dialogue du mot de passe")

    @staticmethod
    def _champ_login_actif(image, f):
        # A disabled login field is drawn grey, an enabled one white.
        return all(min(image.getpixel((100, y))) > 250 for y in (57, 74))

    def attendre_connecte(self, delai=20):
        return attendre(lambda: (self.principale() and "connecté" in self.principale().titre), delai, 0.1,
                        "titre de la fenêtre principale avec l'utilisateur connecté")

    def menu(self, x_titre, touches):
        """A command of the main menu: the menu's title clicked in the bar, then keys once its list
        has dropped. A click the window did not take (a box closing, on a loaded machine) is given
        once more; the keys would otherwise go to the screen under it."""
        ox, oy = self.origine()
        liste = (ox + max(0, x_titre - 20), oy + HAUTEUR_MENU + 2, 200, 60)
        for essai in range(2):
            avant = self.e.image(*liste)
            self.clic_client(x_titre, 11)
            try:
                self.e.attendre_changement(liste, avant, 5, "liste du menu")
                break
            except ErreurX:
                if essai == 1:
                    self.capturer("menu-ferme")
                    raise EchecEtape("le menu ne s'ouvre pas (fenêtres : %s)" % self.e.titres())
                self.etape.voir("clic sur le titre du menu sans effet (essai 1)")
        time.sleep(0.2)
        for t in touches:
            self.e.touche(t)
            time.sleep(0.08)

    # The menus' titles in the bar (x in the client area).
    MENU_FICHIER, MENU_INTERNET, MENU_ASSISTANCE = 25, 163, 231

    def onglets(self):
        """The tabs' spans on the tab bar, [(left, right)] in their order, and the current one's
        index: along the line 4 pixels under the tabs' top (above their captions), the current
        tab is one wide dark run, the others lighter runs parted by dark lines 2 pixels wide."""
        ox, oy = self.origine()
        y = oy + HAUTEUR_MENU + 79 + 4
        x0, x1 = ox + 8, ox + LARGEUR_CLIENT - 30
        image = self.e.image(x0, y, x1 - x0, 1)
        runs = []
        for i in range(image.width):
            g = "D" if sum(image.getpixel((i, 0))) < 350 else "C"
            if runs and runs[-1][0] == g:
                runs[-1][2] = i
            else:
                runs.append([g, i, i])
        spans, courant = [], None
        for g, a, b in runs:
            if g == "D" and b - a >= 8:
                courant = len(spans)
                spans.append((x0 + a, x0 + b))
            elif g == "C" and b - a >= 20:
                spans.append((x0 + a, x0 + b))
        return spans, courant

    def cliquer_onglet(self, indice):
        spans, courant = self.onglets()
        if indice >= len(spans):
            raise EchecEtape("onglet %d introuvable sur la barre (%s)" % (indice, spans))
        if courant == indice:
            return
        gauche, _droite = spans[indice]
        ox, oy = self.origine()
        # A click the window did not take (seen on a loaded machine right after a start: a capture
        # of the screen then is kept) is given once more; two lost in a row fail the step.
        for essai in range(2):
            self.e.clic(gauche + 22, oy + HAUTEUR_MENU + 79 + 13)
            try:
                attendre(lambda: self.onglets()[1] == indice or any(f.titre.startswith(TITRE_MOT_DE_PASSE)
                                                                     for f in self.autres_fenetres()), 10, 0.2,
                         "onglet %d courant" % indice)
                break
            except ErreurX:
                if essai == 1:
                    raise EchecEtape("l'onglet %d ne devient pas courant (barre : %s)" % (indice, self.onglets()))
                self.capturer("onglet-%d-sans-effet" % indice)
                self.etape.voir("clic sur l'onglet %d sans effet (essai 1), fenêtres : %s" % (indice, self.e.titres()))
        self.e.attendre_stable(delai=5)

    def cliquer_affichage(self, indice, nombre):
        """A display button of the current tab (nombre buttons at its right end)."""
        spans, courant = self.onglets()
        if courant is None:
            raise EchecEtape("aucun onglet courant sur la barre")
        _gauche, droite = spans[courant]
        ox, oy = self.origine()
        x = droite + 2 - 28 * nombre + 28 * indice + 9
        self.e.clic(x, oy + HAUTEUR_MENU + 79 + 16)
        self.e.attendre_stable(delai=5)

    def ouvrir_onglet(self, indice, affichage=None, nombre=0):
        self.cliquer_onglet(indice)
        f = self.autres_fenetres()
        if f and f[-1].titre.startswith(TITRE_MOT_DE_PASSE):
            self.donner_mot_de_passe(f[-1])
        if affichage is not None:
            self.cliquer_affichage(affichage, nombre)

    def attendre_base(self, condition, delai=20, message="effet dans la base utilisateurs"):
        dernier = [None]

        def essai():
            dernier[0] = temoins.lire_base(self.base)
            return dernier[0] is not None and condition(dernier[0])

        try:
            attendre(essai, delai, 0.3, message)
            return dernier[0]
        except ErreurX:
            return None

    def dossiers_journal(self):
        return [self.donnees, os.path.join(self.programme_dir, "appdata")]

    def journal_contient(self, texte):
        return temoins.compter_evenements(self.dossiers_journal(), texte)

    def refus_journal(self, depuis):
        """The journal's refusals and failures written since a count of events."""
        ev = temoins.evenements(self.dossiers_journal())[depuis:]
        return ["%s : %s" % (e[3], e[4]) for e in ev if e[2] in ("Anomalie", "EchecSecurite", "Avertissement")]

    def nombre_evenements(self):
        return len(temoins.evenements(self.dossiers_journal()))

    def cliquer_pour_editer(self, x, y, rect, quoi, double=False):
        """Clicks a cell (an existing row's cell: double-clicks it, as the lists open its editor)
        and waits for its in-place editor (the cell's look changes); raises when nothing opened,
        so that no key goes astray."""
        for essai in range(2):
            avant = self.e.image(*rect)
            self.e.clic(x, y, double=double)
            try:
                self.e.attendre_changement(rect, avant, 5, quoi)
                time.sleep(0.2)
                return
            except ErreurX:
                self.e.attendre_stable(delai=3)
        self.capturer("rien-ne-s-ouvre")
        raise EchecEtape("rien ne s'ouvre sur un clic : %s" % quoi)

    def cellule_creation(self, titre_boite):
        """The first cell of the creation row of the list in the box with that title, found on the
        screen as it is laid out: the box's title read in the screens' host, then under it the
        first white cell of its span (a list draws its creation row white, among lighter rows,
        while it allows creation). (x, y, width, height) on the screen."""
        rect = self.rect_hote()
        self.e.attendre_stable(rect, delai=5)
        image = self.e.image(*rect)
        titre, lus = None, []
        for echelle in (2, 3):
            mots = temoins.mots_image(image, echelle)
            lus = lus or mots
            titre = temoins.chercher_libelle(mots, titre_boite)
            if titre is not None or not mots:
                break
        if not lus:
            raise EchecEtape("rien n'est lu à l'écran (tesseract absent ?) : « %s » introuvable" % titre_boite)
        if titre is None:
            self.capturer("titre-introuvable")
            raise EchecEtape("« %s » introuvable à l'écran (lu : %s)" % (titre_boite, " ".join(m[0] for m in lus)[:300]))
        tx, ty, tl, th = titre
        dessous = [c for c in temoins.bandes_blanches(image)
                   if c[1] > ty + th and c[0] < tx + tl and c[0] + c[2] > tx]
        if not dessous:
            self.capturer("pas-de-ligne-de-creation")
            raise EchecEtape("aucune ligne de création ouverte sous « %s » (l'écran ne permet pas la création)"
                             % titre_boite)
        haut = min(c[1] for c in dessous)
        x, y, l, h = min((c for c in dessous if c[1] == haut), key=lambda c: c[0])
        return rect[0] + x, rect[1] + y, l, h

    def ecrire_texte_champ(self, x, y, texte):
        """Clicks an edit, selects what it holds and types over it."""
        self.e.clic(x, y)
        time.sleep(0.1)
        self.e.touche("a", "Control_L")
        self.e.taper(texte)

    # --- the steps ------------------------------------------------------------------------


    def fermer_import(self, f):
        """Closes the import window f once its run is over ("Fermer"), answering "Non" to the
        question whether to save the import format."""
        self.e.attendre_stable(delai=3)
        if not any(a.titre.startswith("Import de données") for a in self.autres_fenetres()):
            return
        self.e.clic(f.x + 625, f.y + 485)
        time.sleep(0.8)
        question = [a for a in self.autres_fenetres() if a.titre.startswith("Confirmation -")]
        if question:
            # "Enregistrer ce format d'import ?" -> Non.
            q = question[-1]
            self.e.clic(q.x + q.largeur - 47, q.y + q.hauteur - 26)
        try:
            self.e.attendre_disparition(f.ident, 10)
        except ErreurX:
            self.etape.echec("la fenêtre d'import ne se ferme pas")
            self.ranger()
    def etape_premier_demarrage(self):
        """First start on an empty data folder: the window asks the supervisor's password to start
        the server; SPR with the empty password of a new base unlocks it."""
        self.demarrer_programme("premier")
        f = self.fenetre(TITRE_MOT_DE_PASSE, 90)
        self.principale(30)
        self.capturer("mot-de-passe-au-demarrage")
        if self.journal_contient("Lancement de l'application") != 1:
            self.etape.echec("« Lancement de l'application » absent du journal")
        if not os.path.exists(self.base):
            self.etape.echec("la base utilisateurs n'a pas été créée dans le dossier de données")
        self.donner_mot_de_passe(f, mot_de_passe="")
        self.attendre_connecte()
        titre = self.principale().titre
        self.etape.voir("titre : %s" % titre)
        if "Superviseur" not in titre:
            self.etape.echec("le titre ne nomme pas le superviseur : %s" % titre)
        reponse = client_controleur.demander_presence(self.port_udp, delai=10.0)
        self.etape.voir("présence UDP %d : %s" % (self.port_udp, reponse))
        if not reponse.startswith("PRESENCE"):
            self.etape.echec("le serveur ne répond pas en UDP sur %d" % self.port_udp)
        tcp, _udp = temoins.ports_ecoutes(self.processus.pid)
        if self.port_tcp not in tcp:
            self.etape.echec("le serveur n'écoute pas en TCP sur %d (ports : %s)" % (self.port_tcp, sorted(tcp)))
        self.capturer("deverrouille")

    # The users screen: rows of 20 pixels under the title row and the creation row; the
    # columns' middles.
    def ligne_utilisateurs(self, rang):
        return 60 + 20 * rang

    COL_LOGIN, COL_NOM, COL_PRENOM, COL_MOT_DE_PASSE = 55, 156, 247, 392

    def rang_utilisateur(self, base, login):
        """The row of a user on the users screen: the users but the guest, by login."""
        logins = sorted(u["Login"] for u in temoins.articles(base, "Utilisateur") if u["GenreUtilisateur"] != 1)
        return logins.index(login) + 1

    def creation_ouverte(self):
        """Whether the creation row is being edited: its invitation text (bold, dark) is gone.
        After a creation the list starts the next one by itself."""
        x, y = self.hote(15, self.ligne_utilisateurs(0) - 6)
        image = self.e.image(x, y, 180, 12)
        sombres = sum(1 for i in range(image.width) for j in range(image.height) if sum(image.getpixel((i, j))) < 200)
        return sombres < 5

    def ouvrir_creation(self):
        if self.creation_ouverte():
            return
        x, y = self.hote(self.COL_LOGIN, self.ligne_utilisateurs(0))
        self.cliquer_pour_editer(x, y, (x - 45, y - 8, 90, 16), "l'éditeur de l'identifiant à créer")

    def etape_utilisateurs(self):
        """Five users created in the creation row (login, name, first name), each given a password
        in the password column; a login already taken is refused with the screen's message."""
        self.ouvrir_onglet(1, 0, 3)
        self.capturer("ecran-utilisateurs")
        depart = self.nombre_evenements()
        for login, nom, prenom, _mdp in UTILISATEURS:
            self.ouvrir_creation()
            self.e.taper(login)
            self.e.touche("Return")
            time.sleep(0.3)
            self.e.taper(nom)
            self.e.touche("Return")
            time.sleep(0.3)
            self.e.taper(prenom)
            self.e.touche("Return")
            self.e.attendre_stable(self.rect_hote(), delai=5)
            if self.autres_fenetres():
                self.capturer("creation-%s" % login.lower())
                f = self.autres_fenetres()[-1]
                self.etape.echec("création de %s : une fenêtre « %s » s'est ouverte (%s)"
                                 % (login, f.titre, " ".join(self.texte_fenetre(f).split())[:200]))
                self.ranger()
        base = self.attendre_base(lambda b: all(temoins.utilisateur(b, u[0]) for u in UTILISATEURS), 20)
        self.capturer("cinq-utilisateurs")
        if base is None:
            base = temoins.lire_base(self.base)
            manquants = [u[0] for u in UTILISATEURS if not temoins.utilisateur(base, u[0])]
            raise EchecEtape("utilisateurs absents de la base : %s ; journal : %s"
                             % (", ".join(manquants), self.refus_journal(depart)[-3:]))
        for login, nom, prenom, _mdp in UTILISATEURS:
            u = temoins.utilisateur(base, login)
            if (u["Nom"], u["Prenom"]) != (nom, prenom):
                self.etape.echec("%s : nom et prénom %s %s au lieu de %s %s" % (login, u["Nom"], u["Prenom"], nom,
                                                                                prenom))
        self.etape.voir("cinq utilisateurs dans la base")
        # The passwords, in the password column of each user's row.
        for login, _nom, _prenom, mdp in UTILISATEURS:
            rang = self.rang_utilisateur(base, login)
            x, y = self.hote(self.COL_MOT_DE_PASSE, self.ligne_utilisateurs(rang))
            self.cliquer_pour_editer(x, y, (x - self.COL_MOT_DE_PASSE, y - 8, 460, 16),
                                     "l'éditeur du mot de passe de %s" % login, True)
            self.e.taper(mdp)
            self.e.touche("Return")
            self.e.attendre_stable(self.rect_hote(), delai=5)
            if self.autres_fenetres():
                self.capturer("mot-de-passe-%s" % login.lower())
                self.ranger()
        base = self.attendre_base(lambda b: all(temoins.utilisateur(b, u[0])["MotDePasse"] == u[3] for u in UTILISATEURS),
                                  20)
        self.capturer("mots-de-passe")
        if base is None:
            base = temoins.lire_base(self.base)
            faux = [u[0] for u in UTILISATEURS if temoins.utilisateur(base, u[0])["MotDePasse"] != u[3]]
            self.etape.echec("mot de passe non enregistré pour %s ; journal : %s"
                             % (", ".join(faux), self.refus_journal(depart)[-3:]))
        else:
            self.etape.voir("les cinq mots de passe sont dans la base")
        # A login already taken: refused, with the screen's message, and nothing created.
        avant = len(temoins.articles(temoins.lire_base(self.base), "Utilisateur"))
        self.ouvrir_creation()
        self.e.taper(UTILISATEURS[0][0].lower())
        self.e.touche("Return")
        self.lire_boite(["Identifiant déjà existant", "Cet utilisateur existe déjà"])
        # The creation waits on the login cell: abandoned.
        self.e.touche("Escape")
        self.ranger()
        time.sleep(1)
        base = temoins.lire_base(self.base)
        doubles = [u for u in temoins.articles(base, "Utilisateur") if u["Login"] == UTILISATEURS[0][0]]
        if len(doubles) != 1 or len(temoins.articles(base, "Utilisateur")) != avant:
            self.etape.echec("le doublon a changé la base (%d « %s », %d utilisateurs au lieu de %d)"
                             % (len(doubles), UTILISATEURS[0][0], len(temoins.articles(base, "Utilisateur")), avant))
        self.capturer("doublon-refuse")

    def etape_droit_profil(self):
        """A right ticked on the "Modification" user profile, in its "Généralités" category."""
        avant = temoins.groupe(temoins.lire_base(self.base), "Modification")
        self.ouvrir_onglet(1, 1, 3)
        self.capturer("ecran-profils")
        # The profiles by name under the title and creation rows: Administration, Consultation,
        # Modification.
        self.clic_hote(60, 39 + 20 * 4)
        time.sleep(0.5)
        self.capturer("profil-modification")
        # The "Généralités" category, then its fifth box in the modification part.
        self.clic_hote(250 + 60, 29 + 30)
        time.sleep(0.5)
        self.clic_hote(250 + 170 + 18, 29 + 22 + 19 * 4 + 8)
        depart = self.nombre_evenements()
        base = self.attendre_base(lambda b: temoins.groupe(b, "Modification")["Droits"] != avant["Droits"], 15)
        self.capturer("droit-coche")
        if base is None:
            raise EchecEtape("les droits du profil « Modification » n'ont pas changé ; journal : %s"
                             % self.refus_journal(depart)[-3:])
        apres = bytes.fromhex(temoins.groupe(base, "Modification")["Droits"])
        ancien = bytes.fromhex(avant["Droits"])
        changes = [i for i in range(len(apres) * 8) if (apres[i // 8] >> (i % 8)) & 1 != (ancien[i // 8] >> (i % 8)) & 1]
        self.etape.voir("bits changés : %s" % changes)
        if changes != [DROIT_COCHE]:
            self.etape.echec("droits changés %s au lieu du seul droit %d" % (changes, DROIT_COCHE))

    def etape_planning(self):
        """A data server announces its planning; the administrator renames it on the plannings
        screen and assigns users to profiles on it on the assignments screen."""
        depart = self.nombre_evenements()
        self.pair = serveur_donnees.ServeurDeDonnees(self.port_tcp, "SPR", self.mot_de_passe_spr)
        self.ident_planning = self.pair.annoncer_planning(PLANNING_ANNONCE, port_libre(socket.SOCK_STREAM))
        base = self.attendre_base(lambda b: temoins.planning(b, ident=self.ident_planning) is not None, 15)
        p = temoins.planning(base, ident=self.ident_planning) if base else None
        self.etape.voir("planning annoncé : %s" % p)
        if not p or p["PosteHote"] != self.pair.poste:
            self.etape.echec("planning absent de la base, ou sans le poste qui l'a chargé : %s" % p)
        try:
            self.renommer(depart)
            self.affecter()
        finally:
            # The data server unloads its planning and leaves.
            try:
                self.pair.decharger()
            except (serveur_donnees.ErreurPair, OSError) as e:
                self.etape.echec("déchargement du planning : %s" % e)
            self.pair.fermer()
            self.pair = None

    def renommer(self, depart):
        self.ouvrir_onglet(0)
        self.capturer("ecran-plannings")
        # The list under its band: two fixed rows, the first planning below them; the name in
        # the "Label" column.
        x, y = self.hote(70, 31 + 40 + 7)
        self.cliquer_pour_editer(x, y, (x - 65, y - 7, 400, 14), "l'éditeur du nom du planning", True)
        self.capturer("renommage")
        self.e.touche("a", "Control_L")
        self.e.taper(PLANNING_RENOMME)
        self.e.touche("Return")
        base = self.attendre_base(lambda b: temoins.planning(b, ident=self.ident_planning)["Nom"] == PLANNING_RENOMME, 15)
        self.capturer("renomme")
        if base is None:
            self.etape.echec("le planning n'a pas été renommé ; journal : %s" % self.refus_journal(depart)[-3:])
            self.ranger()
        else:
            self.etape.voir("planning renommé « %s »" % PLANNING_RENOMME)

    def affecter(self):
        depart = self.nombre_evenements()
        # Assignments: the planning on the left, the "Modification" profile's row on the right
        # (profiles by name: Administration, Consultation, Modification), which opens the pick
        # list of the users to assign.
        self.ouvrir_onglet(1, 2, 3)
        self.capturer("ecran-affectations")
        self.clic_hote(100, 29 + 20 + 10)
        time.sleep(0.5)
        self.clic_hote(260 + 75, 29 + 20 * 3 + 10)
        time.sleep(1)
        self.capturer("choix-utilisateurs")
        self.choisir_utilisateurs(2)
        base = self.attendre_base(lambda b: len([a for a in temoins.articles(b, "AffectationUtilisateur")
                                                 if a["IdentProfilServeur"] == self.ident_planning]) >= 2, 15)
        self.capturer("affectes")
        if base is None:
            self.etape.echec("aucune affectation sur le planning ; journal : %s" % self.refus_journal(depart)[-3:])
        else:
            groupe = temoins.groupe(base, "Modification")["Ident"]
            affectes = [a for a in temoins.articles(base, "AffectationUtilisateur")
                        if a["IdentProfilServeur"] == self.ident_planning]
            self.etape.voir("affectations : %s" % affectes)
            if any(a["IdentGroupeUtilisateurs"] != groupe for a in affectes):
                self.etape.echec("affectation à un autre profil que « Modification » : %s" % affectes)
        self.ranger()

    def choisir_utilisateurs(self, nombre):
        """The pick list of users ("Utilisateurs"): its first rows chosen (a click, then Ctrl and a
        click), then "Valider" at the bottom right, left of "Fermer"."""
        autres = self.autres_fenetres()
        if not autres:
            self.etape.echec("aucune liste de choix des utilisateurs ne s'est ouverte")
            return
        f = autres[-1]
        self.etape.voir("liste de choix : « %s » %dx%d" % (f.titre, f.largeur, f.hauteur))
        if not f.titre.startswith("Utilisateurs"):
            self.etape.echec("« %s » au lieu de la liste de choix des utilisateurs : %s"
                             % (f.titre, " ".join(self.texte_fenetre(f).split())))
            return
        for i in range(nombre):
            self.e.clic(f.x + 60, f.y + 55 + 18 * i, modificateurs=("Control_L",) if i else ())
            time.sleep(0.2)
        self.capturer("utilisateurs-choisis")
        self.e.clic(f.x + f.largeur - 129, f.y + f.hauteur - 22)
        try:
            self.e.attendre_disparition(f.ident, 10)
        except ErreurX:
            self.etape.echec("la liste de choix ne se ferme pas sur « Valider »")

    def serveur_actif(self):
        return self.port_tcp in temoins.ports_ecoutes(self.processus.pid)[0]

    def basculer_serveur(self, actif_attendu):
        """The start/stop button, then the server's state as the title and the ports say."""
        if self.serveur_actif() == actif_attendu:
            self.etape.echec("le serveur est déjà %s avant le clic" % ("actif" if actif_attendu else "arrêté"))
            return
        self.clic_client(LARGEUR_CLIENT - 12 - 104, HAUTEUR_MENU + 10 + 12)
        time.sleep(0.8)
        autres = self.autres_fenetres()
        if autres and autres[-1].titre.startswith(TITRE_MOT_DE_PASSE):
            self.donner_mot_de_passe(autres[-1])
        elif autres and autres[-1].titre.startswith("Confirmation -"):
            # "Des serveurs sont en service ... Confirmez-vous la désactivation ?": Oui.
            q = autres[-1]
            self.capturer("confirmation-arret")
            self.etape.voir("confirmation demandée : %s" % " ".join(self.texte_fenetre(q).split()))
            self.e.clic(q.x + q.largeur - 122, q.y + q.hauteur - 26)

        def etat():
            return self.serveur_actif() == actif_attendu

        try:
            attendre(etat, 15, 0.2, "serveur %s" % ("actif" if actif_attendu else "arrêté"))
        except ErreurX as e:
            self.etape.echec(str(e))
        self.e.attendre_stable(delai=3)

    def etape_port_udp(self):
        """The UDP port changed on the connection-settings screen, between a stop and a start of
        the server."""
        self.nouveau_port_udp = port_udp_hors_ephemeres()
        self.ouvrir_onglet(2)
        self.capturer("ecran-connexion")
        self.basculer_serveur(False)
        self.capturer("serveur-arrete")
        x, y = self.hote(205, 99)
        self.cliquer_pour_editer(x, y, (x - 40, y - 8, 80, 16), "l'éditeur du port UDP")
        self.e.touche("a", "Control_L")
        self.e.taper(str(self.nouveau_port_udp))
        self.e.touche("Return")
        time.sleep(0.8)
        if any(f.titre.startswith("Information") for f in self.autres_fenetres()):
            # The port editor's own warning, which the administrator reads and closes.
            self.lire_boite([""], 5)
        self.capturer("nouveau-port")
        self.basculer_serveur(True)
        self.capturer("serveur-redemarre")
        _tcp, udp = temoins.ports_ecoutes(self.processus.pid)
        self.etape.voir("ports UDP du programme : %s" % sorted(udp))
        reponse = client_controleur.demander_presence(self.nouveau_port_udp, delai=10.0)
        self.etape.voir("présence sur %d : %s" % (self.nouveau_port_udp, reponse))
        if not reponse.startswith("PRESENCE") or self.nouveau_port_udp not in udp:
            raise EchecEtape("le serveur ne répond pas sur le nouveau port UDP %d (ports : %s)"
                             % (self.nouveau_port_udp, sorted(udp)))
        if self.port_udp in udp:
            self.etape.echec("l'ancien port UDP %d est encore ouvert" % self.port_udp)

    def etape_plage_privilegiee(self):
        """A privileged address range added on the security screen, with the server stopped."""
        attendu = "IP:%s:%s:ParametreSecuriteClientServeur_AdressePrivilegiee" % PLAGE_PRIVILEGIEE
        self.ouvrir_onglet(3, 0, 2)
        self.capturer("ecran-securite")
        self.basculer_serveur(False)
        self.capturer("serveur-arrete")

        def saisir():
            x, y, l, h = self.cellule_creation("Adresses privilégiées")
            self.cliquer_pour_editer(x + l // 2, y + h // 2, (x, y, l, h), "l'éditeur de la nouvelle adresse")
            self.e.taper(PLAGE_PRIVILEGIEE[0])
            self.e.touche("Return")
            time.sleep(0.4)
            self.e.touche("a", "Control_L")
            self.e.taper(PLAGE_PRIVILEGIEE[1])
            self.e.touche("Return")
            time.sleep(0.5)

        def enregistree():
            try:
                with open(self.reglages, encoding="utf-8") as f:
                    return attendu in f.read()
            except OSError:
                return False

        # The server is started again whatever happened: the next steps need it.
        try:
            try:
                saisir()
                attendre(enregistree, 10, 0.2, "plage dans les réglages")
                self.capturer("plage-ajoutee")
            except (ErreurX, EchecEtape) as e:
                self.capturer("plage-refusee")
                self.etape.echec("la plage n'est pas entrée sur l'écran après l'arrêt du serveur : %s" % e)
                # What an administrator does then: the screen shown again.
                self.ranger()
                self.ouvrir_onglet(2)
                self.ouvrir_onglet(3, 0, 2)
                try:
                    saisir()
                    attendre(enregistree, 10, 0.2, "plage dans les réglages")
                    self.etape.voir("plage entrée après un nouvel affichage de l'écran")
                    self.capturer("plage-ajoutee")
                except (ErreurX, EchecEtape) as e:
                    self.capturer("plage-absente")
                    self.etape.echec("plage absente des réglages %s après un nouvel affichage : %s" % (self.reglages, e))
        finally:
            self.ranger()
            if not self.serveur_actif():
                self.basculer_serveur(True)

    def etape_mot_de_passe_superviseur(self):
        """The supervisor's password changed in Fichier > Utilitaires > Modifier le mot de passe:
        the current one (empty), Tab, the new one, Tab, its confirmation, Return."""
        depart = self.nombre_evenements()
        self.menu(self.MENU_FICHIER, ["Up", "Up", "Right", "Return"])
        f = self.fenetre("Édition du mot de passe")
        self.capturer("fenetre-mot-de-passe")
        self.e.taper(self.mot_de_passe_spr)
        self.e.touche("Tab")
        self.e.taper(NOUVEAU_MOT_DE_PASSE_SPR)
        self.e.touche("Tab")
        self.e.taper(NOUVEAU_MOT_DE_PASSE_SPR)
        time.sleep(0.3)
        self.capturer("saisi")
        self.e.touche("Return")
        try:
            self.e.attendre_disparition(f.ident, 10)
        except ErreurX:
            self.capturer("reste-ouverte")
            self.ranger()
        base = self.attendre_base(lambda b: temoins.utilisateur(b, "SPR")["MotDePasse"] == NOUVEAU_MOT_DE_PASSE_SPR, 10)
        if base is None:
            raise EchecEtape("le mot de passe de SPR n'a pas changé ; journal : %s" % self.refus_journal(depart)[-3:])
        self.mot_de_passe_spr = NOUVEAU_MOT_DE_PASSE_SPR
        self.etape.voir("nouveau mot de passe de SPR dans la base")

    def etape_messagerie(self):
        """Mail settings filled and tested against the local SMTP server (STARTTLS, the account it
        accepts), then validated; a mail profile saved."""
        self.menu(self.MENU_INTERNET, ["Down", "Return"])
        f = self.fenetre("Paramètres de connexion")
        self.capturer("parametres-messagerie")
        self.ecrire_texte_champ(f.x + 329, f.y + 90, "Administrateur Recette")
        self.ecrire_texte_champ(f.x + 329, f.y + 116, "admin@site.example")
        self.ecrire_texte_champ(f.x + 368, f.y + 259, "127.0.0.1")
        self.ecrire_texte_champ(f.x + 304, f.y + 287, str(self.port_smtp))
        self.e.clic(f.x + 30, f.y + 346)
        time.sleep(0.3)
        self.ecrire_texte_champ(f.x + 260, f.y + 368, COMPTE_SMTP)
        self.ecrire_texte_champ(f.x + 260, f.y + 393, MOT_DE_PASSE_SMTP)
        self.capturer("remplis")
        self.e.clic(f.x + 125, f.y + 541)
        self.lire_boite(["La connexion avec le serveur de messagerie a pu être établie"], 40)
        commandes = temoins.lignes(os.path.join(self.smtp_dir, "commandes.txt"))
        auth = temoins.lignes(os.path.join(self.smtp_dir, "auth.txt"))
        self.etape.voir("serveur SMTP : %s ; authentifications : %s" % (commandes, auth))
        if "STARTTLS tls=0" not in commandes or "LOGIN tls=1 ok=1" not in auth:
            self.etape.echec("le test n'a pas fait STARTTLS puis AUTH LOGIN accepté")
        self.e.clic(f.x + 438, f.y + 642)
        try:
            self.e.attendre_disparition(f.ident, 10)
        except ErreurX:
            self.capturer("non-validee")
            self.etape.echec("la fenêtre des paramètres ne se ferme pas sur « Valider »")
            self.ranger()
        cle = "Software\\Velmora\\Parametres SMTP\\"
        attendus = {"NomServeur": "127.0.0.1", "PortIpServeur": self.port_smtp, "Identifiant": COMPTE_SMTP,
                    "AdresseExpediteur": "admin@site.example", "AvecAuthentification": 1}
        lus = {}

        def enregistres():
            # The settings reach their file when the program's settings object writes it.
            valeurs = temoins.lire_registre(self.registre_utilisateur)
            lus.update({n: temoins.valeur_registre(valeurs, cle + n) for n in attendus})
            return lus == attendus

        try:
            attendre(enregistres, 15, 0.3, "réglages SMTP dans le registre")
            self.etape.voir("réglages SMTP enregistrés : %s" % lus)
        except ErreurX:
            self.etape.echec("réglages SMTP enregistrés incomplets : %s" % lus)
        # A mail profile.
        depart = self.nombre_evenements()
        self.menu(self.MENU_INTERNET, ["Down", "Down", "Return"])
        f = self.fenetre("Gestion des profils de messagerie")
        self.capturer("profils")
        # The list's creation row "Nouveau profil de messagerie": the name typed in place.
        self.e.clic(f.x + 107, f.y + 62)
        time.sleep(0.4)
        self.e.taper(PROFIL_MESSAGERIE)
        self.e.touche("Return")
        time.sleep(0.5)
        self.capturer("profil-cree")
        self.ecrire_texte_champ(f.x + 564, f.y + 52, "127.0.0.1")
        self.ecrire_texte_champ(f.x + 500, f.y + 80, str(self.port_smtp))
        self.e.clic(f.x + 226, f.y + 139)
        time.sleep(0.3)
        self.ecrire_texte_champ(f.x + 456, f.y + 161, COMPTE_SMTP)
        self.ecrire_texte_champ(f.x + 456, f.y + 186, MOT_DE_PASSE_SMTP)
        self.capturer("profil-rempli")
        # Return in the password field: "Valider", the window's default button.
        self.e.touche("Return")
        time.sleep(1)
        if self.autres_fenetres():
            self.capturer("apres-validation")
            autre = self.autres_fenetres()[-1]
            self.etape.echec("après « Valider » : « %s » %s" % (autre.titre, " ".join(self.texte_fenetre(autre).split())))
            self.ranger()
        with open(self.reglages, encoding="utf-8") as flux:
            xcfg = flux.read()
        if "<NOM>%s</NOM>" % PROFIL_MESSAGERIE not in xcfg or "<PORTIPSERVEUR>%d</PORTIPSERVEUR>" % self.port_smtp not in xcfg:
            self.etape.echec("profil « %s » absent des réglages ; journal : %s"
                             % (PROFIL_MESSAGERIE, self.refus_journal(depart)[-3:]))
        else:
            self.etape.voir("profil de messagerie enregistré")

    def etape_assistance(self):
        """A question to the support service, received by the local SMTP server."""
        avant = len(temoins.courriers(self.smtp_dir))
        self.menu(self.MENU_ASSISTANCE, ["Down", "Return"])
        f = self.fenetre("Poser une question", 60)
        self.capturer("formulaire")
        self.ecrire_texte_champ(f.x + 320, f.y + 99, "Administrateur Recette")
        self.ecrire_texte_champ(f.x + 234, f.y + 125, "01 02 03 04 05")
        self.ecrire_texte_champ(f.x + 320, f.y + 151, "Lycée de la recette")
        self.e.clic(f.x + 239, f.y + 253)
        self.e.taper("Le planning ne se charge plus depuis ce matin.")
        self.capturer("question")
        self.e.clic(f.x + 427, f.y + 356)
        try:
            attendre(lambda: len(temoins.courriers(self.smtp_dir)) > avant, 60, 0.3, "courrier au service d'assistance")
        except ErreurX as e:
            self.capturer("non-envoye")
            raise EchecEtape(str(e))
        enveloppe, message = temoins.courriers(self.smtp_dir)[-1]
        texte = message.decode("ascii", "replace")
        self.etape.voir("courrier reçu : de %s pour %s, TLS %s" % (enveloppe["mail_from"], enveloppe["rcpt_tos"],
                                                                  enveloppe["tls"]))
        for attendu in ("Subject: ORBALIS - SAV", "Le planning ne se charge plus depuis ce matin.",
                        "Administrateur Recette", "01 02 03 04 05"):
            if attendu not in texte:
                self.etape.echec("le courrier ne contient pas « %s »" % attendu)
        if not enveloppe["tls"]:
            self.etape.echec("le courrier est parti sans TLS")
        self.lire_boite(["succès", "envoyé", "envoye"], 30)
        # A question to an address the server refuses: the result comes in an error's box (its
        # caption "Erreur - ...", the error sign beside the text), then the question is offered
        # again, and declined.
        self.menu(self.MENU_ASSISTANCE, ["Down", "Return"])
        f = self.fenetre("Poser une question", 60)
        self.ecrire_texte_champ(f.x + 320, f.y + 47, "refuse@site.example")
        self.ecrire_texte_champ(f.x + 320, f.y + 99, "Administrateur Recette")
        self.ecrire_texte_champ(f.x + 234, f.y + 125, "01 02 03 04 05")
        self.e.clic(f.x + 239, f.y + 253)
        self.e.taper("Une question que le serveur refuse.")
        self.e.clic(f.x + 427, f.y + 356)
        b, _ = self.lire_boite(["refuse@site.example"], 60, fermer=False)
        if not b.titre.startswith("Erreur"):
            self.etape.echec("le refus est montré dans « %s », pas dans une boîte d'erreur" % b.titre)
        self.fermer_boite(b)
        q, _ = self.lire_boite(["reprendre", "envoyer à nouveau"], 20, fermer=False)
        self.fermer_boite(q, "Escape")
        if len(temoins.courriers(self.smtp_dir)) != avant + 1:
            self.etape.echec("un courrier est parti vers l'adresse refusée")

    def ecrire_csv(self):
        chemin = os.path.join(self.racine, "utilisateurs.csv")
        lignes = ["Identifiant;Nom;Prénom;Email"]
        for i in range(1, NOMBRE_IMPORTES + 1):
            lignes.append("IMP%02d;Nom%02d;Prénom%02d;imp%02d@site.example" % (i, i, i, i))
            if i == 20:
                # The bad line: no login.
                lignes.append(";Sansidentifiant;Zoé;zoe@site.example")
        with open(chemin, "w", encoding="utf-8") as f:
            f.write("\n".join(lignes) + "\n")
        return chemin

    def entetes_import(self, f):
        """The left edges of the field marks drawn at the right end of each column header of the
        import grid (olive squares), left to right."""
        y = f.y + 165
        image = self.e.image(f.x + 10, y, f.largeur - 20, 1)
        marques, precedent = [], -10
        for i in range(image.width):
            r, g, b = image.getpixel((i, 0))
            if g > b + 40 and r > b + 20:
                if i - precedent > 4:
                    marques.append(f.x + 10 + i)
                precedent = i
        return marques

    def ouvrir_fenetre_import(self, chemin):
        """From the users screen on view: its text import on the file, chosen in the file dialog;
        the import window, settled, its separator ";" and its four columns mapped."""
        self.clic_hote(693, 434)
        self.fenetre("Choisissez le fichier à importer")
        self.e.taper(chemin)
        self.e.touche("Return")
        f = self.fenetre("Import de données", 60)
        self.e.attendre_stable((f.x, f.y, f.largeur, f.hauteur), delai=10)
        self.associer_colonnes_import(f, 10)
        return f

    def format_sur_un_autre_fichier(self, f, chemin):
        """"Enregistrer" the import format under the name of the file just imported (another file
        that exists, under another extension): the replacement is asked, "Non" keeps the file."""
        with open(chemin, "rb") as lu:
            avant = lu.read()
        titres = set(self.e.titres())
        self.e.clic(f.x + 729, f.y + 44)
        try:
            dialogue = self.e.attendre_fenetre(lambda t: t not in titres, 20, "dialogue d'enregistrement du format")
        except ErreurX:
            self.capturer("pas-de-dialogue-format")
            raise EchecEtape("« Enregistrer » n'ouvre pas le choix du fichier du format")
        self.e.attendre_stable((dialogue.x, dialogue.y, dialogue.largeur, dialogue.hauteur), delai=5)
        self.e.touche("a", "Control_L")
        self.e.taper(chemin)
        self.e.touche("Return")
        q, _texte = self.lire_boite(["remplacer ce fichier"], 20, fermer=False)
        # "Non", the right-hand button.
        self.e.clic(q.x + q.largeur - 47, q.y + q.hauteur - 26)
        self.e.attendre_disparition(q.ident, 10, "fermeture de la question")
        with open(chemin, "rb") as lu:
            if lu.read() != avant:
                self.etape.echec("le fichier importé a été remplacé par le format malgré « Non »")
        self.etape.voir("format sur le fichier importé : remplacement demandé, refusé, le fichier est intact")

    def cliquer_importer(self, f):
        """"Importer": on a loaded machine a click may come before the button takes it; the import
        has begun once another window shows (its wait window or its report), else it is clicked
        again."""
        titres_avant = set(self.e.titres())
        for essai in range(3):
            self.e.clic(f.x + 714, f.y + 485)
            try:
                attendre(lambda: set(self.e.titres()) != titres_avant, 20, 0.1, "début de l'import")
                return
            except ErreurX:
                self.etape.voir("clic sur « Importer » sans effet (essai %d)" % (essai + 1))

    def associer_colonnes_import(self, f, delai):
        """In the import window f: the separator ";", then each column's field from its header's
        menu, right to left (a mapped column may take another width): e-mail, first name, name,
        login. delai bounds each wait for the window to settle."""
        cadre = (f.x, f.y, f.largeur, f.hauteur)
        self.e.clic(f.x + 234, f.y + 105)
        self.e.attendre_stable(cadre, delai=delai)
        for colonne, descentes in ((3, 10), (2, 5), (1, 4), (0, 8)):
            # A program busy elsewhere may still show the grid before the separator split it: the
            # screen is stable then, not yet drawn again.
            try:
                attendre(lambda: len(self.entetes_import(f)) == 4, max(delai, 20), 0.2, "quatre colonnes dans la grille")
            except ErreurX:
                pass
            entetes = self.entetes_import(f)
            if len(entetes) != 4:
                self.capturer("colonnes")
                raise EchecEtape("%d colonnes dans la grille au lieu de 4" % len(entetes))
            x, y = entetes[colonne] - 30, f.y + 162
            avant = self.e.image(x - 20, y + 12, 160, 200)
            self.e.clic(x, y)
            try:
                self.e.attendre_changement((x - 20, y + 12, 160, 200), avant, 5, "menu des champs")
            except ErreurX:
                self.capturer("pas-de-menu")
                raise EchecEtape("le menu des champs ne s'ouvre pas sur l'en-tête de la colonne %d" % (colonne + 1))
            time.sleep(0.3)
            for _ in range(descentes):
                self.e.touche("Down")
            self.e.touche("Return")
            self.e.attendre_stable(cadre, delai=delai)
        self.capturer("colonnes-associees")

    def etape_import(self):
        """Fifty users imported from a CSV file with one bad line, through the users screen's text
        import; the report tells of the bad line."""
        chemin = self.ecrire_csv()
        depart = self.nombre_evenements()
        self.ouvrir_onglet(1, 0, 3)
        self.capturer("ecran-utilisateurs")
        self.clic_hote(693, 434)
        self.fenetre("Choisissez le fichier à importer")
        self.capturer("choix-du-fichier")
        self.e.taper(chemin)
        self.e.touche("Return")
        f = self.fenetre("Import de données")
        self.e.attendre_stable((f.x, f.y, f.largeur, f.hauteur), delai=5)
        self.capturer("fenetre-import")
        self.associer_colonnes_import(f, 5)
        self.cliquer_importer(f)
        boite = self.boite(60)
        attente = [a for a in self.autres_fenetres() if a.titre == "Contrôleur ORBALIS"
                   and a.x < boite.x + boite.largeur and boite.x < a.x + a.largeur
                   and a.y < boite.y + boite.hauteur and boite.y < a.y + a.hauteur]
        if attente:
            self.etape.echec("la fenêtre d'attente de l'import reste devant le rapport")
        _boite, texte = self.lire_boite(["ligne"], 10)
        norm = temoins.normaliser(texte)
        if "50" not in norm.split():
            self.etape.echec("le rapport ne compte pas les 50 utilisateurs créés")
        if "21" in norm.split() or "22" in norm.split():
            self.etape.voir("le rapport donne le numéro de la mauvaise ligne")
        else:
            self.etape.voir("le rapport compte la mauvaise ligne sans donner son numéro")
        self.format_sur_un_autre_fichier(f, chemin)
        self.fermer_import(f)
        base = self.attendre_base(lambda b: all(temoins.utilisateur(b, "IMP%02d" % i)
                                                for i in range(1, NOMBRE_IMPORTES + 1)), 20)
        self.capturer("importes")
        if base is None:
            base = temoins.lire_base(self.base)
            presents = sum(1 for i in range(1, NOMBRE_IMPORTES + 1) if temoins.utilisateur(base, "IMP%02d" % i))
            raise EchecEtape("%d utilisateurs importés sur %d ; journal : %s"
                             % (presents, NOMBRE_IMPORTES, self.refus_journal(depart)[-3:]))
        u = temoins.utilisateur(base, "IMP07")
        if (u["Nom"], u["Prenom"], u["Email"]) != ("Nom07", "Prénom07", "imp07@site.example"):
            self.etape.echec("IMP07 importé avec %s %s %s" % (u["Nom"], u["Prenom"], u["Email"]))
        if any(x["Nom"] == "Sansidentifiant" for x in temoins.articles(base, "Utilisateur")):
            self.etape.echec("la ligne sans identifiant a créé un utilisateur")
        self.etape.voir("%d utilisateurs importés, la mauvaise ligne écartée" % NOMBRE_IMPORTES)
        self.verifier_copie_avant_import()

    def verifier_copie_avant_import(self):
        """The way back: the copy kept as the import began holds the users made by hand earlier in
        the day (no compaction since), none of those imported, and takes the room of the base."""
        nom_base = os.path.basename(self.base)
        copies = sorted(n for n in os.listdir(self.donnees)
                        if n.startswith(nom_base + ".copie-") and n.endswith(".avant-import.bak"))
        if not copies:
            self.etape.echec("aucune copie de la base gardée avant l'import : %s" % sorted(os.listdir(self.donnees)))
            return
        chemin = os.path.join(self.donnees, copies[-1])
        copie = temoins.lire_base(chemin)
        if copie is None:
            self.etape.echec("la copie %s ne se lit pas" % copies[-1])
            return
        manquants = [u[0] for u in UTILISATEURS if not temoins.utilisateur(copie, u[0])]
        if manquants:
            self.etape.echec("la copie d'avant l'import n'a pas les utilisateurs faits à la main : %s" % manquants)
        if temoins.utilisateur(copie, "IMP01"):
            self.etape.echec("la copie d'avant l'import a déjà les utilisateurs importés")
        if os.stat(chemin).st_mode & 0o077:
            self.etape.echec("la copie %s est lisible par d'autres (%o)" % (copies[-1], os.stat(chemin).st_mode & 0o777))
        if not self.journal_contient("Base utilisateurs gardée telle quelle avant l'import"):
            self.etape.echec("le journal ne nomme pas la copie gardée avant l'import")
        self.etape.voir("copie d'avant l'import %s : les %d utilisateurs faits à la main, aucun importé"
                        % (copies[-1], len(UTILISATEURS)))

    CADENAS = (LARGEUR_CLIENT - 4 - 10, HAUTEUR_MENU + 79 + 3 + 22 - 20 - 1 + 10)

    def verifier_deverrouille(self):
        """The window is still unlocked at the start of a step: the administrator has been working
        all along, so a lock found here came without cause; it is reported, and the window
        unlocked with the padlock so that the day goes on."""
        f = self.principale()
        if not f or "connecté" in f.titre:
            return
        self.capturer("verrouillee-sans-raison")
        self.etape.echec("la fenêtre s'est verrouillée pendant le travail (titre : %s)" % f.titre)
        self.ranger()
        if "connecté" in self.principale().titre:
            return
        self.clic_client(*self.CADENAS)
        d = self.fenetre(TITRE_MOT_DE_PASSE, 10)
        self.donner_mot_de_passe(d)
        self.attendre_connecte()

    def etape_verrou(self):
        """The padlock locks the window; a click on it asks the password, the new one unlocks."""
        self.ranger()
        cadenas = self.CADENAS
        if "connecté" not in self.principale().titre:
            self.capturer("deja-verrouillee")
            raise EchecEtape("la fenêtre est déjà verrouillée avant le clic sur le cadenas")
        self.clic_client(*cadenas)
        try:
            attendre(lambda: "connecté" not in self.principale().titre, 10, 0.1, "fenêtre verrouillée")
        except ErreurX as e:
            self.capturer("non-verrouillee")
            raise EchecEtape(str(e))
        self.capturer("verrouillee")
        self.clic_client(*cadenas)
        f = self.fenetre(TITRE_MOT_DE_PASSE)
        self.capturer("demande-mot-de-passe")
        self.donner_mot_de_passe(f)
        try:
            self.attendre_connecte()
        except ErreurX as e:
            self.capturer("reste-verrouillee")
            raise EchecEtape(str(e))
        self.capturer("deverrouillee")
        self.etape.voir("titre : %s" % self.principale().titre)

    def etape_quitter(self):
        """Fichier > Quitter ends the process; the journal says "Arrêt de l'application"."""
        self.ranger()
        self.menu(self.MENU_FICHIER, ["Up", "Return"])
        time.sleep(0.5)
        autres = self.autres_fenetres()
        if autres and autres[-1].titre.startswith(TITRE_MOT_DE_PASSE):
            self.donner_mot_de_passe(autres[-1])
        try:
            attendre(lambda: self.processus.poll() is not None, 30, 0.2, "fin du processus après « Quitter »")
            self.etape.voir("le processus s'est arrêté avec le code %d" % self.processus.returncode)
            if self.processus.returncode != 0:
                self.etape.echec("code de sortie %d" % self.processus.returncode)
        except ErreurX as e:
            self.capturer("toujours-la")
            self.etape.echec("%s (fenêtres : %s)" % (e, self.e.titres()))
        if self.journal_contient("Arrêt de l'application") < 1:
            self.etape.echec("« Arrêt de l'application » absent du journal")
        self.arreter_programme()

    def etape_second_demarrage(self):
        """A second start finds every change: the base, the ports, the security range, the mail
        settings and profile."""
        base = temoins.lire_base(self.base)
        if base is None:
            raise EchecEtape("la base utilisateurs ne se lit pas")
        constats = []
        for login, nom, prenom, mdp in UTILISATEURS:
            u = temoins.utilisateur(base, login)
            if not u or (u["Nom"], u["Prenom"], u["MotDePasse"]) != (nom, prenom, mdp):
                constats.append("utilisateur %s : %s" % (login, u))
        if temoins.utilisateur(base, "SPR")["MotDePasse"] != NOUVEAU_MOT_DE_PASSE_SPR:
            constats.append("mot de passe de SPR")
        if self.ident_planning is not None:
            p = temoins.planning(base, ident=self.ident_planning)
            if not p or p["Nom"] != PLANNING_RENOMME:
                constats.append("planning : %s" % p)
        importes = sum(1 for i in range(1, NOMBRE_IMPORTES + 1) if temoins.utilisateur(base, "IMP%02d" % i))
        if importes != NOMBRE_IMPORTES:
            constats.append("%d utilisateurs importés" % importes)
        for c in constats:
            self.etape.echec("base relue : %s" % c)
        machine = temoins.lire_registre(self.registre_machine)
        utilisateur = temoins.lire_registre(self.registre_utilisateur)
        cle = "Software\\Velmora\\Orbalis\\Controleur\\Connexion\\Port UDP Serveur"
        ports = {temoins.valeur_registre(machine, cle), temoins.valeur_registre(utilisateur, cle)}
        self.etape.voir("port UDP enregistré : %s" % ports)
        try:
            with open(self.reglages, encoding="utf-8") as f:
                xcfg = f.read()
        except OSError:
            xcfg = ""
        if "IP:%s:%s:" % PLAGE_PRIVILEGIEE not in xcfg:
            self.etape.echec("plage privilégiée absente des réglages")
        if "<NOM>%s</NOM>" % PROFIL_MESSAGERIE not in xcfg:
            self.etape.echec("profil de messagerie absent des réglages")
        self.demarrer_programme("second")
        f = self.fenetre(TITRE_MOT_DE_PASSE, 90)
        self.capturer("mot-de-passe-au-demarrage")
        self.donner_mot_de_passe(f, mot_de_passe=self.mot_de_passe_spr)
        self.attendre_connecte()
        attendu_udp = self.nouveau_port_udp or self.port_udp
        try:
            attendre(lambda: attendu_udp in temoins.ports_ecoutes(self.processus.pid)[1], 20, 0.2,
                     "serveur sur le port UDP %d" % attendu_udp)
        except ErreurX as e:
            self.etape.echec("%s (ports : %s)" % (e, temoins.ports_ecoutes(self.processus.pid)))
        reponse = client_controleur.demander_presence(attendu_udp, delai=10.0)
        self.etape.voir("présence sur %d : %s" % (attendu_udp, reponse))
        if not reponse.startswith("PRESENCE"):
            self.etape.echec("pas de réponse de présence sur le port UDP %d" % attendu_udp)
        # What the second run shows: the users, the security range.
        self.ouvrir_onglet(1, 0, 3)
        self.capturer("utilisateurs")
        self.ouvrir_onglet(3, 0, 2)
        self.capturer("securite")
        self.menu(self.MENU_INTERNET, ["Down", "Down", "Return"])
        try:
            self.fenetre("Gestion des profils de messagerie")
            self.capturer("profils")
        except ErreurX as e:
            self.etape.echec(str(e))
        self.ranger()
        if self.journal_contient("Lancement de l'application") != 2:
            self.etape.echec("%d « Lancement de l'application » au journal au lieu de 2"
                             % self.journal_contient("Lancement de l'application"))

    # --- the run ----------------------------------------------------------------------------

    ETAPES = [
        ("premier-demarrage", "Premier démarrage, mot de passe du superviseur", "etape_premier_demarrage"),
        ("utilisateurs", "Cinq utilisateurs, leurs mots de passe, un doublon refusé", "etape_utilisateurs"),
        ("droit-profil", "Un droit coché sur un profil d'utilisation", "etape_droit_profil"),
        ("planning", "Planning annoncé, renommé, utilisateurs affectés", "etape_planning"),
        ("port-udp", "Port UDP changé entre un arrêt et un démarrage", "etape_port_udp"),
        ("plage-privilegiee", "Plage d'adresses privilégiées", "etape_plage_privilegiee"),
        ("mot-de-passe-superviseur", "Mot de passe du superviseur changé", "etape_mot_de_passe_superviseur"),
        ("messagerie", "Paramètres de messagerie testés, profil de messagerie", "etape_messagerie"),
        ("assistance", "Question au service d'assistance", "etape_assistance"),
        ("import", "Import de 50 utilisateurs avec une mauvaise ligne", "etape_import"),
        ("verrou", "Verrouillage et déverrouillage", "etape_verrou"),
        ("quitter", "Fichier > Quitter", "etape_quitter"),
        ("second-demarrage", "Second démarrage : tout est retrouvé", "etape_second_demarrage"),
    ]

    def mettre_en_place(self):
        """The display's tools and the fixture: None when the day can be played, else its exit
        status (77: a tool is missing, 1: the fixture failed)."""
        for outil in ("Xvfb", "xauth", "openbox"):
            if not shutil.which(outil):
                print("IGNORÉ : %s absent (scripts/installer-dependances.sh l'installe)" % outil)
                return 77
        try:
            self.preparer()
        except Exception as e:  # noqa: BLE001
            print("ÉCHEC de la préparation : %s" % e)
            traceback.print_exc()
            self.nettoyer()
            return 1
        return None

    def jouer_etape(self, numero, nom, titre, methode, refus=None, apres=None):
        """One step of a shorter day: failed with refus without being played when refus is given,
        else played, its failures said and the screen captured; apres (a callable) then tidies up.
        The step is timed and shown."""
        self.etape = Etape(numero, nom, titre)
        self.etapes.append(self.etape)
        debut = time.monotonic()
        if refus:
            self.etape.echec(refus)
        else:
            try:
                methode()
            except (EchecEtape, ErreurX, serveur_donnees.ErreurPair, OSError) as e:
                self.etape.echec(str(e))
            except Exception as e:  # noqa: BLE001
                self.etape.echec("%s: %s\n%s" % (type(e).__name__, e, traceback.format_exc()))
            if self.etape.echecs:
                try:
                    self.capturer("echec")
                except Exception:  # noqa: BLE001
                    pass
        if apres:
            apres()
        self.etape.reussie = not self.etape.echecs
        self.etape.duree = time.monotonic() - debut
        self.afficher(self.etape)

    def executer(self):
        code = self.mettre_en_place()
        if code is not None:
            return code
        if not shutil.which("tesseract"):
            print("tesseract absent : les textes des boîtes ne seront pas lus, ni la liste des adresses privilégiées"
                  " trouvée")
        fatal = False
        for numero, (nom, titre, methode) in enumerate(self.ETAPES[:self.options.jusqua], 1):
            self.etape = Etape(numero, nom, titre)
            self.etapes.append(self.etape)
            debut = time.monotonic()
            if fatal:
                self.etape.echec("non jouée : le programme n'est plus là")
            else:
                try:
                    if nom != "premier-demarrage" and nom != "second-demarrage" and self.processus.poll() is not None:
                        raise EchecEtape("le programme s'est arrêté (code %s)" % self.processus.returncode)
                    if nom not in ("premier-demarrage", "quitter", "second-demarrage"):
                        self.verifier_deverrouille()
                    getattr(self, methode)()
                except (EchecEtape, ErreurX, serveur_donnees.ErreurPair, OSError) as e:
                    self.etape.echec(str(e))
                except Exception as e:  # noqa: BLE001
                    self.etape.echec("%s: %s\n%s" % (type(e).__name__, e, traceback.format_exc()))
                if self.etape.echecs:
                    try:
                        self.capturer("echec")
                        f = self.principale()
                        if (f and "connecté" not in f.titre and nom not in ("quitter", "second-demarrage")
                                and not any("verrouill" in c for c in self.etape.echecs)):
                            self.etape.echec("la fenêtre s'est verrouillée pendant l'étape (titre : %s)" % f.titre)
                    except Exception:  # noqa: BLE001
                        pass
                if nom not in ("quitter", "second-demarrage"):
                    if self.processus is None or self.processus.poll() is not None or not self.principale():
                        fatal = nom == "premier-demarrage" or self.processus is None or self.processus.poll() is not None
                    else:
                        try:
                            self.ranger()
                        except Exception as e:  # noqa: BLE001
                            self.etape.echec("remise en état : %s" % e)
            self.etape.reussie = not self.etape.echecs
            self.etape.duree = time.monotonic() - debut
            self.afficher(self.etape)
        self.nettoyer()
        return self.rapport()

    @staticmethod
    def afficher(etape):
        print("%s %02d %s (%.1f s)" % ("OK   " if etape.reussie else "ÉCHEC", etape.numero, etape.titre, etape.duree),
              flush=True)
        for c in etape.constats:
            print("        vu : %s" % c)
        for c in etape.echecs:
            print("        ÉCHEC : %s" % c)
        for c in etape.captures:
            print("        capture : %s" % c)
        sys.stdout.flush()

    def rapport(self, nom="rapport.txt"):
        reussies = sum(1 for e in self.etapes if e.reussie)
        lignes = []
        for e in self.etapes:
            lignes.append("%s %02d-%s %s" % ("OK" if e.reussie else "ÉCHEC", e.numero, e.nom, e.titre))
            lignes += ["    vu : %s" % c for c in e.constats]
            lignes += ["    ÉCHEC : %s" % c for c in e.echecs]
            lignes += ["    capture : %s" % c for c in e.captures]
        lignes.append("Durée : %.0f s" % (time.monotonic() - self.debut))
        lignes.append("%d passed, %d failed" % (reussies, len(self.etapes) - reussies))
        with open(os.path.join(self.sortie, nom), "w", encoding="utf-8") as f:
            f.write("\n".join(lignes) + "\n")
        print("Captures : %s" % self.captures)
        print("Durée : %.0f s" % (time.monotonic() - self.debut))
        print("%d passed, %d failed" % (reussies, len(self.etapes) - reussies))
        return 0 if reussies == len(self.etapes) else 1


def lire_options(doc, ajouter=None):
    """The options of a shorter day: --programme, --sortie, --garder and what ajouter (a callable
    given the parser) adds; the day is skipped (77) when a Python module is missing."""
    if MANQUE:
        print("IGNORÉ : %s (scripts/installer-dependances.sh l'installe)" % MANQUE)
        sys.exit(77)
    a = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    a.add_argument("--programme", required=True, help="the built program (build/controller/orbalis-controleur)")
    a.add_argument("--sortie", required=True, help="folder of the captures and the report")
    a.add_argument("--garder", action="store_true", help="keep the temporary folder")
    a.set_defaults(demarrer=None, build=None, jusqua=None)
    if ajouter:
        ajouter(a)
    options = a.parse_args()
    os.makedirs(options.sortie, exist_ok=True)
    return options


def main():
    if MANQUE:
        print("IGNORÉ : %s (scripts/installer-dependances.sh l'installe)" % MANQUE)
        sys.exit(77)
    a = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    a.add_argument("--programme", help="the built program (build/controller/orbalis-controleur)")
    a.add_argument("--demarrer", help="start through this script (scripts/demarrer.sh) instead")
    a.add_argument("--build", help="the build folder given to the script as ORB_BUILD")
    a.add_argument("--sortie", required=True, help="folder of the captures and the report")
    a.add_argument("--garder", action="store_true", help="keep the temporary folder (data, journal, mails)")
    a.add_argument("--jusqua", type=int, default=None, help="play the day's first N steps only")
    options = a.parse_args()
    if not options.programme and not options.demarrer:
        a.error("--programme or --demarrer is needed")
    if options.demarrer and not options.build:
        a.error("--demarrer needs --build")
    os.makedirs(options.sortie, exist_ok=True)
    sys.exit(Journee(options).executer())


if __name__ == "__main__":
    main()
