#!/usr/bin/env python3
"""Starts the built controller in a temporary data folder, checks that it answers a presence
request over UDP and a whole login over TCP (the super user of a new base, empty password), finds
the user service through the published-base service and the proxies of the user base, then stops
it with SIGTERM and checks that it ends cleanly.

  essai_programme_controleur.py PROGRAMME [--port-tcp N] [--port-udp N] [--delai S]

PROGRAMME is the controller itself or scripts/demarrer.sh (which then builds and starts it; give
it the build folder through ORB_BUILD). The ports go to the program through the machine settings
of its temporary folder ("Port TCP Serveur", "Port UDP Serveur"); by default both are 0, the
system chooses them, and the script reads the ports the program's processes really listen on
from /proc: copies run side by side (or a controller already on the machine) never meet. Exit
status 0 when every check passed; the program's output is printed when one failed.
"""

import argparse
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import client_controleur as client  # noqa: E402


# The user service, which a peer looks for among the proxies of the user base.
SERVICE_UTILISATEUR = "{962FC43B-DBEB-4C81-901F-C9CC16B65FCD}"

# Where the program reads its connection settings in the machine root of its settings.
CLE_CONNEXION = "Software\\Velmora\\Orbalis\\Controleur\\Connexion"


def niveau_ini(nom):
    """A key level as the settings files write it: letters, digits and _-. kept, the rest %XX."""
    return "".join(c if c.isascii() and (c.isalnum() or c in "_-.") else "%%%02X" % ord(c) for c in nom)


def ecrire_ports(dossier_machine, port_tcp, port_udp):
    """The machine settings file of the temporary folder, naming the ports (string values)."""
    niveaux = CLE_CONNEXION.split("\\")
    prefixe = "\\".join(niveau_ini(n) for n in niveaux[1:])
    lignes = ["[%s]" % niveau_ini(niveaux[0])]
    for nom, port in (("Port TCP Serveur", port_tcp), ("Port UDP Serveur", port_udp)):
        lignes.append("%s\\%s=sz:%d" % (prefixe, niveau_ini(nom), port))
    chemin = os.path.join(dossier_machine, "HKEY_LOCAL_MACHINE.ini")
    descripteur = os.open(chemin, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(descripteur, "w", encoding="utf-8") as f:
        f.write("\n".join(lignes) + "\n")


def environnement(racine, port_tcp, port_udp):
    env = dict(os.environ)
    programme = os.path.join(racine, "programme")
    for d in ("appdata", "temp", "config", "runtime", "verrous", "communes"):
        os.makedirs(os.path.join(programme, d), exist_ok=True)
    ecrire_ports(os.path.join(programme, "config"), port_tcp, port_udp)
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


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("programme")
    arguments.add_argument("--port-tcp", type=int, default=0)
    arguments.add_argument("--port-udp", type=int, default=0)
    arguments.add_argument("--delai", type=float, default=60.0)
    options = arguments.parse_args()

    echecs = []
    with tempfile.TemporaryDirectory(prefix="essai-controleur-") as racine:
        processus = subprocess.Popen([options.programme], env=environnement(racine, options.port_tcp, options.port_udp),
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
                except (OSError, ValueError) as e:
                    echecs.append("échange avec le programme : %s: %s" % (type(e).__name__, e))
        finally:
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
    if echecs:
        for e in echecs:
            print("ÉCHEC :", e)
        print(sortie.texte.decode("utf-8", "replace"))
        return 1
    print("OK : présence, login, services publiés et arrêt sur SIGTERM")
    return 0


if __name__ == "__main__":
    sys.exit(main())
