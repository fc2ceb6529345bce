"""A private X display for the acceptance suite, and the hands and eyes that use it.

ServeurX starts Xvfb on the first free display number from 60 on (the rule every windowed test of
the tree follows: a number is free when neither its lock file nor its socket exists, and it is
ours once the lock names our server), with its own authority file and a random cookie, then a
small window manager (openbox) on it. Ecran talks to that display through python3-xlib: it lists
the top-level windows by title with their place on the screen, grabs the screen to PNG, and sends
real keyboard and mouse events through the X test extension (XTest), exactly as a person's would
arrive. Every wait polls a condition until a deadline; nothing relies on a fixed sleep alone.
"""

import os
import secrets
import shutil
import subprocess
import time

from Xlib import X, XK, Xatom, display, error
from Xlib.ext import xtest
from PIL import Image, ImageChops


class ErreurX(Exception):
    pass


# Deadlines only bound a wait for a state: a busy machine (a build on every core beside the suite)
# may take several times longer to reach it, and a run that passes never waits for them. They are
# stretched by this factor ($ORB_FACTEUR_DELAIS, 3 by default); the message names the deadline given.
FACTEUR_DELAIS = max(1.0, float(os.environ.get("ORB_FACTEUR_DELAIS", "3") or 3))


def attendre(condition, delai, pas=0.1, message="condition"):
    """Polls condition() until it answers something true, which is returned; raises ErreurX with
    the message when the deadline (stretched on a busy machine) passes."""
    echeance = time.monotonic() + delai * FACTEUR_DELAIS
    while True:
        resultat = condition()
        if resultat:
            return resultat
        if time.monotonic() > echeance:
            raise ErreurX("délai dépassé (%.0f s) : %s" % (delai * FACTEUR_DELAIS, message))
        time.sleep(pas)


class ServeurX:
    """Xvfb and openbox on a private display, stopped by arreter()."""

    def __init__(self, dossier, largeur=1024, hauteur=768):
        self.dossier = dossier
        self.xvfb = None
        self.wm = None
        self.numero = None
        for outil in ("Xvfb", "xauth"):
            if not shutil.which(outil):
                raise ErreurX("%s absent (scripts/installer-dependances.sh l'installe)" % outil)
        self.autorite = os.path.join(dossier, "Xauthority")
        open(self.autorite, "wb").close()
        cookie = secrets.token_hex(16)
        for numero in range(60, 160):
            if os.path.exists("/tmp/.X%d-lock" % numero) or os.path.exists("/tmp/.X11-unix/X%d" % numero):
                continue
            nom = ":%d" % numero
            if subprocess.call(["xauth", "-q", "-f", self.autorite, "add", nom, ".", cookie]) != 0:
                continue
            journal = open(os.path.join(dossier, "xvfb-%d.log" % numero), "wb")
            serveur = subprocess.Popen(["Xvfb", nom, "-auth", self.autorite, "-nolisten", "tcp", "-screen", "0",
                                        "%dx%dx24" % (largeur, hauteur), "-dpi", "96"],
                                       stdout=journal, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
            journal.close()
            # Ours once its socket is there and the number's lock names our server: two tests that
            # start at once may try the same number, and the loser stops and tries the next.
            a_nous = False
            echeance = time.monotonic() + 10
            while serveur.poll() is None and time.monotonic() < echeance:
                if os.path.exists("/tmp/.X11-unix/X%d" % numero):
                    try:
                        with open("/tmp/.X%d-lock" % numero) as f:
                            a_nous = int(f.read().strip() or 0) == serveur.pid
                    except (OSError, ValueError):
                        a_nous = False
                    break
                time.sleep(0.025)
            if a_nous:
                self.xvfb = serveur
                self.numero = numero
                break
            self._arreter(serveur)
        if self.xvfb is None:
            raise ErreurX("aucun affichage libre pour Xvfb")
        self.nom = ":%d" % self.numero

    def environnement(self):
        """What a child process needs to use this display."""
        return {"DISPLAY": self.nom, "XAUTHORITY": self.autorite, "QT_QPA_PLATFORM": "xcb",
                "QT_ENABLE_HIGHDPI_SCALING": "0"}

    def demarrer_gestionnaire(self, ecran):
        """openbox on the display, with a home of its own (no user's configuration read); ready
        once it has announced itself on the root window."""
        if not shutil.which("openbox"):
            raise ErreurX("openbox absent (scripts/installer-dependances.sh l'installe)")
        maison = os.path.join(self.dossier, "openbox")
        os.makedirs(maison, exist_ok=True)
        env = dict(os.environ)
        env.update(self.environnement())
        env["HOME"] = maison
        env["XDG_CONFIG_HOME"] = os.path.join(maison, "config")
        env.pop("WAYLAND_DISPLAY", None)
        journal = open(os.path.join(self.dossier, "openbox.log"), "wb")
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=journal, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL)
        journal.close()
        attendre(lambda: self.wm.poll() is not None or ecran.gestionnaire_present(), 30, message="openbox prêt")
        if self.wm.poll() is not None:
            raise ErreurX("openbox s'est arrêté (code %s)" % self.wm.returncode)

    @staticmethod
    def _arreter(processus):
        if processus is None or processus.poll() is not None:
            return
        processus.terminate()
        try:
            processus.wait(5)
        except subprocess.TimeoutExpired:
            processus.kill()
            processus.wait(5)

    def arreter(self):
        self._arreter(self.wm)
        self._arreter(self.xvfb)


class Fenetre:
    """A top-level window: its title and the place of its own area (without the manager's frame)
    on the screen."""

    def __init__(self, ident, titre, x, y, largeur, hauteur):
        self.ident, self.titre = ident, titre
        self.x, self.y, self.largeur, self.hauteur = x, y, largeur, hauteur

    def __repr__(self):
        return "<%r %dx%d+%d+%d>" % (self.titre, self.largeur, self.hauteur, self.x, self.y)

    def centre(self):
        return self.x + self.largeur // 2, self.y + self.hauteur // 2


class Ecran:
    """The display seen and driven through python3-xlib and XTest."""

    def __init__(self, nom, autorite):
        os.environ["XAUTHORITY"] = autorite
        self.d = display.Display(nom)
        if not self.d.has_extension("XTEST"):
            raise ErreurX("extension XTEST absente du serveur X")
        self.racine = self.d.screen().root
        self.largeur = self.d.screen().width_in_pixels
        self.hauteur = self.d.screen().height_in_pixels
        self.a = {n: self.d.intern_atom(n) for n in ("_NET_CLIENT_LIST", "_NET_WM_NAME", "UTF8_STRING", "WM_STATE",
                                                     "_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW",
                                                     "_NET_WM_WINDOW_TYPE")}
        self.touches_libres = None
        self.touches_ajoutees = {}
        self.pause_touche = 0.015

    def fermer(self):
        try:
            self.d.close()
        except Exception:
            pass

    # --- windows ----------------------------------------------------------------------------

    def gestionnaire_present(self):
        try:
            p = self.racine.get_full_property(self.a["_NET_SUPPORTING_WM_CHECK"], X.AnyPropertyType)
        except error.XError:
            return False
        return bool(p and p.value)

    def _titre(self, w):
        try:
            p = w.get_full_property(self.a["_NET_WM_NAME"], self.a["UTF8_STRING"])
            if p and p.value:
                v = p.value
                return v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)
            p = w.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
            if p and p.value:
                v = p.value
                return v.decode("latin-1") if isinstance(v, bytes) else str(v)
        except error.XError:
            pass
        return ""

    def _clients(self):
        """The managed top-level windows: the manager's list, else every window with WM_STATE."""
        try:
            p = self.racine.get_full_property(self.a["_NET_CLIENT_LIST"], X.AnyPropertyType)
            if p is not None:
                return [self.d.create_resource_object("window", i) for i in p.value]
        except error.XError:
            pass
        trouves = []

        def parcourir(w, profondeur):
            try:
                if w.get_full_property(self.a["WM_STATE"], X.AnyPropertyType):
                    trouves.append(w)
                    return
                if profondeur < 3:
                    for e in w.query_tree().children:
                        parcourir(e, profondeur + 1)
            except error.XError:
                pass

        for e in self.racine.query_tree().children:
            parcourir(e, 1)
        return trouves

    def fenetres(self):
        """Every visible top-level window, in the manager's order (oldest first)."""
        resultat = []
        for w in self._clients():
            try:
                attributs = w.get_attributes()
                if attributs.map_state != X.IsViewable:
                    continue
                g = w.get_geometry()
                t = self.racine.translate_coords(w, 0, 0)
                resultat.append(Fenetre(w.id, self._titre(w), t.x, t.y, g.width, g.height))
            except error.XError:
                continue
        return resultat

    def titres(self):
        return [f.titre for f in self.fenetres()]

    def chercher(self, predicat):
        """The most recent visible window whose title satisfies the predicate (a text: the title
        contains it), or None."""
        if isinstance(predicat, str):
            texte = predicat
            predicat = lambda t: texte in t  # noqa: E731
        trouvees = [f for f in self.fenetres() if predicat(f.titre)]
        return trouvees[-1] if trouvees else None

    def attendre_fenetre(self, predicat, delai=30, message=None):
        return attendre(lambda: self.chercher(predicat), delai, 0.1,
                        message or "fenêtre %r (fenêtres : %s)" % (predicat, self.titres()))

    def attendre_disparition(self, ident, delai=30, message="fermeture de la fenêtre"):
        attendre(lambda: all(f.ident != ident for f in self.fenetres()), delai, 0.1, message)

    def fenetre_active(self):
        try:
            p = self.racine.get_full_property(self.a["_NET_ACTIVE_WINDOW"], X.AnyPropertyType)
            return p.value[0] if p and len(p.value) else 0
        except error.XError:
            return 0

    # --- eyes -------------------------------------------------------------------------------

    def image(self, x=0, y=0, largeur=None, hauteur=None):
        largeur = self.largeur - x if largeur is None else largeur
        hauteur = self.hauteur - y if hauteur is None else hauteur
        brut = self.racine.get_image(x, y, largeur, hauteur, X.ZPixmap, 0xFFFFFFFF)
        return Image.frombytes("RGB", (largeur, hauteur), brut.data, "raw", "BGRX")

    def capturer(self, chemin):
        self.image().save(chemin)
        return chemin

    def attendre_stable(self, rect=None, delai=10, intervalle=0.25):
        """Until two grabs of the rectangle (x, y, w, h; the whole screen by default) a little
        apart are the same: what a click or a key started has been drawn."""
        rect = rect or (0, 0, self.largeur, self.hauteur)
        precedente = [self.image(*rect)]

        def stable():
            time.sleep(intervalle)
            courante = self.image(*rect)
            pareil = ImageChops.difference(courante, precedente[0]).getbbox() is None
            precedente[0] = courante
            return pareil

        try:
            attendre(stable, delai, 0, "écran stable")
        except ErreurX:
            pass

    def attendre_changement(self, rect, avant, delai=10, message="changement à l'écran"):
        """Until the rectangle differs from the image taken before."""
        return attendre(lambda: ImageChops.difference(self.image(*rect), avant).getbbox() is not None, delai, 0.05,
                        message)

    # --- hands ------------------------------------------------------------------------------

    def deplacer(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=int(x), y=int(y))
        self.d.sync()

    def clic(self, x, y, bouton=1, double=False, modificateurs=()):
        self.deplacer(x, y)
        time.sleep(0.05)
        tenues = [self._code(XK.string_to_keysym(m))[0] for m in modificateurs]
        for m in tenues:
            xtest.fake_input(self.d, X.KeyPress, m)
        for _ in range(2 if double else 1):
            xtest.fake_input(self.d, X.ButtonPress, bouton)
            self.d.sync()
            time.sleep(0.03)
            xtest.fake_input(self.d, X.ButtonRelease, bouton)
            self.d.sync()
            time.sleep(0.06)
        for m in reversed(tenues):
            xtest.fake_input(self.d, X.KeyRelease, m)
        self.d.sync()

    def glisser(self, x1, y1, x2, y2, pas=8):
        self.deplacer(x1, y1)
        time.sleep(0.05)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        self.d.sync()
        for i in range(1, pas + 1):
            time.sleep(0.04)
            self.deplacer(x1 + (x2 - x1) * i / pas, y1 + (y2 - y1) * i / pas)
        time.sleep(0.1)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.sync()

    def _code_libre(self):
        """A keycode with no symbol at all, to carry a symbol the keyboard map lacks."""
        if self.touches_libres is None:
            premier = self.d.display.info.min_keycode
            dernier = self.d.display.info.max_keycode
            carte = self.d.get_keyboard_mapping(premier, dernier - premier + 1)
            self.touches_libres = [premier + i for i, s in enumerate(carte) if not any(s)]
        if not self.touches_libres:
            raise ErreurX("aucune touche libre pour un symbole absent du clavier")
        return self.touches_libres.pop()

    def _code(self, symbole):
        """(keycode, with shift) for a keysym, mapping it on a free key when the map lacks it."""
        if symbole in self.touches_ajoutees:
            return self.touches_ajoutees[symbole], False
        for code, index in self.d.keysym_to_keycodes(symbole):
            if index in (0, 1):
                return code, index == 1
        code = self._code_libre()
        self.d.change_keyboard_mapping(code, [(symbole, symbole)])
        self.d.sync()
        # The client rereads its map on the notification that follows.
        time.sleep(0.2)
        self.touches_ajoutees[symbole] = code
        return code, False

    def _symbole(self, touche):
        if len(touche) == 1:
            o = ord(touche)
            if touche == "\n":
                return XK.XK_Return
            if touche == "\t":
                return XK.XK_Tab
            if 0x20 <= o <= 0x7E or 0xA0 <= o <= 0xFF:
                return o
            return 0x01000000 + o
        symbole = XK.string_to_keysym(touche)
        if symbole == 0:
            raise ErreurX("touche inconnue : %s" % touche)
        return symbole

    def touche(self, touche, *modificateurs):
        """One key, by its name ("Return", "Tab", "Down", "F4", ...) or its character, with the
        modifiers held ("Control_L", "Shift_L", "Alt_L")."""
        code, majuscule = self._code(self._symbole(touche))
        tenues = [self._code(XK.string_to_keysym(m))[0] for m in modificateurs]
        if majuscule and "Shift_L" not in modificateurs:
            tenues.append(self._code(XK.XK_Shift_L)[0])
        for m in tenues:
            xtest.fake_input(self.d, X.KeyPress, m)
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        for m in reversed(tenues):
            xtest.fake_input(self.d, X.KeyRelease, m)
        self.d.sync()
        time.sleep(self.pause_touche)

    def taper(self, texte):
        for c in texte:
            self.touche(c)
