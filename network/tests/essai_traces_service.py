#!/usr/bin/env python3
"""The service's traces under its unit's own confinement: the program writes its unit (the
window's "Créer le service" does the same through -InstallerServiceNT), the unit's ExecStart is
then run as systemd would run it, in a mount namespace where the unit's ProtectSystem=strict is
played by hand (every mount read-only but the kernel's, with the unit's state, runtime and
configuration folders and its private temporary folder writable), on its state folder
($STATE_DIRECTORY, mode 0700 as StateDirectoryMode says). With the registry switches "Reseau"
and "DebugME" on, a peer logs in, then announces a machine name holding line breaks and the ANSI
bytes of C1 controls and sends an order nobody declared (a protocol error that names it).

Checked: the program's folder cannot be written inside (the confinement works); the service starts
and stops cleanly; its "Reseau" and "DebugME" traces are in the state folder, readable by their
owner only, with the frames of the login and the protocol error, the machine's name escaped (no
C1 control, no line break of its own); nothing lies beside the program.

  essai_traces_service.py PROGRAMME [--delai S]

Exit status 0 when every check passed, 77 when no mount namespace can be made here (skipped);
the service's output is printed when a check failed.
"""

import argparse
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import client_controleur as client  # noqa: E402
import essai_programme_controleur as essai  # noqa: E402
from protocole_essai import CM_ENVOYER_HOST, GP_CLIENT  # noqa: E402

SAUTE = 77
SERVICE = "CTRLOb100Service"
# An order code nobody declares: the server reports a protocol error naming the machine.
ORDRE_INCONNU = 0x7FFF0001
# The machine's name as raw ANSI bytes: a line break, a forged line, and the bytes that the ANSI
# code page leaves as C1 controls.
MACHINE = b"PC\r\n01/01/2026 : faux\x81\x8d\x8f\x90\x9d"


def registre_machine(dossier, reglages):
    """The machine root of the registry stand-in: {key path: {name: "sz:..."/"dword:..."}}."""
    sections = {}
    for cle, valeurs in reglages.items():
        niveaux = cle.split("\\")
        prefixe = "\\".join(essai.niveau_ini(n) for n in niveaux[1:])
        lignes = sections.setdefault(essai.niveau_ini(niveaux[0]), [])
        for nom, valeur in valeurs.items():
            lignes.append("%s\\%s=%s" % (prefixe, essai.niveau_ini(nom), valeur))
    os.makedirs(dossier, exist_ok=True)
    chemin = os.path.join(dossier, "HKEY_LOCAL_MACHINE.ini")
    with open(os.open(chemin, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w", encoding="utf-8") as f:
        for section, lignes in sections.items():
            f.write("[%s]\n%s\n" % (section, "\n".join(lignes)))


def unite(programme, racine, env):
    """Writes the unit with the program itself; its text."""
    unites = os.path.join(racine, "unites")
    os.makedirs(unites)
    env = dict(env, ORB_DOSSIER_UNITES_SYSTEMD=unites, ORB_DOSSIERS_SYSTEMD=unites, ORB_SYSTEMCTL="/bin/true")
    r = subprocess.run([programme, "-InstallerServiceNT", "-Identifiant", SERVICE, "-Titre", "Ctrl Ob100",
                        "-Descriptif", "Contrôleur ORBALIS", "-NomApplication", "orbalis-controleur"],
                       env=env, capture_output=True, timeout=60)
    chemin = os.path.join(unites, SERVICE + ".service")
    if r.returncode != 0 or not os.path.exists(chemin):
        raise RuntimeError("unité non écrite (%d) : %s" % (r.returncode, r.stdout.decode("utf-8", "replace")))
    with open(chemin, encoding="utf-8") as f:
        return f.read()


def directives(texte):
    d = {}
    for ligne in texte.splitlines():
        if "=" in ligne and not ligne.startswith("#"):
            cle, _, valeur = ligne.partition("=")
            d.setdefault(cle, []).append(valeur)
    return d


def commande_exec(ligne):
    return re.findall(r'"((?:[^"\\]|\\.)*)"', ligne)


def confinement(ecrivables, programme):
    """The shell commands that play ProtectSystem=strict in a new mount namespace, then check that
    the program's folder cannot be written."""
    lignes = ["set -e"]
    for d in ecrivables:
        lignes.append("mount --bind '%s' '%s'" % (d, d))
    exclus = " | ".join("'%s'" % d for d in ecrivables)
    lignes.append("for m in $(awk '{print $5}' /proc/self/mountinfo); do case \"$m\" in /proc|/proc/*|/sys|/sys/*|"
                  "/dev|/dev/*|%s) ;; *) mount -o remount,bind,ro \"$m\" 2>/dev/null || true ;; esac; done" % exclus)
    essai_ecriture = os.path.join(os.path.dirname(programme), ".essai-ecriture-%d" % os.getpid())
    lignes.append("if touch '%s' 2>/dev/null; then rm -f '%s'; echo 'DOSSIER DU PROGRAMME MODIFIABLE'; exit 3; fi"
                  % (essai_ecriture, essai_ecriture))
    lignes.append('exec "$@"')
    return "\n".join(lignes)


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("programme")
    arguments.add_argument("--delai", type=float, default=60.0)
    options = arguments.parse_args()
    programme = os.path.realpath(options.programme)
    espace = ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-rm"]
    if subprocess.run(espace + ["true"], capture_output=True).returncode != 0:
        print("SAUTÉ : pas d'espace de noms de montage ici")
        return SAUTE

    echecs = []
    sortie = None
    with tempfile.TemporaryDirectory(prefix="essai-traces-service-") as racine:
        env = essai.environnement(racine, 0, 0)
        texte = unite(programme, racine, env)
        d = directives(texte)
        for attendu in (("ProtectSystem", "strict"), ("StateDirectory", "orbalis"), ("StateDirectoryMode", "0700")):
            if attendu[1] not in d.get(attendu[0], []):
                echecs.append("l'unité n'a pas %s=%s" % attendu)
        commande = commande_exec(d["ExecStart"][0])
        if not commande or os.path.realpath(commande[0]) != programme or "-svc" not in commande[1:]:
            echecs.append("ExecStart inattendu : %s" % d["ExecStart"][0])

        # What systemd makes for the unit: the state folder (0700), the runtime and configuration
        # folders, a private temporary folder; the machine root of the registry is the
        # configuration folder, the user root in the state folder (its Environment=).
        etat = os.path.join(racine, "var-lib-orbalis")
        os.mkdir(etat, 0o700)
        execution = os.path.join(racine, "run-orbalis")
        configuration = os.path.join(racine, "etc-velmora")
        temporaire = os.path.join(racine, "tmp-prive")
        for dossier in (execution, configuration, temporaire):
            os.makedirs(dossier, exist_ok=True)
        registre_machine(configuration, {
            "Software\\Velmora\\Orbalis\\Controleur\\Connexion": {"Port TCP Serveur": "sz:0", "Port UDP Serveur": "sz:0"},
            "Software\\Velmora\\Traces": {"Reseau": "dword:00000001", "DebugME": "dword:00000001"},
        })
        for v in ("ORB_DOSSIER_DONNEES", "APPDATA"):
            env.pop(v, None)
        env.update({"STATE_DIRECTORY": etat, "ORB_REGISTRE_MACHINE": configuration,
                    "ORB_REGISTRE_UTILISATEUR": os.path.join(etat, "registre"), "ORB_DOSSIER_VERROUS": execution,
                    "TEMP": temporaire, "TMPDIR": temporaire})
        avant = set(os.listdir(os.path.dirname(programme)))
        script = confinement([etat, execution, configuration, temporaire], programme)
        processus = subprocess.Popen(espace + ["sh", "-c", script, "sh", programme] + commande[1:], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        sortie = essai.Sortie(processus.stdout)
        try:
            echeance = time.monotonic() + options.delai
            ports = None
            while not echecs:
                if sortie.contient("Application démarrée".encode()):
                    ports = essai.ports_du_programme(processus.pid)
                    if ports is not None and essai.port_ouvert(ports[0]):
                        break
                if processus.poll() is not None or time.monotonic() > echeance:
                    echecs.append("le service n'a pas démarré son serveur")
                    break
                time.sleep(0.2)
            if not echecs:
                cnx = client.connecter(ports[0], 10.0)
                with cnx.sock:
                    for attendu, reponse in client.login_complet(cnx, "SPR", "", 10.0):
                        if not client.conforme(reponse, attendu):
                            echecs.append("login : attendu %s, reçu %s" % (attendu, reponse))
                # Another peer, with a hostile machine name, then an order nobody declared.
                hostile = client.connecter(ports[0], 10.0)
                with hostile.sock:
                    client.attendre_ident(hostile, 10.0)
                    annonce = bytearray(client.annonce_hote(GP_CLIENT, 0, "", ""))
                    annonce[2] = len(MACHINE)
                    annonce[3:3 + len(MACHINE)] = MACHINE
                    hostile.envoyer(CM_ENVOYER_HOST, bytes(annonce))
                    hostile.attendre(CM_ENVOYER_HOST, 10.0)
                    hostile.envoyer(ORDRE_INCONNU, b"")
                    fichier_reseau = os.path.join(etat, "orbalis-controleur.Reseau.traces")

                    def erreur_tracee():
                        try:
                            with open(fichier_reseau, "rb") as f:
                                return b"erreur de protocole" in f.read()
                        except OSError:
                            return False
                    echeance = time.monotonic() + 20
                    while not erreur_tracee() and time.monotonic() < echeance:
                        time.sleep(0.1)
        except (OSError, ValueError) as e:
            echecs.append("échange avec le service : %s: %s" % (type(e).__name__, e))
        finally:
            if processus.poll() is None:
                os.killpg(processus.pid, signal.SIGTERM)
                try:
                    if processus.wait(timeout=30) != 0:
                        echecs.append("arrêt sur SIGTERM avec le code %d" % processus.returncode)
                except subprocess.TimeoutExpired:
                    echecs.append("le service ne s'arrête pas sur SIGTERM")
                    os.killpg(processus.pid, signal.SIGKILL)
                    processus.wait()
            elif not echecs:
                echecs.append("le service s'est arrêté seul (code %d)" % processus.returncode)
            sortie.fil.join(timeout=5)

        # The traces: in the state folder, owner-only, whole lines, the machine's name escaped.
        for fin, motifs in ((".Reseau.traces", [b"Trace activ\xc3\xa9e (1).", b": re\xc3\xa7u de 127.0.0.1 : ",
                                                b"erreur de protocole de 127.0.0.1 (PC\\n01/01/2026 : faux"
                                                b"\\u0081\\u008D\\u008F\\u0090\\u009D) : "]),
                            (".DebugME.traces", [b"Connexion tcp accept\xc3\xa9e"])):
            chemin = os.path.join(etat, "orbalis-controleur" + fin)
            try:
                mode = stat.S_IMODE(os.lstat(chemin).st_mode)
                with open(chemin, "rb") as f:
                    octets = f.read()
            except OSError as e:
                echecs.append("trace %s absente du dossier du service : %s" % (fin, e))
                continue
            if mode & 0o077:
                echecs.append("trace %s lisible par d'autres (mode %o)" % (fin, mode))
            for motif in motifs:
                if motif not in octets:
                    echecs.append("trace %s sans « %s »" % (fin, motif.decode("utf-8", "replace")))
            if any(bytes([0xC2, c]) in octets for c in range(0x80, 0xA0)):
                echecs.append("trace %s avec un caractère de contrôle C1" % fin)
            for ligne in octets.split(b"\r\n")[:-1]:
                if not re.match(rb"^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d:\d{3} : [^\r\n]*$", ligne):
                    echecs.append("trace %s : ligne coupée ou forgée : %r" % (fin, ligne))
        nouveaux = [n for n in set(os.listdir(os.path.dirname(programme))) - avant if n.endswith(".traces")]
        if nouveaux:
            echecs.append("traces à côté du programme : %s" % nouveaux)
        shutil.rmtree(etat, ignore_errors=True)
    if echecs:
        for e in echecs:
            print("ÉCHEC :", e)
        if sortie:
            print(sortie.texte.decode("utf-8", "replace"))
        return 1
    print("OK : traces du service dans son dossier d'état, privées, texte du pair échappé")
    return 0


if __name__ == "__main__":
    sys.exit(main())
