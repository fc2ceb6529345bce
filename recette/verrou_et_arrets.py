#!/usr/bin/python3
"""The acceptance suite: the window's lock during a long import, the stops a desktop session brings
(SIGHUP, the X display lost) and the refusal of a second copy that says who holds the base.

  verrou_et_arrets.py --programme BUILT_PROGRAM --sortie FOLDER [--lignes N] [--garder]

On the private display of the day (journee_administrateur.py, whose fixture and hands it takes):
1. the first start unlocks the window; the lock's delay is then set to a few seconds in the
   settings file ("ControleurActiviteUtilisateur/Delai") and the program started again;
2. a CSV file of 200,000 users is imported through the users screen's "Import ASCII", and nobody
   touches anything: the window locks (its title no longer names the supervisor, the import
   windows are gone), the import stops between two records, the journal says so with the lines
   imported, the base holds exactly those users; the unlock shows the import's report;
3. in the users list, a click and a Shift-click ten rows down, then Delete: one question for the
   ten users, which leave the base, the others staying;
4. a second copy started meanwhile is refused with the single-copy message, and its message says
   that a window of this user holds the base and how to hand over;
5. the service (-svc) started while the window holds the base waits for it; the window adds a
   privileged range on the security screen and quits; the service then starts on the settings the
   window saved (the journal says the range is in force, the settings file keeps it);
6. a dying disk under the settings file (a library loaded into the program makes the rename, then
   the folder's sync, fail): the mail profile whose save fails is told failed in the window, and
   neither the next save nor a restart brings it back; the one whose folder alone could not be
   synced is made, the journal says a power cut may undo it, and a restart shows it;
7. SIGHUP: the stop in order, the journal says the signal and "Arrêt de l'application";
8. the X server killed under the window: the stop in order instead of the platform's immediate end
   (the journal says the display was lost and "Arrêt de l'application", the status is not 0, the
   base reads back whole).
The report goes to standard output and FOLDER/rapport-verrou-arrets.txt; the captures to
FOLDER/captures-verrou-arrets/. Exit status 0 when every check passed, 77 when the display's tools
are missing.
"""

import os
import re
import signal
import subprocess
import sys
import time

ICI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, ICI)
import journee_administrateur as journee  # noqa: E402
from journee_administrateur import EchecEtape  # noqa: E402
# The import's fixture and the display's waits as that script has them (the waits only exist when
# the display's packages do).
from arret_pendant_import import ArretPendantImport, NOMBRE_LIGNES, TITRE_IMPORT, ErreurX, temoins  # noqa: E402
if journee.MANQUE is None:
    from arret_pendant_import import attendre  # noqa: E402

# A dying disk under the settings file, for the program it is loaded into (LD_PRELOAD): while the
# file named by ORB_ESSAI_PANNE says "renommage", the rename onto a settings file (".xcfg") fails
# with EIO; while it says "dossier", so does the sync of any folder.
DISQUE_EN_PANNE_C = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

static int panne(const char* AMode) {
  const char* controle = getenv("ORB_ESSAI_PANNE");
  char mode[32] = {0};
  FILE* f = controle ? fopen(controle, "r") : NULL;
  if (!f) return 0;
  (void)!fread(mode, 1, sizeof mode - 1, f);
  fclose(f);
  return strncmp(mode, AMode, strlen(AMode)) == 0;
}

int rename(const char* ASource, const char* ADestination) {
  static int (*systeme)(const char*, const char*);
  if (!systeme) systeme = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  const size_t n = strlen(ADestination);
  if (n > 5 && strcmp(ADestination + n - 5, ".xcfg") == 0 && panne("renommage")) {
    errno = EIO;
    return -1;
  }
  return systeme(ASource, ADestination);
}

int fsync(int ADescripteur) {
  static int (*systeme)(int);
  if (!systeme) systeme = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  struct stat etat;
  if (fstat(ADescripteur, &etat) == 0 && S_ISDIR(etat.st_mode) && panne("dossier")) {
    errno = EIO;
    return -1;
  }
  return systeme(ADescripteur);
}
"""

# The lock's delay for the run (seconds): long enough for a busy machine to commit the import's
# first users before it, while the import lasts far longer.
DELAI_VERROU = 12
REFUS = "Cette application ne peut être lancée qu'une seule fois sur ce poste."


class VerrouEtArrets(ArretPendantImport):
    def __init__(self, options):
        super().__init__(options)
        self.captures = os.path.join(self.sortie, "captures-verrou-arrets")
        os.makedirs(self.captures, exist_ok=True)

    def environnement(self):
        env = super().environnement()
        env.update(getattr(self, "env_supplementaire", {}))
        return env

    def evenements(self, texte):
        return [e[3] for e in temoins.evenements(self.dossiers_journal()) if texte in e[3]]

    def redemarrer(self, nom):
        """The program started again on the base: the supervisor's password unlocks it."""
        self.demarrer_programme(nom)
        f = self.fenetre(journee.TITRE_MOT_DE_PASSE, 90)
        self.principale(30)
        self.donner_mot_de_passe(f, mot_de_passe="")
        self.attendre_connecte()
        # The window settles (the server's start redraws its band) before anything is clicked.
        self.e.attendre_stable(delai=10)
        self.capturer("redemarre")

    def deverrouiller(self):
        self.clic_client(*self.CADENAS)
        d = self.fenetre(journee.TITRE_MOT_DE_PASSE, 20)
        self.donner_mot_de_passe(d, mot_de_passe="")
        self.attendre_connecte()

    def etape_verrou_pendant_import(self):
        self.arreter_programme()
        self.regler_delai_verrou(DELAI_VERROU)
        self.redemarrer("verrou")
        # The delay of the settings holds: left alone, the window locks; the padlock unlocks it.
        try:
            attendre(lambda: "connecté" not in self.principale().titre, DELAI_VERROU + 30, 0.2,
                     "fenêtre verrouillée après %d s sans saisie" % DELAI_VERROU)
        except ErreurX as e:
            self.capturer("delai-sans-effet")
            raise EchecEtape(str(e))
        self.deverrouiller()
        chemin = self.ecrire_csv()
        f = self.ouvrir_import(chemin)
        self.lancer_import(f)
        # Nobody touches anything: the lock comes.
        try:
            attendre(lambda: "connecté" not in self.principale().titre, DELAI_VERROU + 60, 0.2,
                     "fenêtre verrouillée pendant l'import")
        except ErreurX as e:
            self.capturer("pas-verrouillee")
            raise EchecEtape("%s (titre : %s)" % (e, self.principale().titre))
        try:
            attendre(lambda: not any(t.startswith(TITRE_IMPORT) for t in self.e.titres()), 30, 0.2,
                     "fenêtres de l'import fermées")
        except ErreurX:
            self.etape.echec("la fenêtre d'import reste ouverte sur la fenêtre verrouillée (fenêtres : %s)"
                             % self.e.titres())
        self.capturer("verrouillee-pendant-import")
        self.etape.voir("titre verrouillé : %s" % self.principale().titre)
        if self.processus.poll() is not None:
            raise EchecEtape("le processus s'est arrêté (code %d)" % self.processus.returncode)
        try:
            attendre(lambda: self.evenements("Import interrompu par le verrouillage"), 30, 0.2,
                     "import interrompu au journal")
        except ErreurX:
            raise EchecEtape("le journal ne dit pas l'import interrompu par le verrouillage")
        texte = self.evenements("Import interrompu par le verrouillage")[0]
        self.etape.voir("journal : %s" % texte)
        m = re.search(r"(\d+) lignes? importées? sur (\d+) lues?", texte)
        n = self.nombre_importes() or 0
        if not m:
            self.etape.echec("l'événement ne dit pas les lignes importées : %s" % texte)
        elif int(m.group(1)) != n:
            self.etape.echec("la base tient %d utilisateurs importés, le journal en annonce %s" % (n, m.group(1)))
        if n >= self.lignes:
            self.etape.echec("l'import est allé à son terme : le verrouillage ne l'a pas arrêté")
        self.etape.voir("%d utilisateurs importés avant le verrouillage" % n)
        # The unlock: the password, then the import's report.
        self.deverrouiller()
        self.lire_boite(["Import interrompu par le verrouillage"], 20)

    def etape_suppression_plage(self):
        """The users list: a click on the first imported user, a Shift-click ten rows down, Delete:
        one question for the ten, and the ten are gone from the base, the others stay."""
        self.arreter_programme()
        self.redemarrer("suppression-plage")
        base = temoins.lire_base(self.base)
        avant = sorted(u["Login"] for u in temoins.articles(base, "Utilisateur") if u["Login"].startswith("ELV")) \
            if base is not None else []
        if len(avant) < 12:
            raise EchecEtape("%d utilisateurs importés : trop peu pour choisir une plage" % len(avant))
        for essai in range(2):
            self.ouvrir_onglet(1, 0, 3)
            self.clic_hote(self.COL_NOM, self.ligne_utilisateurs(1))
            self.e.attendre_stable(delai=5)
            self.e.clic(*self.hote(self.COL_NOM, self.ligne_utilisateurs(10)), modificateurs=("Shift_L",))
            self.e.attendre_stable(delai=5)
            self.capturer("plage-choisie")
            # A window started afresh over a large base may still be settling on its first tab when
            # the clicks come (seen on a loaded machine): the users screen must be the one on view.
            if self.onglets()[1] == 1:
                break
            self.etape.voir("l'écran des utilisateurs n'est pas resté à l'écran (essai %d)" % (essai + 1))
        self.e.touche("Delete")
        # Return answers Yes.
        self.lire_boite(["supprimer les 10 utilisateurs"], 20)
        supprimes = set(avant[:10])
        apres = self.attendre_base(lambda b: not supprimes & {u["Login"] for u in temoins.articles(b, "Utilisateur")},
                                   30, "les dix utilisateurs supprimés")
        self.capturer("apres-suppression")
        if apres is None:
            raise EchecEtape("les dix utilisateurs choisis sont encore dans la base")
        restants = sorted(u["Login"] for u in temoins.articles(apres, "Utilisateur") if u["Login"].startswith("ELV"))
        self.etape.voir("%d utilisateurs importés avant, %d après" % (len(avant), len(restants)))
        if restants != avant[10:]:
            self.etape.echec("la base ne tient pas exactement les autres utilisateurs importés")

    def etape_seconde_copie(self):
        """A second copy is refused and says who holds the base and how to hand over (on a program
        started afresh, whatever the step before left)."""
        self.arreter_programme()
        self.redemarrer("seconde-copie")
        journal = open(os.path.join(self.sortie, "sortie-seconde-copie.txt"), "wb")
        seconde = subprocess.Popen([self.options.programme], env=self.environnement(), stdout=journal,
                                   stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
        journal.close()
        try:
            # With a display it says so in a box, read from the screen and closed.
            self.lire_boite(["tenue par la fenêtre"], 60)
            seconde.wait(60)
        finally:
            if seconde.poll() is None:
                os.killpg(seconde.pid, signal.SIGKILL)
                seconde.wait(10)
        with open(os.path.join(self.sortie, "sortie-seconde-copie.txt"), encoding="utf-8", errors="replace") as f:
            sortie = f.read()
        self.etape.voir("seconde copie : code %d" % seconde.returncode)
        if seconde.returncode == 0:
            self.etape.echec("la seconde copie n'a pas été refusée")
        attendu = "tenue par la fenêtre du contrôleur de l'utilisateur"
        if REFUS not in sortie and not self.evenements(REFUS):
            self.etape.echec("le refus ne dit pas « %s »" % REFUS)
        refus = self.evenements(attendu)
        if not refus:
            self.etape.echec("le refus ne dit pas qui tient la base (journal)")
        else:
            self.etape.voir("journal : %s" % refus[-1])
            # The journal's lines escape ">" in their script text.
            if "(processus %d)" % self.processus.pid not in refus[-1] or "Quitter" not in refus[-1]:
                self.etape.echec("le refus ne nomme pas le processus de la fenêtre ou la façon de passer la main")

    def etape_service_attend_fenetre(self):
        """The service (-svc) started while the window holds the base waits for it; the window then
        adds a privileged range on the security screen and quits: the service starts on the settings
        the window saved (the range in force, the file keeping it), not on those it read before."""
        attendu = "IP:%s:%s:ParametreSecuriteClientServeur_AdressePrivilegiee" % journee.PLAGE_PRIVILEGIEE
        self.arreter_programme()
        self.redemarrer("service-attend")
        chemin_sortie = os.path.join(self.sortie, "sortie-service-apres-fenetre.txt")
        sortie = open(chemin_sortie, "wb")
        service = subprocess.Popen([self.options.programme, "-svc"], env=self.environnement(), stdout=sortie,
                                   stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
        sortie.close()

        def dit(texte):
            with open(chemin_sortie, encoding="utf-8", errors="replace") as f:
                return texte in f.read()

        try:
            try:
                attendre(lambda: dit("démarrera dès que") or service.poll() is not None, 60, 0.2,
                         "le service dit qu'il attend la fenêtre")
            except ErreurX as e:
                raise EchecEtape(str(e))
            if service.poll() is not None:
                raise EchecEtape("le service s'est arrêté (code %d) au lieu d'attendre la fenêtre" % service.returncode)
            self.etape.voir("le service attend la fenêtre")
            # The window's administrator changes the security settings, then quits.
            self.etape_plage_privilegiee()
            self.etape_quitter()
            try:
                attendre(lambda: dit("Application démarrée") or service.poll() is not None, 90, 0.2,
                         "démarrage du service après la fenêtre")
            except ErreurX as e:
                raise EchecEtape(str(e))
            if service.poll() is not None:
                raise EchecEtape("le service s'est arrêté (code %d) après la fenêtre" % service.returncode)
            self.etape.voir("le service a démarré après la fenêtre")
            # What the service put in force once the window handed over (the journal's order).
            evenements = [e[3] + " " + e[4] for e in temoins.evenements(self.dossiers_journal())]
            reprises = [i for i, t in enumerate(evenements) if "L'autre contrôleur est arrêté" in t]
            appliques = [t for t in evenements[reprises[-1]:] if "Paramètres de sécurité appliqués" in t] \
                if reprises else []
            if not appliques:
                self.etape.echec("le journal ne dit pas les réglages de sécurité que le service applique")
            else:
                self.etape.voir("service : %s" % appliques[-1])
                if "1 plage d'adresses," not in appliques[-1]:
                    self.etape.echec("le service n'applique pas la plage que la fenêtre a enregistrée")
            with open(self.reglages, encoding="utf-8") as f:
                if attendu not in f.read():
                    self.etape.echec("le service a réécrit les réglages sans la plage de la fenêtre")
        finally:
            if service.poll() is None:
                os.killpg(service.pid, signal.SIGTERM)
                try:
                    service.wait(60)
                except subprocess.TimeoutExpired:
                    os.killpg(service.pid, signal.SIGKILL)
                    service.wait(10)
        with open(self.reglages, encoding="utf-8") as f:
            if attendu not in f.read():
                self.etape.echec("la plage de la fenêtre n'est plus dans les réglages après l'arrêt du service")

    def creer_profil(self, nom):
        """A mail profile made in Internet > Gérer les profils de messagerie, then "Valider"."""
        self.menu(self.MENU_INTERNET, ["Down", "Down", "Return"])
        f = self.fenetre("Gestion des profils de messagerie")
        # The list's creation row "Nouveau profil de messagerie": the name typed in place.
        self.e.clic(f.x + 107, f.y + 62)
        time.sleep(0.4)
        self.e.taper(nom)
        self.e.touche("Return")
        time.sleep(0.5)
        self.ecrire_texte_champ(f.x + 564, f.y + 52, "127.0.0.1")
        self.ecrire_texte_champ(f.x + 500, f.y + 80, "25")
        self.capturer("profil")
        # Return in a field: "Valider", the window's default button.
        self.e.touche("Return")
        return f

    def profils_du_fichier(self):
        with open(self.reglages, encoding="utf-8") as f:
            return re.findall(r"<NOM>([^<]*)</NOM>", f.read())

    def etape_disque_en_panne(self):
        """A dying disk under the settings file while the window adds mail profiles: the profile
        whose save fails is told failed and is not written by the next save nor seen after a
        restart; the profile whose file took its name while the folder could not be synced is made
        (the journal says a power cut may undo it) and is there after a restart."""
        self.arreter_programme()
        bibliotheque = os.path.join(self.racine, "disque_en_panne.so")
        source = os.path.join(self.racine, "disque_en_panne.c")
        with open(source, "w") as f:
            f.write(DISQUE_EN_PANNE_C)
        compilation = subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-o", bibliotheque, source, "-ldl"],
                                     capture_output=True, text=True)
        if compilation.returncode != 0:
            raise EchecEtape("la bibliothèque de panne ne se compile pas : %s" % compilation.stderr)
        controle = os.path.join(self.racine, "panne")
        self.env_supplementaire = {"LD_PRELOAD": bibliotheque, "ORB_ESSAI_PANNE": controle}

        def panne(mode):
            with open(controle, "w") as f:
                f.write(mode)

        try:
            panne("")
            self.redemarrer("disque-en-panne")
            avant = self.profils_du_fichier()
            # The rename of the settings file fails: the window says so.
            panne("renommage")
            fenetre = self.creer_profil("Profil refusé")
            self.lire_boite(["1 échec"], 30)
            panne("")
            try:
                self.e.attendre_disparition(fenetre.ident, 10)
            except ErreurX:
                self.ranger()
            if "Profil refusé" in self.profils_du_fichier():
                self.etape.echec("le profil refusé est dans le fichier de réglages")
            # The disk works again: the next save does not carry the refused profile.
            fenetre = self.creer_profil("Profil gardé")
            try:
                self.e.attendre_disparition(fenetre.ident, 10)
            except ErreurX:
                self.capturer("profil-garde-refuse")
                self.etape.echec("« Profil gardé » n'a pas été enregistré")
                self.ranger()
            # The window applies its changes once it is gone.
            try:
                attendre(lambda: "Profil gardé" in self.profils_du_fichier(), 15, 0.2, "« Profil gardé » enregistré")
            except ErreurX:
                pass
            profils = self.profils_du_fichier()
            self.etape.voir("profils du fichier après l'enregistrement suivant : %s" % profils)
            if "Profil refusé" in profils:
                self.etape.echec("l'enregistrement suivant a écrit le profil dit non enregistré")
            if "Profil gardé" not in profils:
                self.etape.echec("« Profil gardé » absent du fichier de réglages")
            # The folder's sync fails once the file took its name: made, and said.
            depart = self.nombre_evenements()
            panne("dossier")
            fenetre = self.creer_profil("Profil non durable")
            try:
                self.e.attendre_disparition(fenetre.ident, 10)
            except ErreurX:
                self.capturer("non-durable-refuse")
                self.etape.echec("le profil dont seul le dossier n'a pu être synchronisé est dit non enregistré")
                self.ranger()
            try:
                attendre(lambda: "Profil non durable" in self.profils_du_fichier(), 15, 0.2,
                         "« Profil non durable » enregistré")
            except ErreurX:
                self.etape.echec("« Profil non durable » absent du fichier de réglages")
            # No box says it failed.
            self.capturer("profil-non-durable")
            for autre in self.autres_fenetres():
                self.etape.echec("après l'enregistrement du profil non durable : « %s » %s"
                                 % (autre.titre, " ".join(self.texte_fenetre(autre).split())))
                self.ranger()
            panne("")
            avis = [e[4] for e in temoins.evenements(self.dossiers_journal())[depart:] if "coupure de courant" in e[4]]
            if not avis:
                self.etape.echec("le journal ne dit pas qu'une coupure de courant pourrait défaire le changement")
            else:
                self.etape.voir("journal : %s" % avis[-1])
        finally:
            panne("")
        # A restart, on a sound disk, reads what was told done and nothing told failed.
        self.env_supplementaire = {}
        self.arreter_programme()
        self.redemarrer("apres-panne")
        profils = self.profils_du_fichier()
        self.etape.voir("profils du fichier après le redémarrage : %s" % profils)
        attendus = avant + ["Profil gardé", "Profil non durable"]
        if sorted(profils) != sorted(attendus):
            self.etape.echec("après le redémarrage, les profils sont %s au lieu de %s" % (profils, attendus))
        self.arreter_programme()

    def etape_sighup(self):
        if self.processus is None or self.processus.poll() is not None:
            self.redemarrer("sighup")
        arrets = temoins.compter_evenements(self.dossiers_journal(), "Arrêt de l'application")
        os.kill(self.processus.pid, signal.SIGHUP)
        try:
            attendre(lambda: self.processus.poll() is not None, 60, 0.1, "fin du processus après SIGHUP")
        except ErreurX:
            self.capturer("toujours-la")
            raise EchecEtape("le processus tourne encore 60 s après SIGHUP")
        self.etape.voir("processus arrêté, code %d" % self.processus.returncode)
        if self.processus.returncode != 0:
            self.etape.echec("code de sortie %d après SIGHUP" % self.processus.returncode)
        if not self.evenements("Arrêt demandé par le signal SIGHUP"):
            self.etape.echec("le journal ne dit pas l'arrêt demandé par SIGHUP")
        if temoins.compter_evenements(self.dossiers_journal(), "Arrêt de l'application") != arrets + 1:
            self.etape.echec("« Arrêt de l'application » absent du journal après SIGHUP")
        self.arreter_programme()

    def etape_affichage_perdu(self):
        arrets = temoins.compter_evenements(self.dossiers_journal(), "Arrêt de l'application")
        self.redemarrer("affichage-perdu")
        avant = temoins.lire_base(self.base)
        # The X server goes, as when a remote session drops: its window manager with it.
        self.e.fermer()
        self.e = None
        self.x.arreter()
        self.x = None
        try:
            attendre(lambda: self.processus.poll() is not None, 60, 0.1, "fin du processus sans affichage")
        except ErreurX:
            raise EchecEtape("le processus tourne encore 60 s après la perte de l'affichage")
        code = self.processus.returncode
        self.etape.voir("processus arrêté, code %d" % code)
        if code == 0:
            self.etape.echec("code de sortie 0 après la perte de l'affichage")
        if code < 0:
            self.etape.echec("processus tué par le signal %d" % -code)
        perdus = self.evenements("Connexion à l'affichage")
        if not perdus:
            self.etape.echec("le journal ne dit pas la perte de l'affichage")
        else:
            self.etape.voir("journal : %s" % perdus[-1])
        if temoins.compter_evenements(self.dossiers_journal(), "Arrêt de l'application") != arrets + 1:
            self.etape.echec("« Arrêt de l'application » absent du journal après la perte de l'affichage")
        apres = temoins.lire_base(self.base)
        if apres is None:
            self.etape.echec("la base utilisateurs ne se relit pas")
        elif avant is not None and len(list(temoins.articles(apres, "Utilisateur"))) != \
                len(list(temoins.articles(avant, "Utilisateur"))):
            self.etape.echec("la base a changé pendant l'arrêt")
        self.arreter_programme()

    def capturer(self, nom, stable=True):
        if self.e is not None:
            super().capturer(nom, stable)

    def executer(self):
        code = self.mettre_en_place()
        if code is not None:
            return code
        etapes = [("premier-demarrage", "Premier démarrage, fenêtre déverrouillée", self.etape_premier_demarrage),
                  ("verrou-pendant-import", "Verrouillage pendant l'import de %d lignes" % self.lignes,
                   self.etape_verrou_pendant_import),
                  ("suppression-plage", "Maj-clic sur dix utilisateurs, une seule question pour les supprimer",
                   self.etape_suppression_plage),
                  ("seconde-copie", "Seconde copie refusée : qui tient la base", self.etape_seconde_copie),
                  ("service-attend-fenetre", "Le service attend la fenêtre et démarre sur ses réglages",
                   self.etape_service_attend_fenetre),
                  ("disque-en-panne", "Profils de messagerie sur un disque qui lâche, puis redémarrage",
                   self.etape_disque_en_panne),
                  ("sighup", "SIGHUP : arrêt dans l'ordre", self.etape_sighup),
                  ("affichage-perdu", "Serveur X arrêté sous la fenêtre", self.etape_affichage_perdu)]
        for numero, (nom, titre, methode) in enumerate(etapes, 1):
            # Each step after the first starts the program itself: only the first start is needed.
            refus = "non jouée : le premier démarrage a échoué" if numero > 1 and self.etapes[0].echecs else None
            self.jouer_etape(numero, nom, titre, methode, refus)
        self.nettoyer()
        return self.rapport("rapport-verrou-arrets.txt")


def main():
    options = journee.lire_options(__doc__, lambda a: a.add_argument(
        "--lignes", type=int, default=NOMBRE_LIGNES, help="the lines of the file imported"))
    sys.exit(VerrouEtArrets(options).executer())


if __name__ == "__main__":
    main()
