#!/usr/bin/env python3
"""The service refused by a copy of the controller that holds the base waits for that copy's end,
and only for it: once the copy has ended, a process that is given its number (any user's) must
not keep the service waiting.

In a private process-number space (unshare), a copy of the controller (not a service) holds the
base; the service (-svc) started beside it says it waits (its status to the service manager).
The service is frozen (SIGSTOP), the copy stopped (SIGTERM) and reaped, a process is started on
the copy's very number, and the service thawed (SIGCONT): it must take over ("L'autre contrôleur
est arrêté") while that process still runs.

  essai_service_attend_detenteur.py PROGRAMME [--delai S]

Exit status 0 when every check passed, 77 when no private process-number space can be made here
(skipped); the programs' output is printed when a check failed.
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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import essai_programme_controleur as essai  # noqa: E402

SAUTE = 77
MARQUE = "ORB_ESSAI_ESPACE_PRIVE"


def attendre(condition, delai):
    echeance = time.monotonic() + delai
    while time.monotonic() < echeance:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def lancer_sur_numero(numero):
    """A process (sleep) on the given number, freed just before."""
    with open("/proc/sys/kernel/ns_last_pid", "w") as f:
        f.write(str(numero - 1))
    return subprocess.Popen(["sleep", "600"])


def dans_l_espace(options):
    echecs = []
    with tempfile.TemporaryDirectory(prefix="essai-service-attend-") as racine:
        env = essai.environnement(racine, 0, 0)
        # The service manager's side of the status the waiting service reports.
        chemin_notification = os.path.join(racine, "notify")
        notification = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        notification.bind(chemin_notification)
        notification.settimeout(0.2)
        recus = []

        def statut_attente():
            try:
                recus.append(notification.recv(4096).decode("utf-8", "replace"))
            except socket.timeout:
                pass
            return any("démarrera dès que" in r for r in recus)

        detenteur = subprocess.Popen([options.programme], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        sortie_detenteur = essai.Sortie(detenteur.stdout)
        env_service = dict(env, NOTIFY_SOCKET=chemin_notification)
        service = None
        sortie_service = None
        occupant = None
        try:
            if not attendre(lambda: sortie_detenteur.contient("Application démarrée".encode()), options.delai):
                echecs.append("la copie qui tient la base n'a pas démarré")
                return echecs, sortie_detenteur, sortie_service
            service = subprocess.Popen([options.programme, "-svc"], env=env_service, stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT)
            sortie_service = essai.Sortie(service.stdout)
            if not attendre(statut_attente, options.delai):
                echecs.append("le service n'a pas dit qu'il attendait la copie (statuts : %s)" % recus)
                return echecs, sortie_detenteur, sortie_service
            numero = detenteur.pid
            service.send_signal(signal.SIGSTOP)
            detenteur.send_signal(signal.SIGTERM)
            detenteur.wait(timeout=options.delai)
            occupant = lancer_sur_numero(numero)
            if occupant.pid != numero:
                echecs.append("le numéro %d n'a pas pu être redonné (%d)" % (numero, occupant.pid))
            service.send_signal(signal.SIGCONT)
            if not attendre(lambda: sortie_service.contient("L'autre contrôleur est arrêté".encode()), options.delai):
                echecs.append("le service attend encore le processus %d, qui n'est plus la copie" % numero)
            elif occupant.poll() is not None:
                echecs.append("le processus sur le numéro de la copie s'est arrêté")
        finally:
            for p in (service, detenteur, occupant):
                if p is not None and p.poll() is None:
                    p.send_signal(signal.SIGCONT)
                    p.send_signal(signal.SIGTERM)
                    try:
                        p.wait(timeout=30)
                    except subprocess.TimeoutExpired:
                        p.kill()
                        p.wait()
            notification.close()
    return echecs, sortie_detenteur, sortie_service


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("programme")
    arguments.add_argument("--delai", type=float, default=60.0 * float(os.environ.get("ORB_FACTEUR_DELAIS", "1")))
    options = arguments.parse_args()
    if os.environ.get(MARQUE) != "1":
        # Again, as the first process of a private process-number space with its own /proc.
        unshare = shutil.which("unshare")
        if unshare is None:
            print("saute : pas d'unshare")
            return SAUTE
        # An ordinary user makes it inside a user space of his own, where he may give numbers.
        commande = [unshare] + (["-r"] if os.geteuid() != 0 else []) + ["-pf", "--mount-proc"]
        essai_espace = subprocess.run(commande + ["true"], capture_output=True)
        if essai_espace.returncode != 0:
            print("saute : pas d'espace de numéros privé ici (%s)" % essai_espace.stderr.decode(errors="replace").strip())
            return SAUTE
        env = dict(os.environ, **{MARQUE: "1"})
        return subprocess.run(commande + [sys.executable, os.path.abspath(__file__)]
                              + sys.argv[1:], env=env).returncode
    echecs, sortie_detenteur, sortie_service = dans_l_espace(options)
    if echecs:
        for e in echecs:
            print("ÉCHEC :", e)
        for nom, s in (("copie", sortie_detenteur), ("service", sortie_service)):
            if s is not None:
                print("--- %s ---" % nom)
                print(s.texte.decode("utf-8", "replace"))
        return 1
    print("OK : le service attend la copie qui tient la base, et pas le processus qui reprend son numéro")
    return 0


if __name__ == "__main__":
    sys.exit(main())
