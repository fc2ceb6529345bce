#!/usr/bin/python3
"""The main window under an administrator's hands, away from the first day's path: keys, the
window's size, and what typing may do, played on the built program as the day is (a private X
display with openbox, real keys and clicks through XTest), each step checked by its effect.

  clavier_fenetre.py --programme BUILT_PROGRAM --sortie FOLDER

1. Start on an empty data folder, the supervisor unlocks; the window fits a 1024 x 768 screen.
2. The window's size is fixed: the manager is told so (least and greatest sizes equal, neither
   resizing nor maximising offered), and a resize or a maximise request changes nothing.
3. Escape never closes the main window (on the window, leaving a menu, leaving the file dialog);
   the menus open with Alt and a title's letter, with Alt alone and with F10.
4. Users screen: a login validated empty or blank says why and the creation stays on the login;
   names lose their surrounding blanks; a long paste is refused whole; typing stops at the limit
   with the limit said; a character of two units at the 32nd place is refused, never halved; the
   second Escape after a creation leaves the program running.
5. The padlock's dialog: Return with an empty login says why.
6. A planning created while the plannings screen is shown appears on it; the users' pick list
   takes a Shift-click as a run of rows.
7. The profiles screen's rights and the users screen's e-mail column, grabbed to be looked at.
8. Fichier > Quitter, reached with the keyboard, still ends the program.

Captures go to FOLDER/captures/, the report to FOLDER/rapport.txt; status 0 only when every step
passed, 77 when Xvfb, openbox or the Python packages are missing.
"""

import os
import socket
import sys
import time

ICI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, ICI)
import journee_administrateur as j  # noqa: E402
from journee_administrateur import EchecEtape, Journee, port_libre  # noqa: E402

try:
    from ecran_x import ErreurX, attendre  # noqa: E402
    from Xlib import X, Xatom, error  # noqa: E402
    from Xlib.protocol import event as xevent  # noqa: E402
except ImportError:
    ErreurX = Exception

import serveur_donnees  # noqa: E402
import temoins  # noqa: E402

TITRE_A_PROPOS = "A propos"
# The e-mail cell holds 80 characters: where a long text to paste is typed and copied from.
TEXTE_LONG = "X" * 40
LOGIN_EMOJI = "G" * 31 + "\U0001F600"
ADRESSE = "fanny.martin@lycee-exemple.fr"


class Clavier(Journee):

    # --- helpers -----------------------------------------------------------------------------

    def fenetre_x(self):
        f = self.principale(10)
        return self.e.d.create_resource_object("window", f.ident)

    def taille(self):
        f = self.principale(10)
        return f.largeur, f.hauteur

    def toujours_la(self, quoi):
        """The process runs on and its main window is still shown, a moment after an action."""
        time.sleep(1.2)
        if self.processus.poll() is not None:
            raise EchecEtape("%s : le programme s'est arrêté (code %s)" % (quoi, self.processus.returncode))
        if not self.principale():
            raise EchecEtape("%s : la fenêtre principale a disparu (fenêtres : %s)" % (quoi, self.e.titres()))
        self.etape.voir("%s : le programme et sa fenêtre sont toujours là" % quoi)

    def focaliser_principale(self):
        """A click on a neutral place of the main window (the state title's band)."""
        self.clic_client(600, HAUTEUR_MENU_CLIENT + 50)
        time.sleep(0.3)

    def a_propos_par(self, quoi, touches):
        """Keys that should reach "A propos ...": the box opens, Escape closes it, the main window
        stays."""
        for t in touches:
            if isinstance(t, tuple):
                self.e.touche(*t)
            else:
                self.e.touche(t)
            time.sleep(0.25)
        try:
            f = self.fenetre(TITRE_A_PROPOS, 8)
        except ErreurX:
            self.capturer("pas-d-a-propos")
            self.etape.echec("%s : la boîte « A propos » ne s'ouvre pas" % quoi)
            self.ranger()
            return
        self.capturer("a-propos")
        self.etape.voir("%s : « %s » ouverte" % (quoi, f.titre))
        self.e.touche("Escape")
        self.e.attendre_disparition(f.ident, 10, "fermeture de « A propos » par Echap")
        self.toujours_la("%s puis Echap" % quoi)

    def ouvrir_creation_vide(self):
        """The creation row's login editor, open and empty."""
        self.ouvrir_creation()
        time.sleep(0.2)

    def saisir_cellules(self, *textes):
        """Each text typed in the created row's next cell (nothing for an empty one) and validated
        with Return, a short pause between two cells."""
        for rang, texte in enumerate(textes):
            if rang:
                time.sleep(0.3)
            if texte:
                self.e.taper(texte)
            self.e.touche("Return")

    def lire_texte_zone(self, x, y, largeur, hauteur):
        return " ".join(temoins.lire_texte_image(self.e.image(x, y, largeur, hauteur)).split())

    # --- the steps ---------------------------------------------------------------------------

    def etape_demarrage(self):
        self.etape_premier_demarrage()
        f = self.principale(10)
        cadre = self.cadre(f)
        gauche, haut = f.x - cadre[0], f.y - cadre[2]
        droite, bas = f.x + f.largeur + cadre[1], f.y + f.hauteur + cadre[3]
        self.etape.voir("fenêtre %dx%d en %d,%d (cadre du gestionnaire %s) sur un écran %dx%d"
                        % (f.largeur, f.hauteur, f.x, f.y, cadre, self.e.largeur, self.e.hauteur))
        if gauche < 0 or haut < 0 or droite > self.e.largeur or bas > self.e.hauteur:
            self.etape.echec("la fenêtre déborde de l'écran %dx%d : %d,%d - %d,%d"
                             % (self.e.largeur, self.e.hauteur, gauche, haut, droite, bas))

    def cadre(self, f):
        w = self.e.d.create_resource_object("window", f.ident)
        p = w.get_full_property(self.e.d.intern_atom("_NET_FRAME_EXTENTS"), X.AnyPropertyType)
        return list(p.value) if p and len(p.value) == 4 else [0, 0, 0, 0]

    def etape_taille_fixe(self):
        w = self.fenetre_x()
        avant = self.taille()
        indices = w.get_wm_normal_hints()
        mini = (indices.min_width, indices.min_height)
        maxi = (indices.max_width, indices.max_height)
        self.etape.voir("taille %dx%d, indices min %s max %s" % (avant + (mini, maxi)))
        if not (indices.flags & 0x10 and indices.flags & 0x20) or mini != maxi or mini != avant:
            self.etape.echec("le gestionnaire n'est pas prévenu d'une taille fixe (min %s, max %s, taille %s)"
                             % (mini, maxi, avant))
        p = w.get_full_property(self.e.d.intern_atom("_NET_WM_ALLOWED_ACTIONS"), Xatom.ATOM)
        actions = [self.e.d.get_atom_name(a) for a in (p.value if p else [])]
        self.etape.voir("actions permises par openbox : %s" % " ".join(a.replace("_NET_WM_ACTION_", "") for a in actions))
        offertes = [a for a in actions if a in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                                "_NET_WM_ACTION_MAXIMIZE_VERT")]
        if offertes:
            self.etape.echec("le gestionnaire offre encore %s" % ", ".join(offertes))
        # A resize asked of the manager, as a program or a user's tool would ask it.
        w.configure(width=avant[0] + 150, height=avant[1] + 100)
        self.e.d.sync()
        time.sleep(1.0)
        apres = self.taille()
        self.etape.voir("après une demande de 150 x 100 de plus : %dx%d" % apres)
        if apres != avant:
            self.etape.echec("une demande de redimensionnement a changé la taille : %s -> %s" % (avant, apres))
        # A maximise asked through the manager's state.
        etat = self.e.d.intern_atom("_NET_WM_STATE")
        for a in ("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"):
            ev = xevent.ClientMessage(window=w, client_type=etat,
                                      data=(32, [1, self.e.d.intern_atom(a), 0, 1, 0]))
            self.e.racine.send_event(ev, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.e.d.sync()
        time.sleep(1.0)
        apres = self.taille()
        self.etape.voir("après une demande d'agrandissement : %dx%d" % apres)
        if apres != avant:
            self.etape.echec("une demande d'agrandissement a changé la taille : %s -> %s" % (avant, apres))
        self.capturer("taille-fixe")
        # The screens follow nothing: the tab bar is still where the fixed layout puts it.
        spans, courant = self.onglets()
        if len(spans) != 4:
            self.etape.echec("la barre des onglets n'est plus à sa place (%s)" % spans)

    def etape_echap(self):
        self.focaliser_principale()
        self.e.touche("Escape")
        self.e.touche("Escape")
        self.toujours_la("deux Echap sur la fenêtre principale")
        # A menu opened with the mouse, left with Escape (twice: the menu, then the bar).
        self.clic_client(self.MENU_FICHIER, 11)
        time.sleep(0.4)
        self.capturer("menu-fichier")
        self.e.touche("Escape")
        time.sleep(0.2)
        self.e.touche("Escape")
        time.sleep(0.2)
        self.e.touche("Escape")
        self.toujours_la("menu Fichier quitté par Echap")
        # The menus with the keyboard: Alt and a title's letter, Alt alone, F10.
        self.focaliser_principale()
        self.a_propos_par("Alt+?", [("question", "Alt_L"), "Return"])
        self.focaliser_principale()
        self.a_propos_par("Alt seule puis les flèches", ["Alt_L", "Right", "Right", "Right", "Right", "Down", "Return"])
        self.focaliser_principale()
        self.a_propos_par("F10 puis les flèches", ["F10", "Right", "Right", "Right", "Right", "Return"])
        self.focaliser_principale()
        self.e.touche("f", "Alt_L")
        time.sleep(0.4)
        self.capturer("alt-f")
        self.e.touche("Escape")
        self.e.touche("Escape")
        self.toujours_la("Alt+F puis Echap")
        # The file dialog of the users screen's import, left with Escape.
        self.ouvrir_onglet(1, 0, 3)
        self.clic_hote(693, 434)
        f = self.fenetre("Choisissez le fichier à importer")
        self.capturer("dialogue-fichier")
        self.e.touche("Escape")
        self.e.attendre_disparition(f.ident, 10, "fermeture du dialogue des fichiers par Echap")
        self.e.touche("Escape")
        self.toujours_la("dialogue des fichiers quitté par Echap")

    def etape_saisie_utilisateurs(self):
        self.ouvrir_onglet(1, 0, 3)
        depart = self.nombre_evenements()
        # An empty login, then a blank one, validated with Return: said, and the editor stays.
        for quoi, texte in (("vide", ""), ("blanc", "   ")):
            self.ouvrir_creation_vide()
            self.e.taper(texte)
            self.e.touche("Return")
            self.lire_boite(["ne peut pas être vide"])
            time.sleep(0.3)
        self.capturer("login-reste")
        self.saisir_cellules("FMARTIN", "  Martin  ", " Fanny ")
        base = self.attendre_base(lambda b: temoins.utilisateur(b, "FMARTIN"), 15)
        u = temoins.utilisateur(base, "FMARTIN") if base else None
        self.etape.voir("créé : %s" % ({k: u[k] for k in ("Login", "Nom", "Prenom")} if u else None))
        if not u:
            self.etape.echec("FMARTIN absent de la base après les logins vides ; journal : %s"
                             % self.refus_journal(depart)[-3:])
        elif (u["Nom"], u["Prenom"]) != ("Martin", "Fanny"):
            self.etape.echec("nom et prénom %r %r au lieu de 'Martin' 'Fanny'" % (u["Nom"], u["Prenom"]))
        # The list starts the next creation: Escape abandons it, a second Escape reaches the
        # window, which stays.
        time.sleep(0.5)
        self.e.touche("Escape")
        time.sleep(0.3)
        self.e.touche("Escape")
        self.toujours_la("deux Echap après une création")
        self.capturer("apres-creation")
        # A character of two units typed at the 32nd place of a login: refused, never halved.
        self.ouvrir_creation_vide()
        self.e.taper(LOGIN_EMOJI)
        time.sleep(0.3)
        self.capturer("emoji-refuse")
        self.saisir_cellules("", "Gomez", "")
        base = self.attendre_base(lambda b: any(x["Login"].startswith("G" * 31) for x in temoins.articles(b, "Utilisateur")),
                                  15)
        logins = [x["Login"] for x in temoins.articles(base, "Utilisateur")] if base else []
        longs = [x for x in logins if x.startswith("G" * 31)]
        self.etape.voir("logins commençant par 31 G : %s" % [ascii(x) for x in longs])
        if longs != ["G" * 31]:
            self.etape.echec("le login à l'émoji en 32e place est stocké %s au lieu de %r"
                             % ([ascii(x) for x in longs], "G" * 31))
        self.e.touche("Escape")
        time.sleep(0.3)
        # A long text pasted: typed in an e-mail cell (80 characters) and copied, then pasted in
        # the login: refused whole, with the limit said; what is typed next is the login.
        base = temoins.lire_base(self.base)
        rang = self.rang_utilisateur(base, "FMARTIN")
        x, y = self.hote(self.col_email(), self.ligne_utilisateurs(rang))
        self.e.clic(x, y, double=True)
        time.sleep(0.8)
        self.e.taper(TEXTE_LONG)
        self.e.touche("a", "Control_L")
        self.e.touche("c", "Control_L")
        self.e.touche("Escape")
        time.sleep(0.3)
        self.ouvrir_creation_vide()
        self.e.touche("v", "Control_L")
        time.sleep(0.4)
        lx, ly = self.hote(0, self.ligne_utilisateurs(0) + 8)
        astuce = self.lire_texte_zone(lx, ly, 823, 60)
        self.capturer("collage-refuse")
        self.etape.voir("après le collage de %d caractères, sous la cellule : %s" % (len(TEXTE_LONG), astuce))
        if not temoins.contient(astuce, "au plus 32 caractères"):
            self.etape.echec("le refus du collage ne dit pas la limite de 32 caractères (lu : %s)" % (astuce or "rien"))
        self.saisir_cellules("HCOURT", "Court", "")
        base = self.attendre_base(lambda b: temoins.utilisateur(b, "HCOURT") is not None, 10)
        logins = [x["Login"] for x in temoins.articles(temoins.lire_base(self.base), "Utilisateur")]
        self.etape.voir("après le collage : HCOURT %s ; logins de X : %s"
                        % ("créé" if base else "absent", [x for x in logins if x.startswith("XX")]))
        if base is None or any(x.startswith("XX") for x in logins):
            self.etape.echec("le collage trop long a été coupé et gardé comme login : %s"
                             % [x for x in logins if x.startswith("XX")])
        self.e.touche("Escape")
        time.sleep(0.3)
        # A 13-character password typed in the list: the typing stops at 12 and says so.
        rang = self.rang_utilisateur(temoins.lire_base(self.base), "FMARTIN")
        x, y = self.hote(self.COL_MOT_DE_PASSE, self.ligne_utilisateurs(rang))
        self.cliquer_pour_editer(x, y, (x - self.COL_MOT_DE_PASSE, y - 8, 460, 16),
                                 "l'éditeur du mot de passe de FMARTIN", True)
        self.e.taper("ABCDEFGHIJKLM")
        time.sleep(0.4)
        astuce = self.lire_texte_zone(self.hote(0, 0)[0], y + 6, 823, 60)
        self.capturer("mot-de-passe-13")
        self.etape.voir("après 13 caractères de mot de passe, sous la cellule : %s" % astuce)
        if not temoins.contient(astuce, "au plus 12 caractères"):
            self.etape.echec("la frappe arrêtée à 12 caractères ne dit pas la limite (lu : %s)" % (astuce or "rien"))
        self.e.touche("Return")
        base = self.attendre_base(lambda b: temoins.utilisateur(b, "FMARTIN")["MotDePasse"] != "", 10)
        mdp = temoins.utilisateur(base or temoins.lire_base(self.base), "FMARTIN")["MotDePasse"]
        self.etape.voir("mot de passe stocké : %r" % mdp)
        if mdp != "ABCDEFGHIJKL":
            self.etape.echec("mot de passe %r au lieu des 12 premiers caractères montrés" % mdp)

    # The e-mail column's middle in the screens' host, after the columns before it (login 100,
    # name 100, first name 80, civility 30, "Adm." 32, password 80, lock 20, a pixel between
    # each, from the list's left at 5) and half its own 170.
    COL_EMAIL = 5 + 100 + 100 + 80 + 30 + 32 + 80 + 20 + 7 + 85

    def col_email(self):
        """The e-mail column's middle, found by its title on the screen when it is read there."""
        image = self.e.image(*self.rect_hote())
        for echelle in (2, 3):
            titre = temoins.chercher_libelle(temoins.mots_image(image, echelle), "Email")
            if titre is not None:
                return titre[0] + titre[2] // 2
        return self.COL_EMAIL

    def etape_cadenas(self):
        self.ranger()
        # On the plannings tab the padlock asks any administrator: the login is to be typed.
        self.ouvrir_onglet(0)
        self.clic_client(*self.CADENAS)
        attendre(lambda: "connecté" not in self.principale().titre, 10, 0.1, "fenêtre verrouillée")
        self.clic_client(*self.CADENAS)
        f = self.fenetre(j.TITRE_MOT_DE_PASSE)
        self.e.attendre_stable((f.x, f.y, f.largeur, f.hauteur), delai=5)
        image = self.e.image(f.x, f.y, f.largeur, f.hauteur)
        if not self._champ_login_actif(image, f):
            raise EchecEtape("le champ de l'identifiant du cadenas n'est pas actif")
        self.e.clic(f.x + f.largeur // 2, f.y + 65)
        self.e.touche("a", "Control_L")
        self.e.touche("BackSpace")
        self.e.touche("Return")
        self.lire_boite(["Saisissez votre identifiant"])
        self.capturer("cadenas-apres-refus")
        f = self.fenetre(j.TITRE_MOT_DE_PASSE, 5)
        self.donner_mot_de_passe(f)
        self.attendre_connecte()

    def etape_planning(self):
        self.ouvrir_onglet(0)
        avant = self.e.image(*self.rect_hote())
        self.capturer("plannings-avant")
        self.pair = serveur_donnees.ServeurDeDonnees(self.port_tcp, "SPR", self.mot_de_passe_spr)
        try:
            self.ident_planning = self.pair.annoncer_planning(j.PLANNING_ANNONCE, port_libre(socket.SOCK_STREAM))
            try:
                self.e.attendre_changement(self.rect_hote(), avant, 10, "le planning annoncé sur l'écran des plannings")
            except ErreurX as e:
                self.etape.echec(str(e))
            self.e.attendre_stable(self.rect_hote(), delai=4)
            mots = temoins.mots_image(self.e.image(*self.rect_hote()), 2)
            self.capturer("plannings-apres")
            if temoins.chercher_libelle(mots, j.PLANNING_ANNONCE.split()[0]) is None:
                self.etape.echec("« %s » n'apparaît pas sur l'écran des plannings resté ouvert (lu : %s)"
                                 % (j.PLANNING_ANNONCE, " ".join(m[0] for m in mots)[:200]))
            else:
                self.etape.voir("« %s » est apparu sans rouvrir l'écran" % j.PLANNING_ANNONCE)
            self.choix_par_plage()
        finally:
            try:
                self.pair.decharger()
            except (serveur_donnees.ErreurPair, OSError):
                pass
            self.pair.fermer()
            self.pair = None

    def choix_par_plage(self):
        """Assignments: the users' pick list, the first row clicked, the third Shift-clicked."""
        depart = self.nombre_evenements()
        self.ouvrir_onglet(1, 2, 3)
        self.clic_hote(100, 29 + 20 + 10)
        time.sleep(0.5)
        self.clic_hote(260 + 75, 29 + 20 * 3 + 10)
        time.sleep(1)
        autres = self.autres_fenetres()
        if not autres or not autres[-1].titre.startswith("Utilisateurs"):
            raise EchecEtape("la liste de choix des utilisateurs ne s'ouvre pas (fenêtres : %s)" % self.e.titres())
        f = autres[-1]
        self.e.clic(f.x + 60, f.y + 55)
        self.e.clic(f.x + 60, f.y + 55 + 18 * 2, modificateurs=("Shift_L",))
        time.sleep(0.3)
        self.capturer("choix-par-plage")
        self.e.clic(f.x + f.largeur - 129, f.y + f.hauteur - 22)
        base = self.attendre_base(lambda b: len([a for a in temoins.articles(b, "AffectationUtilisateur")
                                                 if a["IdentProfilServeur"] == self.ident_planning]) >= 3, 10)
        affectes = [a for a in temoins.articles(base or temoins.lire_base(self.base), "AffectationUtilisateur")
                    if a["IdentProfilServeur"] == self.ident_planning]
        self.etape.voir("affectés par un clic et un Maj-clic : %d" % len(affectes))
        if len(affectes) != 3:
            self.etape.echec("%d utilisateurs affectés au lieu des 3 de la plage ; journal : %s"
                             % (len(affectes), self.refus_journal(depart)[-3:]))
        self.ranger()

    def etape_captures(self):
        """Pictures to look at: the profiles screen's rights (rooms, courses) and its automatic
        log-off box; the users screen's e-mail column."""
        self.ouvrir_onglet(1, 1, 3)
        self.clic_hote(60, 39 + 20 * 4)
        time.sleep(0.5)
        self.capturer("profils")
        rect = self.rect_hote()
        mots = temoins.mots_image(self.e.image(*rect), 2)
        for libelle in ("Salles", "Cours"):
            m = temoins.chercher_libelle(mots, libelle)
            if m is None:
                continue
            self.e.clic(rect[0] + m[0] + 5, rect[1] + m[1] + m[3] // 2)
            time.sleep(0.5)
            self.capturer("droits-%s" % libelle.lower())
            lu = " ".join(m[0] for m in temoins.mots_image(self.e.image(*rect), 2))
            if "limit" in lu and "limité" not in lu:
                self.etape.echec("« %s » : un droit reste coupé (« …limit ») : %s" % (libelle, lu[:300]))
        lu = " ".join(m[0] for m in mots)
        if temoins.normaliser("Déconnexion automatique") not in temoins.normaliser(lu):
            self.etape.echec("« Déconnexion automatique » n'est pas lu en entier (lu : %s)" % lu[:300])
        # A school's usual address in the e-mail column shows whole.
        self.ouvrir_onglet(1, 0, 3)
        rang = self.rang_utilisateur(temoins.lire_base(self.base), "FMARTIN")
        x, y = self.hote(self.col_email(), self.ligne_utilisateurs(rang))
        self.e.clic(x, y, double=True)
        time.sleep(0.8)
        self.e.taper(ADRESSE)
        self.e.touche("Return")
        base = self.attendre_base(lambda b: temoins.utilisateur(b, "FMARTIN")["Email"] == ADRESSE, 10)
        self.e.clic(*self.hote(400, 400))
        self.e.attendre_stable(self.rect_hote(), delai=4)
        self.capturer("utilisateurs-email")
        if base is None:
            self.etape.echec("l'adresse n'a pas été enregistrée")
        hx, _hy = self.hote(0, 0)
        lu = self.lire_texte_zone(hx, y - 10, 823, 20)
        self.etape.voir("ligne de FMARTIN lue : %s" % lu)
        # Its end read (OCR may misread a letter in the middle): a cut address loses it.
        if ADRESSE.split("@")[1][-10:] not in lu.replace(" ", ""):
            self.etape.echec("l'adresse %s n'est pas lue en entier dans sa colonne (lu : %s)" % (ADRESSE, lu))

    def etape_quitter_clavier(self):
        self.ranger()
        self.focaliser_principale()
        self.e.touche("f", "Alt_L")
        time.sleep(0.4)
        self.e.touche("Up")
        self.e.touche("Return")
        time.sleep(0.5)
        autres = self.autres_fenetres()
        if autres and autres[-1].titre.startswith(j.TITRE_MOT_DE_PASSE):
            self.donner_mot_de_passe(autres[-1])
        try:
            attendre(lambda: self.processus.poll() is not None, 30, 0.2, "fin du processus après « Quitter »")
            self.etape.voir("Alt+F, Quitter : fin du processus, code %d" % self.processus.returncode)
        except ErreurX as e:
            self.capturer("toujours-la")
            self.etape.echec(str(e))
        self.arreter_programme()

    ETAPES = [
        ("premier-demarrage", "Démarrage, la fenêtre tient sur un écran 1024 x 768", "etape_demarrage"),
        ("taille-fixe", "Taille fixe dite au gestionnaire de fenêtres", "etape_taille_fixe"),
        ("echap", "Echap ne ferme jamais la fenêtre ; menus au clavier", "etape_echap"),
        ("saisie", "Saisie des utilisateurs : vides, blancs, longueurs", "etape_saisie_utilisateurs"),
        ("cadenas", "Cadenas : identifiant vide refusé avec la raison", "etape_cadenas"),
        ("planning", "Planning créé sous les yeux ; Maj-clic dans la liste de choix", "etape_planning"),
        ("captures", "Droits des profils et colonne e-mail à regarder", "etape_captures"),
        ("quitter", "Fichier > Quitter au clavier", "etape_quitter_clavier"),
    ]


HAUTEUR_MENU_CLIENT = j.HAUTEUR_MENU


def main():
    options = j.lire_options(__doc__, lambda a: a.add_argument(
        "--jusqua", type=int, default=None, help="play the first N steps only"))
    sys.exit(Clavier(options).executer())


if __name__ == "__main__":
    main()
