#!/usr/bin/env python3
"""Starts the built controller in a temporary data folder, checks that it answers a presence
request over UDP and a whole login over TCP (the super user of a new base, empty password), finds
the user service through the published-base service and the proxies of the user base, then stops
it with SIGTERM and checks that it ends cleanly.

With --planning, a data server's day follows the login, as an independent data server lives it:
the super user, as a data server, creates a planning and a user who administers it (the user
service, then an assignment to the administration group on that planning); that user logs in as
a data server, fetches the user-base file and finds himself and his assignment in it, reports the
planning loaded naming its own connection and its host's name, fetches the whole base and the file
again and reads the planning back (loaded, on its host, with a non-zero address); a workstation
is refused the planning; a second data server of the same machine is refused the loaded planning
while the first answers what the controller asks it, and so is a program of that machine that
comes from another loopback address with the first one's port (nor may it unload the planning or
put it in service); the first unloads it (loaded no more, its
host kept) and loads it again; then its machine loses its link (it says nothing any more) and it
comes back on a new connection: its load is answered done within seconds, and the former
connection is cut; after the stop the base file keeps the host. Every base and file a peer
receives is read by lecteur_base_format.py, a reader of the base-file format taken to the letter.
The run has the transports' developer trace "DebugME" on: after the stop, every base and file sent
is in the journal as security information (no anomaly), and the trace wrote each connection's
end around the removal of its record.

  essai_programme_controleur.py PROGRAMME [--port-tcp N] [--port-udp N] [--delai S] [--boucles N]
                                          [--planning]

--boucles gives the server's connection loops ("Fils reseau" in the machine settings: 0, the main
thread alone); without it the program takes its own default.

PROGRAMME is the controller itself or scripts/demarrer.sh (which then builds and starts it; give
it the build folder through ORB_BUILD). The ports go to the program through the machine settings
of its temporary folder ("Port TCP Serveur", "Port UDP Serveur"); by default both are 0, the
system chooses them, and the script reads the ports the program's processes really listen on
from /proc: copies run side by side (or a controller already on the machine) never meet. Exit
status 0 when every check passed; the program's output is printed when one failed.
"""

import argparse
import os
import re
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import client_controleur as client  # noqa: E402

RACINE_SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# The data server of the acceptance suite, and the independent reader of user-base files.
sys.path.insert(0, os.path.join(RACINE_SOURCES, "recette"))
sys.path.insert(0, os.path.join(RACINE_SOURCES, "userbase", "tests"))
import lecteur_base_format  # noqa: E402
import serveur_donnees  # noqa: E402
import vecteurs_fichier_utilisateurs as fichier_utilisateurs  # noqa: E402


# The user service, which a peer looks for among the proxies of the user base.
SERVICE_UTILISATEUR = "{962FC43B-DBEB-4C81-901F-C9CC16B65FCD}"

# Where the program reads its connection settings in the machine root of its settings.
CLE_CONNEXION = "Software\\Velmora\\Orbalis\\Controleur\\Connexion"
# Where it reads the levels of its developer traces.
CLE_TRACES = "Software\\Velmora\\Traces"


def niveau_ini(nom):
    """A key level as the settings files write it: letters, digits and _-. kept, the rest %XX."""
    return "".join(c if c.isascii() and (c.isalnum() or c in "_-.") else "%%%02X" % ord(c) for c in nom)


def ecrire_ports(dossier_machine, port_tcp, port_udp, boucles=None, traces=False):
    """The machine settings file of the temporary folder, naming the ports (string values) and,
    when given, the server's connection loops (a number); with traces, the transports' developer
    trace "DebugME" at its first level."""
    niveaux = CLE_CONNEXION.split("\\")
    prefixe = "\\".join(niveau_ini(n) for n in niveaux[1:])
    lignes = ["[%s]" % niveau_ini(niveaux[0])]
    for nom, port in (("Port TCP Serveur", port_tcp), ("Port UDP Serveur", port_udp)):
        lignes.append("%s\\%s=sz:%d" % (prefixe, niveau_ini(nom), port))
    if boucles is not None:
        lignes.append("%s\\%s=dword:%08x" % (prefixe, niveau_ini("Fils reseau"), boucles))
    if traces:
        lignes.append("%s\\%s=dword:00000001" % ("\\".join(niveau_ini(n) for n in CLE_TRACES.split("\\")[1:]),
                                                   niveau_ini("DebugME")))
    chemin = os.path.join(dossier_machine, "HKEY_LOCAL_MACHINE.ini")
    descripteur = os.open(chemin, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(descripteur, "w", encoding="utf-8") as f:
        f.write("\n".join(lignes) + "\n")


def environnement(racine, port_tcp, port_udp, boucles=None, traces=False):
    env = dict(os.environ)
    programme = os.path.join(racine, "programme")
    for d in ("appdata", "temp", "config", "runtime", "verrous", "communes"):
        os.makedirs(os.path.join(programme, d), exist_ok=True)
    ecrire_ports(os.path.join(programme, "config"), port_tcp, port_udp, boucles, traces)
    env.update({
        "ORB_DOSSIER_DONNEES": racine,
        "ORB_DOSSIER_VERROUS": os.path.join(programme, "verrous"),
        "APPDATA": os.path.join(programme, "appdata"),
        "TEMP": os.path.join(programme, "temp"),
        "XDG_CONFIG_HOME": os.path.join(programme, "config"),
        "XDG_RUNTIME_DIR": os.path.join(programme, "runtime"),
        "ORB_REGISTRE_UTILISATEUR": os.path.join(programme, "config"),
        "ORB_REGISTRE_MACHINE": os.path.join(programme, "config"),
        "HOME": programme,
        # The machine's data folder (as root, the settings kept per version go there): this run's own.
        "ORB_DONNEES_COMMUNES": os.path.join(programme, "communes"),
        "QT_QPA_PLATFORM": "offscreen",
    })
    for v in ("NOTIFY_SOCKET", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(v, None)
    return env


class Sortie:
    """Collects the program's output in the background."""

    def __init__(self, flux):
        self.texte = b""
        self.verrou = threading.Lock()
        self.fil = threading.Thread(target=self.lire, args=(flux,), daemon=True)
        self.fil.start()

    def lire(self, flux):
        for ligne in iter(flux.readline, b""):
            with self.verrou:
                self.texte += ligne

    def contient(self, motif):
        with self.verrou:
            return motif in self.texte


def arreter_sur_sigterm(processus, sortie, echecs):
    """Stops the program as a service manager does: SIGTERM, then SIGKILL to its group after 30 s.
    A program that had stopped by itself, or stops with a code other than 0, is a failure; its
    output is read to the end."""
    if processus.poll() is None:
        os.kill(processus.pid, signal.SIGTERM)
        try:
            code = processus.wait(timeout=30)
            if code != 0:
                echecs.append("arrêt sur SIGTERM avec le code %d" % code)
        except subprocess.TimeoutExpired:
            echecs.append("le programme ne s'arrête pas sur SIGTERM")
            os.killpg(processus.pid, signal.SIGKILL)
            processus.wait()
    else:
        echecs.append("le programme s'est arrêté seul (code %d)" % processus.returncode)
    sortie.fil.join(timeout=5)


def processus_de_session(session):
    """The processes of a session (the program, or the script that starts it and its children)."""
    pids = []
    for nom in os.listdir("/proc"):
        if not nom.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % nom, "rb") as f:
                champs = f.read().rsplit(b")", 1)[1].split()
        except OSError:
            continue
        if int(champs[3]) == session:
            pids.append(int(nom))
    return pids


def inodes_sockets(pids):
    inodes = set()
    for pid in pids:
        dossier = "/proc/%d/fd" % pid
        try:
            descripteurs = os.listdir(dossier)
        except OSError:
            continue
        for d in descripteurs:
            try:
                cible = os.readlink(os.path.join(dossier, d))
            except OSError:
                continue
            if cible.startswith("socket:["):
                inodes.add(cible[8:-1])
    return inodes


def ports_locaux(table, inodes, etat):
    """The local ports of the sockets of a /proc/net table held by the given inodes, in that
    state (0A: listening TCP; 07: unconnected UDP)."""
    ports = set()
    try:
        with open(table) as f:
            next(f)
            for ligne in f:
                champs = ligne.split()
                if len(champs) > 9 and champs[3] == etat and champs[9] in inodes:
                    ports.add(int(champs[1].rsplit(":", 1)[1], 16))
    except OSError:
        pass
    return ports


def ports_du_programme(session):
    """(TCP port listened on, UDP port bound) by the program's processes; None while either is
    not there yet or is not alone."""
    inodes = inodes_sockets(processus_de_session(session))
    tcp = ports_locaux("/proc/net/tcp", inodes, "0A") | ports_locaux("/proc/net/tcp6", inodes, "0A")
    udp = ports_locaux("/proc/net/udp", inodes, "07") | ports_locaux("/proc/net/udp6", inodes, "07")
    if len(tcp) != 1 or len(udp) != 1:
        return None
    return tcp.pop(), udp.pop()


def port_ouvert(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


# The services a data server calls besides the server profiles', and the user it creates.
SERVICE_AFFECTATION = "{C6BA8A4C-97B3-4F82-9057-4BC9C5B9449B}"
GENRE_UTILISATEUR_STANDARD = 4
LOGIN_ADMINISTRATEUR_PLANNING = "ADMPLANNING"
MOT_DE_PASSE_ADMINISTRATEUR_PLANNING = "Pl4nning!"
TAILLE_LOGIN, TAILLE_MOT_DE_PASSE = 68, 28
NOM_BASE = "ZevUdaOb2012.profils"
TEXTE_CHARGEMENT_AUTRE_POSTE = "Impossible de charger ce planning depuis ce poste !"


def articles(image, table):
    """The articles of a table in a base a peer received, as a reader of the format reads them; the
    whole image must be read (nothing after the point where such a reader stops)."""
    base = lecteur_base_format.lire(image)
    if base["fin_lecture"] != base["taille"]:
        raise ValueError("lecture arrêtée à l'octet %d sur %d" % (base["fin_lecture"], base["taille"]))
    return base["tables"][table]["articles"]


def est_administrateur_planning(u):
    return u["Nom"] == "Planning" and u["Prenom"] == "Admin"


def planning_de(base, ident):
    """(the profile's article, loaded, in service) in a fetched base; None when it is not there."""
    image, etats = base
    for p in articles(image, "ProfilServeur"):
        if p["Ident"] == ident:
            return p, etats.get(ident, (False, False))[0], etats.get(ident, (False, False))[1]
    return None


def administrateur_de_planning(spr, nom_planning, port_planning):
    """The super user, as a data server, creates a planning and a user who administers it; the
    planning's identifier."""
    planning = spr.creer_planning(nom_planning, port_planning)
    login = fichier_utilisateurs.porteur(LOGIN_ADMINISTRATEUR_PLANNING, TAILLE_LOGIN)
    resultat = spr.appeler(SERVICE_UTILISATEUR, "Creer",
                           [serveur_donnees._texte("M."), serveur_donnees._texte("Planning"),
                            serveur_donnees._texte("Admin"), "x:" + login.hex(),
                            "x:%02x" % GENRE_UTILISATEUR_STANDARD])
    utilisateur = struct.unpack_from("<I", resultat, 0)[0]
    mot_de_passe = fichier_utilisateurs.porteur(MOT_DE_PASSE_ADMINISTRATEUR_PLANNING, TAILLE_MOT_DE_PASSE)
    spr.appeler(SERVICE_UTILISATEUR, "ModifierMotDePasse", ["c:%d" % utilisateur, "x:" + mot_de_passe.hex()])
    spr.appeler(SERVICE_UTILISATEUR, "ModifierAdminPotentiel", ["c:%d" % utilisateur, "x:01"])
    groupes = [g for g in articles(spr.base()[0], "GroupeUtilisateurs") if g["Nom"] == "Administration"]
    if not groupes:
        raise serveur_donnees.ErreurPair("groupe Administration absent de la base")
    spr.appeler(SERVICE_AFFECTATION, "Creer", ["c:%d" % planning, "c:%d" % utilisateur, "c:%d" % groupes[0]["Ident"]])
    return planning


def journee_serveur_donnees(port_tcp, delai):
    """The data server's day up to its last load (see the module's text); the failures, and the
    planning's identifier and host name to look for in the file after the stop."""
    echecs = []
    spr = serveur_donnees.ServeurDeDonnees(port_tcp, "SPR", "", poste="poste-administration", delai=delai)
    autre = None
    try:
        planning = administrateur_de_planning(spr, "Planning essai", 4711)
        if not any(est_administrateur_planning(u) for u in articles(spr.base()[0], "Utilisateur")):
            echecs.append("l'utilisateur créé par le service des utilisateurs n'est pas dans la base")
        serveur = serveur_donnees.ServeurDeDonnees(port_tcp, LOGIN_ADMINISTRATEUR_PLANNING,
                                                   MOT_DE_PASSE_ADMINISTRATEUR_PLANNING, poste="poste-planning-essai",
                                                   delai=delai)
    except (serveur_donnees.ErreurPair, OSError, ValueError, struct.error) as e:
        spr.fermer()
        return ["préparation du planning : %s: %s" % (type(e).__name__, e)], None, None
    revenu = poste_de_travail = None
    try:
        # The file as a data server fetches it: the user made after other changes, and his
        # assignment made after him, are there.
        nom, image = serveur.fichier()
        if nom != NOM_BASE:
            echecs.append("nom du fichier reçu : %s" % nom)
        admin = [u for u in articles(image, "Utilisateur") if est_administrateur_planning(u)]
        if not admin or not any(a["IdentUtilisateur"] == admin[0]["Ident"] and a["IdentProfilServeur"] == planning
                                for a in articles(image, "AffectationUtilisateur")):
            echecs.append("l'utilisateur et son affectation manquent au fichier reçu")
        lu = planning_de(serveur.base(), planning)
        if lu is None or lu[1] or lu[0]["PosteHote"]:
            echecs.append("planning avant chargement : %s" % (lu,))
        serveur.charger(planning)
        lu = planning_de(serveur.base(), planning)
        if lu is None or not lu[1] or lu[0]["PosteHote"] != serveur.poste or lu[0]["AdresseHote"] == "0.0.0.0":
            echecs.append("planning chargé relu : %s" % (lu,))
        hote = [p for p in articles(serveur.fichier()[1], "ProfilServeur") if p["Ident"] == planning]
        if not hote or hote[0]["PosteHote"] != serveur.poste:
            echecs.append("planning chargé dans le fichier reçu : %s" % hote)
        # A workstation never becomes a planning's host.
        poste_de_travail = client.connecter(port_tcp, delai)
        for attendu, reponse in client.login_complet(poste_de_travail, "SPR", "", delai):
            if not client.conforme(reponse, attendu):
                echecs.append("poste de travail : attendu %s, reçu %s" % (attendu, reponse))
        resultat = client.appeler_service(poste_de_travail, serveur.liste, serveur_donnees.SERVICE_PROFIL_SERVEUR,
                                          serveur.methodes["ModifierPlanningCharge"],
                                          client.parametres_appel(["c:%d" % planning, "c:%d" % poste_de_travail.ident,
                                                                   "x:01", serveur_donnees._texte("poste")]), delai)
        if not isinstance(resultat, str) or TEXTE_CHARGEMENT_AUTRE_POSTE not in resultat:
            echecs.append("chargement par un poste de travail : %s" % (resultat,))
        # Another data server of the same machine, on its own connection, is not the host of the
        # loaded planning while the first answers what the controller asks it: its load is
        # refused, never answered done.
        autre = serveur_donnees.ServeurDeDonnees(port_tcp, "SPR", "", poste="poste-intrus", delai=delai)
        arreter = serveur.veiller()
        try:
            autre.charger(planning)
            echecs.append("un second serveur de données a chargé le planning déjà chargé sans refus")
        except serveur_donnees.ErreurPair as e:
            if TEXTE_CHARGEMENT_AUTRE_POSTE not in str(e):
                echecs.append("refus du second chargement : %s" % e)
        finally:
            arreter()
        # A program of that machine that reaches the controller from another of its addresses
        # (another loopback address) with the first one's port is not its host either: its load is
        # refused while the first answers, and it may neither put the planning in service nor
        # unload it.
        jumeau = serveur_donnees.ServeurDeDonnees(port_tcp, "SPR", "", poste="poste-jumeau", delai=delai,
                                                  source=("127.0.0.2", serveur.cnx.sock.getsockname()[1]))
        arreter = serveur.veiller()
        try:
            for methode, parametres in (("ModifierPlanningCharge", ["x:01", serveur_donnees._texte("poste-jumeau")]),
                                        ("ModifierPlanningEnService", ["x:01"]),
                                        ("ModifierPlanningCharge", ["x:00", serveur_donnees._texte("poste-jumeau")])):
                try:
                    jumeau.appeler(serveur_donnees.SERVICE_PROFIL_SERVEUR, methode,
                                   ["c:%d" % planning, "c:%d" % jumeau.cnx.ident] + parametres)
                    echecs.append("%s %s fait pour un programme de la machine à une autre adresse" % (methode, parametres[0]))
                except serveur_donnees.ErreurPair as e:
                    if "depuis ce poste" not in str(e):
                        echecs.append("refus de %s au jumeau : %s" % (methode, e))
        finally:
            arreter()
            jumeau.fermer()
        lu = planning_de(serveur.base(), planning)
        if lu is None or not lu[1] or lu[0]["PosteHote"] != serveur.poste:
            echecs.append("planning après le refus : %s" % (lu,))
        serveur.decharger()
        lu = planning_de(serveur.base(), planning)
        if lu is None or lu[1] or lu[0]["PosteHote"] != serveur.poste:
            echecs.append("planning déchargé relu : %s" % (lu,))
        serveur.charger(planning)
        # Its machine loses its link: the connection says nothing any more, the controller still
        # holds it. The data server comes back on a new connection and loads its planning again:
        # done within seconds, and the former connection is cut.
        debut = time.monotonic()
        revenu = serveur_donnees.ServeurDeDonnees(port_tcp, LOGIN_ADMINISTRATEUR_PLANNING,
                                                  MOT_DE_PASSE_ADMINISTRATEUR_PLANNING, poste=serveur.poste,
                                                  delai=delai)
        revenu.charger(planning)
        if time.monotonic() - debut > 12:
            echecs.append("le serveur revenu a attendu %.1f s son planning" % (time.monotonic() - debut))
        if serveur.cnx.attendre_fermeture(delai) != "FERME":
            echecs.append("l'ancienne connexion du serveur revenu n'a pas été coupée")
        lu = planning_de(revenu.base(), planning)
        if lu is None or not lu[1] or lu[0]["PosteHote"] != serveur.poste:
            echecs.append("planning repris par le serveur revenu : %s" % (lu,))
    except (serveur_donnees.ErreurPair, OSError, ValueError, struct.error, KeyError) as e:
        echecs.append("serveur de données : %s: %s" % (type(e).__name__, e))
    finally:
        for pair in (spr, serveur, autre, revenu):
            if pair:
                pair.fermer()
        if poste_de_travail:
            poste_de_travail.sock.close()
    return echecs, planning, serveur.poste


# One event of the program's HTML journal: its fields between the quotes of its script line.
EVENEMENT_JOURNAL = re.compile(r'<SCRIPT>AjouterEvenement \(((?:"(?:[^"\\]|\\.)*"(?:, )?)+)\);</SCRIPT>')
CHAMP_JOURNAL = re.compile(r'"((?:[^"\\]|\\.)*)"')


def journal_et_traces(racine):
    """After a data server's day: every base and file sent to it is recorded in the journal as
    security information, never as an anomaly; and the transports' trace wrote each connection's
    end, on the main thread, around the removal of its record. The failures."""
    echecs = []
    envois = []
    for dossier, _, fichiers in os.walk(racine):
        for nom in fichiers:
            # The journal and its backups (an HTML text, whatever their extension).
            if not nom.endswith((".log", ".html")):
                continue
            with open(os.path.join(dossier, nom), encoding="utf-8", errors="replace") as f:
                for evenement in EVENEMENT_JOURNAL.finditer(f.read()):
                    champs = CHAMP_JOURNAL.findall(evenement.group(1))
                    if len(champs) >= 4 and "envoyée à la connexion" in champs[3]:
                        envois.append((champs[1], champs[2], champs[3]))
    if not envois:
        echecs.append("journal : aucun envoi de la base ou du fichier au serveur de données")
    for categorie, priorite, texte in envois:
        if (categorie, priorite) != ("Sécurité", "Informations"):
            echecs.append("journal : « %s » en %s / %s" % (texte, categorie, priorite))
    try:
        with open(os.path.join(racine, "orbalis-controleur.DebugME.traces"), encoding="utf-8") as f:
            lignes = [ligne.split(" : ", 1)[-1].strip() for ligne in f.read().splitlines() if ligne]
    except OSError as e:
        return echecs + ["trace DebugME : %s" % e]
    debut, fin = ("TCommunicationTcpServeur.DeconnexionSocket() --->",
                  "TCommunicationTcpServeur.DeconnexionSocket() <---")
    suppressions = [i for i, ligne in enumerate(lignes) if ligne.startswith("Suppression du client #")]
    if lignes.count(debut) < 3 or lignes.count(debut) != lignes.count(fin):
        echecs.append("trace DebugME : %d débuts et %d fins de déconnexion" % (lignes.count(debut), lignes.count(fin)))
    # Each record removed at a connection's end lies between its disconnect event's lines.
    entourees = 0
    for i in suppressions:
        avant = [j for j in range(i) if lignes[j] in (debut, fin)]
        if avant and lignes[avant[-1]] == debut:
            entourees += 1
    if entourees < 3:
        echecs.append("trace DebugME : %d suppressions entre les lignes de déconnexion" % entourees)
    return echecs


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("programme")
    arguments.add_argument("--port-tcp", type=int, default=0)
    arguments.add_argument("--port-udp", type=int, default=0)
    arguments.add_argument("--delai", type=float, default=60.0)
    arguments.add_argument("--boucles", type=int, default=None)
    arguments.add_argument("--planning", action="store_true")
    options = arguments.parse_args()

    echecs = []
    with tempfile.TemporaryDirectory(prefix="essai-controleur-") as racine:
        planning = poste = None
        processus = subprocess.Popen([options.programme],
                                     env=environnement(racine, options.port_tcp, options.port_udp, options.boucles,
                                                       options.planning),
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        sortie = Sortie(processus.stdout)
        try:
            echeance = time.monotonic() + options.delai
            ports = None
            while True:
                if sortie.contient("Application démarrée".encode()):
                    ports = ports_du_programme(processus.pid)
                    if ports is not None and port_ouvert(ports[0]):
                        break
                if processus.poll() is not None or time.monotonic() > echeance:
                    echecs.append("le programme n'a pas démarré son serveur (ports demandés : TCP %d, UDP %d ; "
                                  "trouvés : %s)" % (options.port_tcp, options.port_udp, ports))
                    break
                time.sleep(0.2)
            if not echecs:
                port_tcp, port_udp = ports
                for demande, trouve, nom in ((options.port_tcp, port_tcp, "TCP"), (options.port_udp, port_udp, "UDP")):
                    if demande and demande != trouve:
                        echecs.append("port %s %d au lieu de %d" % (nom, trouve, demande))
                try:
                    presence = client.demander_presence(port_udp, delai=10.0)
                    if not presence.startswith("PRESENCE"):
                        echecs.append("demande de présence : %s" % presence)
                    cnx = client.connecter(port_tcp, 10.0)
                    with cnx.sock:
                        logue = True
                        for attendu, reponse in client.login_complet(cnx, "SPR", "", 10.0):
                            if not client.conforme(reponse, attendu):
                                echecs.append("attendu %s, reçu %s" % (attendu, reponse))
                                logue = False
                        # The user service, found as a peer finds it: the published-base service
                        # names the user base's list, whose proxies are then fetched.
                        liste = client.base_publiee(cnx, 10.0) if logue else "-"
                        if logue and not liste.startswith("LISTE "):
                            echecs.append("service de la base publiée : %s" % liste)
                        elif logue:
                            proxies = client.recuperer_proxies(cnx, liste[6:], 16, 10.0)
                            if SERVICE_UTILISATEUR + "=" not in proxies:
                                echecs.append("proxies de la base : %s" % proxies)
                    if options.planning and not echecs:
                        echecs_pair, planning, poste = journee_serveur_donnees(port_tcp, 15.0)
                        echecs += echecs_pair
                except (OSError, ValueError) as e:
                    echecs.append("échange avec le programme : %s: %s" % (type(e).__name__, e))
        finally:
            arreter_sur_sigterm(processus, sortie, echecs)
        if planning is not None and processus.returncode == 0:
            # What the controller kept of the last load: the host, in the file it left.
            try:
                with open(os.path.join(racine, NOM_BASE), "rb") as f:
                    profils = fichier_utilisateurs.lire_fichier_courant(f.read())["tables"]["ProfilServeur"]["articles"]
                lu = [p for p in profils if p["Ident"] == planning]
                if not lu or lu[0]["PosteHote"] != poste or lu[0]["AdresseHote"] == 0:
                    echecs.append("planning dans le fichier après l'arrêt : %s" % lu)
            except (OSError, ValueError, struct.error) as e:
                echecs.append("fichier de la base après l'arrêt : %s: %s" % (type(e).__name__, e))
        if options.planning and processus.returncode == 0:
            echecs += journal_et_traces(racine)
    if echecs:
        for e in echecs:
            print("ÉCHEC :", e)
        print(sortie.texte.decode("utf-8", "replace"))
        return 1
    print("OK : présence, login, services publiés%s et arrêt sur SIGTERM"
          % (", journée d'un serveur de données" if options.planning else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
