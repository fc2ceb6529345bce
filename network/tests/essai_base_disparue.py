"""The user-base file taken away from under the running controller, as an administrator might do it
while it serves: deleted, moved to another name, or a file of ours renamed over it. After that, a
data server (the super user of a new base) creates a planning's profile through the server-profile
service; the program is stopped with SIGTERM and started again. Checked for each case: the peer's
call was answered (or, if it was refused, the profile is not in the base), the profile it was told
created is in the file at the base's name after the stop and after the next start, read by the
independent reader of the user-base file, and the journal says once that the file went away
(deleted or moved: the program writes the base anew at its name, owner-only) or never (a file put
at the name is not the base's to rewrite: the commit's retry opens it as the base's file).

  essai_base_disparue.py PROGRAMME [--delai S] [--cas supprimée|déplacée|remplacée]...

Exit status 0 when every check passed; the program's output is printed when one failed.
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import essai_programme_controleur as essai  # noqa: E402
import serveur_donnees  # noqa: E402  (on the path set by essai_programme_controleur)
import vecteurs_fichier_utilisateurs as fichier_utilisateurs  # noqa: E402

NOM_BASE = essai.NOM_BASE
# What the journal says once when it finds the base's file gone or replaced under it.
TEXTE_JOURNAL = "a été supprimé ou déplacé pendant le fonctionnement"


def demarrer(racine, delai):
    """Starts the program on the folder; (process, output, TCP port) once its server answers."""
    processus = subprocess.Popen([PROGRAMME], env=essai.environnement(racine, 0, 0), stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, start_new_session=True)
    sortie = essai.Sortie(processus.stdout)
    echeance = time.monotonic() + delai
    while time.monotonic() < echeance and processus.poll() is None:
        if sortie.contient("Application démarrée".encode()):
            ports = essai.ports_du_programme(processus.pid)
            if ports is not None and essai.port_ouvert(ports[0]):
                return processus, sortie, ports[0]
        time.sleep(0.1)
    arreter(processus, sortie)
    raise RuntimeError("le programme n'a pas démarré : %s" % sortie.texte.decode("utf-8", "replace"))


def arreter(processus, sortie):
    """SIGTERM, then the exit status (-1 when it had to be killed)."""
    if processus.poll() is None:
        os.kill(processus.pid, signal.SIGTERM)
        try:
            processus.wait(timeout=60)
        except subprocess.TimeoutExpired:
            os.killpg(processus.pid, signal.SIGKILL)
            processus.wait()
            return -1
    sortie.fil.join(timeout=5)
    return processus.returncode


def profils(chemin):
    """The server profiles' names in the user-base file at that path (None when it is missing)."""
    if not os.path.exists(chemin):
        return None
    with open(chemin, "rb") as f:
        tables = fichier_utilisateurs.lire_fichier_courant(f.read())["tables"]
    return {p["Nom"] for p in tables["ProfilServeur"]["articles"]}


def journal(racine):
    textes = []
    for dossier, _, fichiers in os.walk(os.path.join(racine, "programme", "appdata")):
        for nom in fichiers:
            if nom == "Journal.log":
                with open(os.path.join(dossier, nom), "rb") as f:
                    textes.append(f.read().decode("utf-8", "replace"))
    return "\n".join(textes)


def enlever(cas, base, racine):
    """Takes the base's file away as the case says."""
    if cas == "supprimée":
        os.unlink(base)
    elif cas == "déplacée":
        os.rename(base, os.path.join(racine, "ailleurs.profils"))
    elif cas == "remplacée":
        # A copy of the base as it stands (another inode, same account), renamed over it.
        copie = os.path.join(racine, "copie.profils")
        with open(base, "rb") as source, open(copie, "wb") as cible:
            cible.write(source.read())
        os.rename(copie, base)


def jouer(cas, delai):
    echecs = []
    with tempfile.TemporaryDirectory(prefix="essai-base-disparue-") as racine:
        base = os.path.join(racine, NOM_BASE)
        processus, sortie, port = demarrer(racine, delai)
        cree = False
        try:
            spr = serveur_donnees.ServeurDeDonnees(port, "SPR", "", poste="poste-essai", delai=delai)
            try:
                spr.creer_planning("Avant", 4710)
                enlever(cas, base, racine)
                try:
                    spr.creer_planning("Après", 4711)
                    cree = True
                except serveur_donnees.ErreurPair as e:
                    echecs.append("création refusée après que la base a été %s : %s" % (cas, e))
                # A second change after the first one found the file gone.
                try:
                    spr.creer_planning("Ensuite", 4712)
                except serveur_donnees.ErreurPair as e:
                    echecs.append("deuxième création refusée : %s" % e)
            finally:
                spr.fermer()
        finally:
            code = arreter(processus, sortie)
        if code != 0:
            echecs.append("arrêt sur SIGTERM avec le code %d" % code)
        attendus = {"Avant", "Après", "Ensuite"} if cree else {"Avant"}
        lus = profils(base)
        if lus is None or not attendus <= lus:
            echecs.append("profils dans le fichier à son nom après l'arrêt : %s, attendus %s" % (lus, attendus))
        processus, sortie2, _ = demarrer(racine, delai)
        code = arreter(processus, sortie2)
        lus = profils(base)
        if code != 0 or lus is None or not attendus <= lus:
            echecs.append("après le redémarrage (code %d) : %s, attendus %s" % (code, lus, attendus))
        dits = journal(racine).count(TEXTE_JOURNAL)
        if dits != (0 if cas == "remplacée" else 1):
            echecs.append("le journal dit %d fois que le fichier a disparu" % dits)
        if cas != "remplacée" and os.path.exists(base) and os.stat(base).st_mode & 0o077:
            echecs.append("fichier réécrit lisible par d'autres : %o" % os.stat(base).st_mode)
        if echecs:
            echecs.append("sortie du programme :\n" + sortie.texte.decode("utf-8", "replace"))
            echecs.append("journal :\n" + journal(racine))
    return echecs


def main():
    global PROGRAMME
    arguments = argparse.ArgumentParser()
    arguments.add_argument("programme")
    arguments.add_argument("--delai", type=float, default=60.0)
    arguments.add_argument("--cas", action="append")
    options = arguments.parse_args()
    PROGRAMME = options.programme
    echecs = []
    for cas in options.cas or ("supprimée", "déplacée", "remplacée"):
        for e in jouer(cas, options.delai):
            echecs.append("[base %s] %s" % (cas, e))
    for e in echecs:
        print("ÉCHEC :", e)
    if not echecs:
        print("OK : base supprimée, déplacée, remplacée sous le programme ; les changements dits faits restent")
    return 1 if echecs else 0


if __name__ == "__main__":
    sys.exit(main())
