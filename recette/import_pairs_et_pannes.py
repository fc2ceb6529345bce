#!/usr/bin/python3
"""The acceptance suite: a peer works while the window imports, and the process or the disk fails.

  import_pairs_et_pannes.py --programme BUILT_PROGRAM --sortie FOLDER [--lignes N] [--garder]

On the private display of the day (journee_administrateur.py, whose fixture and hands it takes), the
program runs with a small library loaded before it (panne_disque.c, built here with the system's C
compiler) that makes the writes or the syncs of the user base fail when the suite says so, and
leaves every other file alone. Each import is a CSV file of 200,000 users through the users screen's
"Import ASCII"; a data server logged in as the supervisor (serveur_donnees.py, the tests'
independent peer) creates users while it runs.
1. First start; the window unlocked.
2. A file of 50,000 users imported to its end while the peer creates users one after the other and
   a second data server fetches the whole base and makes orders of its own: every call of both is
   answered (none refused, none left unanswered), each whole base fetched reads whole with the
   independent reader and holds every user the peer was told created before it was asked, the
   import's wait window is painted while the import runs, and the base read back holds the file's
   lines and the peer's users. (How long the peers waited is measured by the benchmark,
   bench_import_utilisateurs ImportAvecPairs, not here.)
3. A data server that only listens counts the user-change orders it is sent while a file of 20,000
   users is imported and the peer creates five users, renames each, changes each one's password
   and deletes two, between the import's batches: one order per change made (a user created and
   changed three times by the import is one change), as many deletions as were made, none after
   the last (a planning made at the end is announced after all of them); the base holds the file's
   lines and the peer's users.
4. Twice: the peer's creation answered, the process killed (SIGKILL) at once. The base read back
   holds every user the peer was told created, and the imported users are the file's first lines,
   whole. At the next start a box (and the import journal) says that the import was cut, with its
   file and the lines it kept, which are those the base holds.
5. The disk fills up while the import runs and the peer works: the peer's call that meets it is
   refused, and the window's box says "Disque plein", how many lines went in and after which line
   nothing was kept; the journal says the same; the base read back holds exactly those lines and
   every user the peer was told created.
6. Every sync of the base fails while the import runs: the program stops by itself with status 74,
   the journal and standard error saying why and what the import kept; the base reads back with
   those lines and the peer's users, and the next start opens it.
6. The syncs of the import's witness fail while the import runs (the base's own go on): the witness
   no longer counts and says so; a batch committed after that, the process killed: the next start
   says that the number of lines imported is not known and gives the base's own figures, never
   fewer lines than the base holds.
7. The base deleted while the import runs and the peer works (its batch open at that moment): the
   batch's commit writes the base anew at its name and the import goes on; killed a little later,
   the base read back holds every user the peer was told created and the file's first lines.
8. The base deleted while the program runs and a peer works, the disk under the data folder full:
   the base cannot be written back. The peer never gets a file that is no committed base; the
   program stops by itself with status 74, the journal and standard error saying why; the next
   start takes back the newest kept copy and says so.
The report goes to standard output and FOLDER/rapport-import-pairs.txt; the captures to
FOLDER/captures-import-pairs/. Exit status 0 when every check passed, 77 when the display's tools or
a C compiler are missing.
"""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time

ICI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, ICI)
import journee_administrateur as journee  # noqa: E402
from journee_administrateur import EchecEtape  # noqa: E402
from arret_pendant_import import ArretPendantImport, NOMBRE_LIGNES, ErreurX, temoins  # noqa: E402
if journee.MANQUE is None:
    from arret_pendant_import import attendre  # noqa: E402
import serveur_donnees  # noqa: E402

sys.path.insert(0, os.path.join(temoins.RACINE_SOURCES, "userbase", "tests"))
import vecteurs_fichier_utilisateurs as fichier_utilisateurs  # noqa: E402

SERVICE_UTILISATEUR = "{962FC43B-DBEB-4C81-901F-C9CC16B65FCD}"
TAILLE_LOGIN = 68
GENRE_UTILISATEUR_STANDARD = 4
COUPE = "Import d'utilisateurs interrompu par un arrêt brutal du contrôleur"
ECHEC = "Import interrompu par une erreur"
ARRET_STOCKAGE = "Serveur arrêté : la base n'a pas pu être écrite sur le disque"
COMPTE_INCONNU = "le nombre de lignes importées n'est pas connu"
NON_REECRITE = "n'a pas pu être réécrite à sa place"
# The lines of the import that the peers work beside, to its end, and the peers' deadline for an
# answer (a call never answered fails; how long they wait is the benchmark's measure).
LIGNES_SERVIES = 50000
DELAI_PAIRS = 300.0
# The lines of the import whose announcements a listening data server counts, and the class names
# of the change orders (part of the protocol).
LIGNES_ANNONCES = 20000
ORDRE_UTILISATEUR = "TORDREMODIFICATIONUTILISATEUR"
ORDRE_PROFIL_SERVEUR = "TORDREMODIFICATIONPROFILSERVEUR"
TAILLE_MOT_DE_PASSE = 28


class ImportPairsEtPannes(ArretPendantImport):
    def __init__(self, options):
        super().__init__(options)
        self.captures = os.path.join(self.sortie, "captures-import-pairs")
        os.makedirs(self.captures, exist_ok=True)
        self.prefixe = "ELV"
        self.avis_attendu = None
        self.lignes_coupees = None
        self.taille_avant_import = 0
        self.commande_panne = os.path.join(self.racine, "panne")
        self.bibliotheque = os.path.join(self.racine, "panne_disque.so")
        self.pair = None
        # Every user a peer was told created, over the whole run, and their numbers.
        self.crees_par_pair = []
        self.numeros_crees = {}

    # --- the fixture ----------------------------------------------------------------------

    def preparer(self):
        super().preparer()
        subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-Wall", "-Werror", "-o", self.bibliotheque,
                        os.path.join(ICI, "panne_disque.c"), "-ldl"], check=True, capture_output=True)
        self.panne("")

    def environnement(self):
        env = super().environnement()
        env.update({"LD_PRELOAD": self.bibliotheque, "ORB_PANNE_FICHIER": self.base,
                    "ORB_PANNE_COMMANDE": self.commande_panne})
        return env

    def attendre_arret_stockage(self, attente, apres):
        """The program stops by itself on its storage's failure, with code 74; then the failure is
        lifted and the program and the peer are closed."""
        try:
            attendre(lambda: self.processus.poll() is not None, 90, 0.1, attente)
        except ErreurX:
            self.capturer("toujours-la")
            self.panne("")
            raise EchecEtape("le programme tourne encore 90 s après " + apres)
        self.panne("")
        code = self.processus.returncode
        self.etape.voir("programme arrêté, code %d" % code)
        if code != 74:
            self.etape.echec("code de sortie %d au lieu de 74" % code)
        self.arreter_programme()
        self.pair.fermer()
        self.pair = None

    def panne(self, mode):
        with open(self.commande_panne, "w", encoding="ascii") as f:
            f.write(mode)

    def ecrire_csv(self):
        chemin = os.path.join(self.racine, "%s.csv" % self.prefixe.lower())
        with open(chemin, "w", encoding="utf-8") as f:
            f.write("Identifiant;Nom;Prénom;Email\n")
            for i in range(1, self.lignes + 1):
                # A name of each file's own: a line of another file never designates its users.
                f.write("%s%05d;Nom%s%05d;Prénom%05d;%s%05d@site.example\n"
                        % (self.prefixe, i, self.prefixe, i, i, self.prefixe.lower(), i))
        return chemin

    def nombre_importes(self):
        """Whether the import's first batch is in the base: its file grew since the import was asked
        (read far faster than the whole base, which grows with each step)."""
        try:
            return 1 if os.path.getsize(self.base) > self.taille_avant_import else 0
        except OSError:
            return None

    def evenements(self, texte):
        return [e for e in temoins.evenements(self.dossiers_journal()) if texte in e[3]]

    def redemarrer(self, nom, avis=None):
        """The program started again on the base; a box of the start (avis: what it must say) is
        read and closed first; the supervisor's password unlocks the window."""
        self.demarrer_programme(nom)
        texte = None
        if avis:
            _f, texte = self.lire_boite(avis, delai=90)
        f = self.fenetre(journee.TITRE_MOT_DE_PASSE, 90)
        self.principale(30)
        self.donner_mot_de_passe(f, mot_de_passe="")
        self.attendre_connecte()
        self.e.attendre_stable(delai=10)
        return texte

    def connecter_pair(self):
        if self.pair:
            self.pair.fermer()
        self.pair = serveur_donnees.ServeurDeDonnees(self.port_tcp, "SPR", "", poste="poste-pair")

    def creer_par_pair(self, login):
        """A user the peer asks the controller to create; True when the peer is told it was."""
        porteur = fichier_utilisateurs.porteur(login, TAILLE_LOGIN)
        try:
            resultat = self.pair.appeler(SERVICE_UTILISATEUR, "Creer",
                                         [serveur_donnees._texte(""), serveur_donnees._texte("Pair"),
                                          serveur_donnees._texte(login), "x:" + porteur.hex(),
                                          "x:%02x" % GENRE_UTILISATEUR_STANDARD])
        except (serveur_donnees.ErreurPair, OSError) as e:
            self.etape.voir("création de %s par le pair refusée : %s" % (login, e))
            return False
        if len(resultat) < 4 or struct.unpack_from("<I", resultat, 0)[0] == 0:
            return False
        self.crees_par_pair.append(login)
        self.numeros_crees[login] = struct.unpack_from("<I", resultat, 0)[0]
        return True

    def importer(self, prefixe):
        """The import of a file of the prefix's users, under way (its first users in the base)."""
        self.prefixe = prefixe
        f = self.ouvrir_import(self.ecrire_csv())
        self.taille_avant_import = os.path.getsize(self.base)
        self.lancer_import(f)
        return f

    def verifier_base(self, lignes_attendues=None):
        """The base read back: every user the peer was told created is there; the import's users
        are the file's first lines, whole (lignes_attendues: their number, or a set of numbers
        allowed). Answers their number."""
        base = temoins.lire_base(self.base)
        if base is None:
            raise EchecEtape("la base utilisateurs ne se relit pas")
        logins = {u["Login"]: u for u in temoins.articles(base, "Utilisateur")}
        perdus = [l for l in self.crees_par_pair if l not in logins]
        if perdus:
            self.etape.echec("créés pour le pair mais absents de la base relue : %s" % ", ".join(perdus))
        importes = {l: u for l, u in logins.items() if l.startswith(self.prefixe)}
        n = len(importes)
        if set(importes) != {"%s%05d" % (self.prefixe, i) for i in range(1, n + 1)}:
            self.etape.echec("les utilisateurs %s de la base ne sont pas les %d premières lignes du fichier" % (self.prefixe, n))
        for login, u in importes.items():
            i = int(login[3:])
            if (u["Nom"], u["Prenom"]) != ("Nom%s%05d" % (self.prefixe, i), "Prénom%05d" % i):
                self.etape.echec("%s incomplet dans la base : %s %s" % (login, u["Nom"], u["Prenom"]))
                break
        if lignes_attendues is not None:
            permis = lignes_attendues if isinstance(lignes_attendues, set) else {lignes_attendues}
            if n not in permis:
                self.etape.echec("la base tient %d lignes %s, le programme en annonce %s" % (n, self.prefixe, sorted(permis)))
        self.etape.voir("base relue : %d lignes %s importées, %d utilisateurs créés par le pair, tous là"
                        % (n, self.prefixe, len(self.crees_par_pair)))
        return n

    # --- the steps --------------------------------------------------------------------------

    def en_marche(self, nom):
        """The program running and unlocked (started again when an earlier step stopped it)."""
        if self.processus is None or self.processus.poll() is not None:
            self.redemarrer(nom)

    def etape_pairs_servis(self):
        # This import goes to its end: the lock's delay set to an hour first (a busy machine may take
        # longer than the 180 s after the click that starts it).
        self.arreter_programme()
        self.regler_delai_verrou(3600)
        self.redemarrer("pairs-servis")
        lignes, self.lignes = self.lignes, LIGNES_SERVIES
        try:
            self.importer("ELS")
        finally:
            self.lignes = lignes
        attente = self.e.attendre_fenetre(lambda t: t == "Contrôleur ORBALIS", 20, "fenêtre d'attente de l'import")
        self.connecter_pair()
        # The peers' own deadlines only catch a call never answered (a busy machine may take long).
        self.pair.delai = DELAI_PAIRS
        donnees = serveur_donnees.ServeurDeDonnees(self.port_tcp, "SPR", "", poste="poste-donnees", delai=DELAI_PAIRS)
        fin = threading.Event()
        refus = []
        bases = []  # (the users the peer was told created before the fetch, the image's file)

        def createur():
            i = 0
            while not fin.is_set():
                i += 1
                if not self.creer_par_pair("PAIRS%04d" % i):
                    refus.append("création PAIRS%04d" % i)
                time.sleep(0.1)

        def serveur_de_donnees():
            n = 0
            while not fin.is_set():
                connus = list(self.crees_par_pair)
                try:
                    image, _etats = donnees.base()
                    n += 1
                    chemin = os.path.join(self.racine, "base-servie-%d.profils" % n)
                    with open(chemin, "wb") as f:
                        f.write(image)
                    bases.append((connus, chemin))
                except (serveur_donnees.ErreurPair, OSError) as e:
                    refus.append("base entière : %s" % e)
                for _ in range(5):
                    if fin.is_set():
                        break
                    time.sleep(0.3)
                    try:
                        reponse = serveur_donnees.client.recuperer_proxies(donnees.cnx, donnees.liste,
                                                                         serveur_donnees.MASQUE_SERVICES, donnees.delai)
                        if not serveur_donnees.client.conforme(reponse, "PROXIES"):
                            refus.append("ordre du serveur de données : %s" % reponse[:200])
                    except OSError as e:
                        refus.append("ordre du serveur de données : %s" % e)

        fils = [threading.Thread(target=createur, daemon=True), threading.Thread(target=serveur_de_donnees, daemon=True)]
        for fil in fils:
            fil.start()
        # The wait window painted while the import runs (its count moves on).
        rect = (attente.x, attente.y, attente.largeur, attente.hauteur)
        try:
            self.e.attendre_changement(rect, self.e.image(*rect), 30, "fenêtre d'attente repeinte pendant l'import")
        except ErreurX as e:
            self.capturer("attente-figee")
            self.etape.echec(str(e))
        self.capturer("import-et-pairs")
        try:
            self.e.attendre_disparition(attente.ident, 600, "fin de l'import")
        finally:
            fin.set()
            for fil in fils:
                fil.join(120)
        servies = len(bases)
        self.lire_boite(["%d utilisateurs ont été ajoutés" % LIGNES_SERVIES], 60)
        donnees.fermer()
        self.etape.voir("%d créations du pair et %d bases entières servies pendant l'import et juste après"
                        % (len(self.crees_par_pair), servies))
        for r in refus:
            self.etape.echec("appel d'un pair sans réponse : %s" % r)
        if not self.crees_par_pair or not servies:
            self.etape.echec("le pair ou le serveur de données n'a obtenu aucune réponse pendant l'import")
        # The first, the last and a few between (each read takes the pure-Python reader a while).
        lues = sorted(set([0, len(bases) - 1] + list(range(0, len(bases), max(1, len(bases) // 4))))) if bases else []
        for connus, chemin in (bases[i] for i in lues):
            base = temoins.lire_base(chemin)
            if base is None:
                self.etape.echec("une base entière servie pendant l'import ne se lit pas (%s)" % chemin)
                continue
            presents = {u["Login"] for u in temoins.articles(base, "Utilisateur")}
            manquants = [l for l in connus if l not in presents]
            if manquants:
                self.etape.echec("une base entière servie ne tient pas %s, dont le pair avait eu la création"
                                 % ", ".join(manquants[:5]))
        self.etape.voir("%d des bases servies relues : chacune se lit et tient les créations annoncées avant elle"
                        % len(lues))
        self.arreter_programme()
        self.pair.fermer()
        self.pair = None
        self.verifier_base(LIGNES_SERVIES)

    def etape_annonces(self):
        """A data server that only listens counts the user-change orders sent while the window
        imports and a peer creates, renames, changes the password of and deletes users between
        its batches: one per change made, every deletion among them."""
        self.en_marche("annonces")
        ecoute = serveur_donnees.ServeurDeDonnees(self.port_tcp, "SPR", "", poste="poste-ecoute", delai=DELAI_PAIRS)
        recus = {"utilisateurs": 0, "suppressions": 0, "profils": 0}
        fin = threading.Event()

        def ecouter():
            while not fin.is_set():
                trame = ecoute.cnx.attendre(serveur_donnees.client.CM_ENVOYER_ORDRE_RESEAU, 0.5)
                if isinstance(trame, str):
                    if trame == "FERME":
                        return
                    continue
                donnees = trame[4]
                classe = serveur_donnees.client.lire_chaine_utf16(donnees[7:265], 128)
                ordre = donnees[277:]
                if classe == ORDRE_UTILISATEUR:
                    recus["utilisateurs"] += 1
                    # A deletion ends with its kind (2) and the Ident: no record follows.
                    if len(ordre) >= 8 and struct.unpack_from("<i", ordre, len(ordre) - 8)[0] == 2:
                        recus["suppressions"] += 1
                elif classe == ORDRE_PROFIL_SERVEUR:
                    recus["profils"] += 1

        fil = threading.Thread(target=ecouter, daemon=True)
        fil.start()
        lignes, self.lignes = self.lignes, LIGNES_ANNONCES
        try:
            self.importer("ELA")
        finally:
            self.lignes = lignes
        attente = self.e.attendre_fenetre(lambda t: t == "Contrôleur ORBALIS", 20, "fenêtre d'attente de l'import")
        self.connecter_pair()
        self.pair.delai = DELAI_PAIRS
        changements = suppressions = 0
        try:
            for i in range(1, 6):
                if not self.creer_par_pair("PAIRA%02d" % i):
                    raise EchecEtape("création de PAIRA%02d refusée au pair" % i)
                changements += 1
            for i in range(1, 6):
                numero = self.numeros_crees["PAIRA%02d" % i]
                self.pair.appeler(SERVICE_UTILISATEUR, "ModifierNom", ["c:%d" % numero, serveur_donnees._texte("Renomme%02d" % i)])
                porteur = fichier_utilisateurs.porteur("mdp%02d" % i, TAILLE_MOT_DE_PASSE)
                self.pair.appeler(SERVICE_UTILISATEUR, "ModifierMotDePasse", ["c:%d" % numero, "x:" + porteur.hex()])
                changements += 2
                if i <= 2:
                    self.pair.appeler(SERVICE_UTILISATEUR, "Supprimer", ["c:%d" % numero])
                    self.crees_par_pair.remove("PAIRA%02d" % i)
                    changements += 1
                    suppressions += 1
        except (serveur_donnees.ErreurPair, OSError) as e:
            raise EchecEtape("appel du pair refusé pendant l'import : %s" % e)
        self.e.attendre_disparition(attente.ident, 600, "fin de l'import")
        self.lire_boite(["%d utilisateurs ont été ajoutés" % LIGNES_ANNONCES], 60)
        # Announcements leave in order: a planning made last is announced after every change above.
        self.pair.creer_planning("Fin des annonces", 4712)
        try:
            attendre(lambda: recus["profils"] > 0 or not fil.is_alive(), 120, 0.1, "annonce du planning fait en dernier")
        except ErreurX as e:
            self.etape.echec(str(e))
        fin.set()
        fil.join(10)
        ecoute.fermer()
        attendus = LIGNES_ANNONCES + changements
        self.etape.voir("ordres de changement d'utilisateur reçus : %d dont %d suppressions ; changements faits : "
                        "%d lignes importées et %d par le pair, dont %d suppressions"
                        % (recus["utilisateurs"], recus["suppressions"], LIGNES_ANNONCES, changements, suppressions))
        if recus["utilisateurs"] != attendus:
            self.etape.echec("%d ordres de changement d'utilisateur reçus pour %d changements"
                             % (recus["utilisateurs"], attendus))
        if recus["suppressions"] != suppressions:
            self.etape.echec("%d suppressions annoncées sur %d" % (recus["suppressions"], suppressions))
        self.arreter_programme()
        self.pair.fermer()
        self.pair = None
        self.prefixe = "ELA"
        self.verifier_base(LIGNES_ANNONCES)

    def etape_pair_et_arret_brutal(self):
        for tour, (prefixe, reponses) in enumerate((("ELV", 1), ("ELW", 4)), 1):
            if tour > 1:
                self.redemarrer("tour-%d" % tour, self.avis_attendu)
            else:
                self.en_marche("tour-1")
            self.importer(prefixe)
            self.connecter_pair()
            reponse = 0
            for i in range(1, 40):
                if self.creer_par_pair("PAIR%d%02d" % (tour, i)):
                    reponse += 1
                if reponse == reponses:
                    # At once: the peer was told, nothing more may be needed for it to last.
                    os.kill(self.processus.pid, signal.SIGKILL)
                    break
            else:
                raise EchecEtape("le pair n'a obtenu aucune création pendant l'import")
            self.processus.wait(30)
            self.arreter_programme()
            self.etape.voir("tour %d : processus tué juste après la réponse n° %d au pair" % (tour, reponses))
            self.pair.fermer()
            self.pair = None
            n = self.verifier_base()
            # What the next start must say.
            self.avis_attendu = [COUPE]
            self.lignes_coupees = n
        # The last cut import is said at the next start.
        texte = self.redemarrer("apres-arret-brutal", self.avis_attendu)
        self.capturer("apres-arret-brutal")
        coupes = self.evenements(COUPE)
        if len(coupes) != 2:
            self.etape.echec("%d événements « %s » au journal au lieu de 2" % (len(coupes), COUPE))
        for e in coupes:
            self.etape.voir("journal : %s" % e[3])
        if coupes:
            dernier = coupes[-1][3]
            m = re.search(r"(\d+) lignes? importées?, jusqu'à « Ligne (\d+) »", dernier)
            if not m:
                self.etape.echec("l'événement ne dit pas les lignes gardées : %s" % dernier)
            else:
                gardees, ligne = int(m.group(1)), int(m.group(2))
                if ligne != gardees + 1:
                    self.etape.echec("%d lignes gardées, jusqu'à la ligne %d du fichier (en-tête compris)" % (gardees, ligne))
                permis = {gardees}
                m2 = re.search(r"le lot suivant, jusqu'à « Ligne (\d+) » \((\d+) lignes", dernier)
                if m2:
                    permis.add(int(m2.group(2)))
                if self.lignes_coupees not in permis:
                    self.etape.echec("la base tenait %d lignes %s, le journal dit %s"
                                     % (self.lignes_coupees, self.prefixe, sorted(permis)))
            if "elw.csv" not in dernier:
                self.etape.echec("l'événement ne nomme pas le fichier importé : %s" % dernier)
        if texte is not None and not temoins.contient(texte, "importée"):
            self.etape.echec("la boîte du démarrage ne dit pas les lignes importées")
        debuts = self.evenements("Import d'utilisateurs commencé")
        if len(debuts) < 2:
            self.etape.echec("%d débuts d'import au journal au lieu de 2" % len(debuts))
        if os.path.exists(self.base + ".import-en-cours"):
            self.etape.echec("le témoin de l'import coupé est resté après le démarrage qui l'a dit")

    def etape_disque_plein(self):
        self.en_marche("disque-plein")
        f = self.importer("ELY")
        # The import's wait window (titled with the program's name alone), which goes before the
        # failure's box comes.
        attente = self.e.attendre_fenetre(lambda t: t == "Contrôleur ORBALIS", 20, "fenêtre d'attente de l'import")
        self.connecter_pair()
        ok = 0
        for i in range(1, 3):
            ok += self.creer_par_pair("PAIRP%02d" % i)
        self.panne("plein")
        refusee = None
        for i in range(3, 40):
            login = "PAIRP%02d" % i
            if not self.creer_par_pair(login):
                refusee = login
                break
        self.etape.voir("%d créations du pair avant le disque plein ; refusée ensuite : %s" % (ok, refusee))
        if refusee is None:
            self.etape.echec("aucune création du pair refusée avec le disque plein")
        # The box comes once the run has ended (its wait window gone) and the journal has it.
        try:
            attendre(lambda: self.evenements(ECHEC), 60, 0.2, "fin de l'import en échec au journal")
        except ErreurX:
            self.capturer("pas-d-echec")
            self.panne("")
            raise EchecEtape("l'import ne s'arrête pas sur le disque plein")
        self.e.attendre_disparition(attente.ident, 60, "fenêtre d'attente de l'import")
        boite = self.boite(60)
        self.capturer("boite-disque-plein")
        texte = self.texte_fenetre(boite)
        self.etape.voir("boîte « %s » : %s" % (boite.titre, " ".join(texte.split())))
        if not temoins.contient(texte, "Disque plein"):
            self.etape.echec("la boîte ne dit pas « Disque plein »")
        self.panne("")
        for attendu in ("importée", "rien n'a été gardé après"):
            if not temoins.contient(texte, attendu):
                self.etape.echec("la boîte ne dit pas « %s »" % attendu)
        self.fermer_boite(boite)
        echecs = self.evenements(ECHEC)
        gardees = None
        if len(echecs) != 1:
            self.etape.echec("%d événements « %s » au journal au lieu d'un" % (len(echecs), ECHEC))
        else:
            self.etape.voir("journal : %s — %s" % (echecs[0][3], echecs[0][4]))
            m = re.search(r"(\d+) lignes? importées? sur (\d+) lues? ; rien n'a été gardé après « Ligne (\d+) »", echecs[0][3])
            if not m:
                self.etape.echec("l'événement ne dit pas les lignes gardées : %s" % echecs[0][3])
            else:
                gardees, lues, ligne = (int(g) for g in m.groups())
                if ligne != gardees + 1 or lues < gardees:
                    self.etape.echec("%d lignes importées sur %d lues, rien après la ligne %d" % (gardees, lues, ligne))
            if "Disque plein" not in echecs[0][4]:
                self.etape.echec("l'événement ne dit pas la cause : %s" % echecs[0][4])
        if refusee in self.crees_par_pair:
            self.etape.echec("la création refusée au pair est comptée créée")
        self.arreter_programme()
        self.pair.fermer()
        self.pair = None
        base = temoins.lire_base(self.base)
        if refusee and base and temoins.utilisateur(base, refusee):
            self.etape.echec("%s, refusé au pair, est dans la base" % refusee)
        self.verifier_base(gardees)
        del f

    def etape_syncs_en_panne(self):
        self.en_marche("syncs")
        # The cut imports said before this step (those of the brutal stops, when that step ran whole).
        coupes_avant = len(self.evenements(COUPE))
        self.importer("ELZ")
        self.connecter_pair()
        self.creer_par_pair("PAIRS01")
        self.panne("sync")
        self.attendre_arret_stockage("arrêt du programme après les syncs en panne", "l'échec des syncs de sa base")
        if not self.evenements(ARRET_STOCKAGE):
            self.etape.echec("« %s » absent du journal" % ARRET_STOCKAGE)
        with open(os.path.join(self.sortie, "sortie-syncs.txt"), encoding="utf-8", errors="replace") as s:
            if ARRET_STOCKAGE not in s.read():
                self.etape.echec("la sortie d'erreur ne dit pas « %s »" % ARRET_STOCKAGE)
        gardees = None
        echecs = [e for e in self.evenements(ECHEC) if "elz.csv" in e[3]]
        if len(echecs) != 1:
            self.etape.echec("%d événements « %s » pour elz.csv au lieu d'un" % (len(echecs), ECHEC))
        else:
            self.etape.voir("journal : %s — %s" % (echecs[0][3], echecs[0][4]))
            m = re.search(r"(\d+) lignes? importées? sur", echecs[0][3])
            gardees = int(m.group(1)) if m else None
        self.verifier_base(gardees)
        # The next start opens the base, with nothing to say of the import.
        self.redemarrer("apres-syncs")
        if len(self.evenements(COUPE)) != coupes_avant:
            self.etape.echec("un import arrêté par la panne est dit coupé au démarrage suivant")
        self.arreter_programme()

    def temoin_sans_compte(self):
        """Whether the import's witness says it no longer counts (a flag of its header)."""
        try:
            with open(self.base + ".import-en-cours", "rb") as f:
                entete = f.read(13)
        except OSError:
            return False
        return len(entete) == 13 and entete[:8] == b"ORBIMPRT" and entete[12] == 1

    def etape_temoin_en_panne(self):
        self.en_marche("temoin")
        self.importer("ELT")
        self.panne("sync-temoin")
        try:
            attendre(self.temoin_sans_compte, 90, 0.1, "témoin de l'import réécrit sans compte")
        except ErreurX:
            self.panne("")
            raise EchecEtape("le témoin ne dit pas qu'il ne compte plus après l'échec de sa synchronisation")
        self.panne("")
        # A batch committed after the failure.
        taille = os.path.getsize(self.base)
        try:
            attendre(lambda: os.path.getsize(self.base) > taille, 60, 0.1, "un lot écrit après l'échec")
        except ErreurX:
            raise EchecEtape("aucun lot écrit après l'échec de la synchronisation du témoin")
        os.kill(self.processus.pid, signal.SIGKILL)
        self.processus.wait(30)
        self.arreter_programme()
        n = self.verifier_base()
        base = temoins.lire_base(self.base)
        total = len(temoins.articles(base, "Utilisateur"))
        self.etape.voir("processus tué : %d lignes ELT dans la base, %d utilisateurs en tout" % (n, total))
        texte = self.redemarrer("apres-temoin", [COUPE])
        coupes = [e for e in self.evenements(COUPE) if "elt.csv" in e[3]]
        if len(coupes) != 1:
            self.etape.echec("%d événements « %s » pour elt.csv au lieu d'un" % (len(coupes), COUPE))
            return
        dit = coupes[0][3]
        self.etape.voir("journal : %s" % dit)
        if COMPTE_INCONNU not in dit:
            self.etape.echec("le démarrage ne dit pas que le nombre de lignes importées n'est pas connu")
        m = re.search(r"la base \S+ compte (\d+) utilisateurs?", dit)
        if not m or int(m.group(1)) != total:
            self.etape.echec("le démarrage ne donne pas le nombre d'utilisateurs de la base (%d)" % total)
        if not re.search(r"la copie gardée avant l'import, \S+\.avant-import\.bak, en compte \d+", dit):
            self.etape.echec("le démarrage ne donne pas le compte de la copie d'avant l'import")
        m = re.search(r"(\d+) lignes? importées?", dit)
        if m and int(m.group(1)) < n:
            self.etape.echec("le démarrage dit %s lignes importées, la base en tient %d" % (m.group(1), n))
        if texte is not None and not temoins.contient(texte, "pas connu"):
            self.etape.echec("la boîte du démarrage ne dit pas que le compte n'est pas connu")
        self.arreter_programme()

    def etape_supprimee_pendant_import(self):
        self.en_marche("supprimee-import")
        self.importer("ELU")
        self.connecter_pair()
        self.creer_par_pair("PAIRU01")
        os.remove(self.base)
        try:
            attendre(lambda: os.path.exists(self.base), 30, 0.05, "base réécrite à sa place pendant l'import")
        except ErreurX:
            raise EchecEtape("la base supprimée pendant l'import n'est pas réécrite")
        # The import goes on into the new file, and so does the peer.
        taille = os.path.getsize(self.base)
        try:
            attendre(lambda: os.path.getsize(self.base) > taille, 60, 0.1, "un lot de l'import après la réécriture")
        except ErreurX:
            raise EchecEtape("l'import ne continue pas après la réécriture de la base")
        if not self.creer_par_pair("PAIRU02"):
            self.etape.echec("la création du pair est refusée après la réécriture")
        os.kill(self.processus.pid, signal.SIGKILL)
        self.processus.wait(30)
        self.arreter_programme()
        self.pair.fermer()
        self.pair = None
        n = self.verifier_base()
        if n == 0:
            self.etape.echec("aucune ligne de l'import dans la base réécrite")
        if not self.evenements("a été supprimé ou déplacé pendant le fonctionnement"):
            self.etape.echec("le journal ne dit pas que la base a été réécrite à sa place")
        self.avis_attendu = [COUPE]
        self.redemarrer("apres-supprimee-import", self.avis_attendu)
        self.arreter_programme()

    def etape_base_supprimee_disque_plein(self):
        self.en_marche("supprimee-plein")
        self.connecter_pair()
        if not self.creer_par_pair("PAIRD01"):
            raise EchecEtape("le pair n'obtient pas sa création avant la suppression")
        self.panne("dossier-plein")
        os.remove(self.base)
        # Asked at once, before the program finds its file gone: only a committed base, or nothing.
        # A refusal is an answer; a file that the independent reader cannot read as a base is not.
        try:
            nom, octets = self.pair.fichier()
        except (serveur_donnees.ErreurPair, OSError) as e:
            self.etape.voir("fichier refusé au pair : %s" % e)
        else:
            try:
                lu = fichier_utilisateurs.lire_fichier_courant(octets)
                logins = {u["Login"] for u in lu["tables"]["Utilisateur"]["articles"]}
            except (ValueError, KeyError) as e:
                self.etape.echec("le pair a reçu un fichier « %s » de %d octets qui n'est pas une base validée : %s"
                                 % (nom, len(octets), e))
            else:
                if not nom or "PAIRD01" not in logins:
                    self.etape.echec("le pair a reçu un fichier « %s » de %d octets sans ce qui lui a été confirmé"
                                     % (nom, len(octets)))
                else:
                    self.etape.voir("fichier envoyé au pair avant que la disparition soit vue : %s, la base validée" % nom)
        self.attendre_arret_stockage("arrêt du programme", "la suppression de sa base sur un disque plein")
        if not any(NON_REECRITE in e[3] for e in self.evenements(ARRET_STOCKAGE)):
            self.etape.echec("le journal ne dit pas « %s » avec la raison" % ARRET_STOCKAGE)
        with open(os.path.join(self.sortie, "sortie-supprimee-plein.txt"), encoding="utf-8", errors="replace") as s:
            if NON_REECRITE not in s.read():
                self.etape.echec("la sortie d'erreur ne dit pas que la base n'a pas pu être réécrite")
        if os.path.exists(self.base):
            self.etape.echec("un fichier est à la place de la base après l'arrêt")
        # The newest kept copy comes back, said at the start.
        self.crees_par_pair.remove("PAIRD01")
        self.redemarrer("apres-supprimee-plein", ["absente à l'ouverture"])
        self.verifier_base()
        self.arreter_programme()

    def executer(self):
        if not shutil.which("cc"):
            print("IGNORÉ : pas de compilateur C pour la bibliothèque de pannes")
            return 77
        code = self.mettre_en_place()
        if code is not None:
            return code
        etapes = [("premier-demarrage", "Premier démarrage, fenêtre déverrouillée", self.etape_premier_demarrage),
                  ("pairs-servis", "Un pair et un serveur de données servis pendant l'import de %d lignes"
                   % LIGNES_SERVIES, self.etape_pairs_servis),
                  ("annonces", "Un serveur de données à l'écoute compte les changements annoncés pendant l'import de "
                   "%d lignes" % LIGNES_ANNONCES, self.etape_annonces),
                  ("pair-et-arret-brutal", "Le pair crée pendant l'import, SIGKILL après sa réponse (deux fois)",
                   self.etape_pair_et_arret_brutal),
                  ("disque-plein", "Le disque se remplit pendant l'import et le travail du pair", self.etape_disque_plein),
                  ("syncs-en-panne", "Les syncs de la base échouent pendant l'import", self.etape_syncs_en_panne),
                  ("temoin-en-panne", "Les syncs du témoin de l'import échouent : il ne compte plus et le dit",
                   self.etape_temoin_en_panne),
                  ("supprimee-pendant-import", "La base supprimée pendant l'import : le lot qui la trouve partie "
                   "la réécrit, l'import continue", self.etape_supprimee_pendant_import),
                  ("supprimee-disque-plein", "La base supprimée pendant le fonctionnement, le disque plein : "
                   "arrêt sur panne de stockage", self.etape_base_supprimee_disque_plein)]
        for numero, (nom, titre, methode) in enumerate(etapes, 1):
            refus = "non jouée : le premier démarrage a échoué" if numero > 1 and self.etapes[0].echecs else None
            self.jouer_etape(numero, nom, titre, methode, refus, apres=self.arreter_programme if numero > 1 else None)
        self.nettoyer()
        return self.rapport("rapport-import-pairs.txt")


def main():
    options = journee.lire_options(__doc__, lambda a: a.add_argument(
        "--lignes", type=int, default=NOMBRE_LIGNES, help="the lines of each file imported"))
    sys.exit(ImportPairsEtPannes(options).executer())


if __name__ == "__main__":
    main()
