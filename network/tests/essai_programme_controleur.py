#!/usr/bin/env python3
"""Starts the built controller in a temporary data folder, checks that it answers a presence
request over UDP and a whole login over TCP (the super user of a new base, empty password), then
stops it with SIGTERM and checks that it ends cleanly.

  essai_programme_controleur.py PROGRAMME [--port-tcp N] [--port-udp N] [--delai S]

PROGRAMME is the controller itself or scripts/demarrer.sh (which then builds and starts it; give
it the build folder through ORB_BUILD). Exit status 0 when every check passed; the program's
output is printed when one failed.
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


def environnement(racine):
    env = dict(os.environ)
    programme = os.path.join(racine, "programme")
    for d in ("appdata", "temp", "config", "runtime", "verrous"):
        os.makedirs(os.path.join(programme, d), exist_ok=True)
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


def port_ouvert(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("programme")
    arguments.add_argument("--port-tcp", type=int, default=49300)
    arguments.add_argument("--port-udp", type=int, default=49300)
    arguments.add_argument("--delai", type=float, default=60.0)
    options = arguments.parse_args()

    echecs = []
    with tempfile.TemporaryDirectory(prefix="essai-controleur-") as racine:
        processus = subprocess.Popen([options.programme], env=environnement(racine), stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        sortie = Sortie(processus.stdout)
        try:
            echeance = time.monotonic() + options.delai
            while not (sortie.contient("Application démarrée".encode()) and port_ouvert(options.port_tcp)):
                if processus.poll() is not None or time.monotonic() > echeance:
                    echecs.append("le programme n'a pas démarré son serveur (port %d)" % options.port_tcp)
                    break
                time.sleep(0.2)
            if not echecs:
                try:
                    presence = client.demander_presence(options.port_udp, delai=10.0)
                    if not presence.startswith("PRESENCE"):
                        echecs.append("demande de présence : %s" % presence)
                    cnx = client.connecter(options.port_tcp, 10.0)
                    with cnx.sock:
                        for attendu, reponse in client.login_complet(cnx, "SPR", "", 10.0):
                            if not client.conforme(reponse, attendu):
                                echecs.append("attendu %s, reçu %s" % (attendu, reponse))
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
    print("OK : présence, login et arrêt sur SIGTERM")
    return 0


if __name__ == "__main__":
    sys.exit(main())
