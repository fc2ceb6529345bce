"""What the suite reads to check an effect, apart from the screen: the user-base file through the
independent reader, the event journal, the settings files (the registry roots and the application's
settings), the SMTP server's mails, the text of a box read back from the screen by OCR, and the
ports a process listens on."""

import glob
import json
import os
import re
import subprocess
import sys
import tempfile
import unicodedata
import urllib.parse

RACINE_SOURCES = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
LECTEUR_BASE = os.path.join(RACINE_SOURCES, "userbase", "tests", "vecteurs_fichier_utilisateurs.py")


# --- the user base --------------------------------------------------------------------------


def lire_base(chemin):
    """The user base as the independent reader sees it (a dict), or None while it cannot be read."""
    if not os.path.exists(chemin):
        return None
    # A base of tens of thousands of users takes the pure-Python reader a while on a busy machine:
    # the limit only guards against a reader that never ends.
    r = subprocess.run([sys.executable, LECTEUR_BASE, "lire", chemin], capture_output=True, timeout=600)
    if r.returncode != 0:
        return None
    try:
        return json.loads(r.stdout.decode("utf-8"))
    except ValueError:
        return None


def articles(base, table):
    return base["tables"][table]["articles"] if base else []


def utilisateur(base, login):
    for u in articles(base, "Utilisateur"):
        if u["Login"] == login:
            return u
    return None


def groupe(base, nom):
    for g in articles(base, "GroupeUtilisateurs"):
        if g["Nom"] == nom:
            return g
    return None


def planning(base, nom=None, ident=None):
    for p in articles(base, "ProfilServeur"):
        if (nom is not None and p["Nom"] == nom) or (ident is not None and p["Ident"] == ident):
            return p
    return None


# --- the event journal ----------------------------------------------------------------------


def fichiers_journal(dossiers):
    trouves = []
    for d in dossiers:
        trouves += glob.glob(os.path.join(d, "**", "JournalEvenements", "Journal.log"), recursive=True)
    return sorted(set(trouves))


_EVENEMENT = re.compile(r'AjouterEvenement \("([^"]*)", "([^"]*)", "([^"]*)", "((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)"')


def evenements(dossiers):
    """Every event of the journals under the folders: (process, category, priority, text, detail)."""
    resultat = []
    for f in fichiers_journal(dossiers):
        with open(f, "rb") as flux:
            texte = flux.read().decode("utf-8", "replace")
        for m in _EVENEMENT.finditer(texte):
            resultat.append(tuple(g.replace("\\'", "'").replace('\\"', '"') for g in m.groups()))
    return resultat


def compter_evenements(dossiers, texte):
    """The events whose text or detail holds the text (the start's and the stop's lines give their
    long message as the detail)."""
    return sum(1 for e in evenements(dossiers) if texte in e[3] or texte in e[4])


# --- settings -------------------------------------------------------------------------------


def lire_registre(fichier):
    """The values of a registry root kept as an INI file: {"key\\path\\value" (lower case): text}."""
    valeurs = {}
    if not os.path.exists(fichier):
        return valeurs
    section = ""
    with open(fichier, encoding="utf-8", errors="replace") as f:
        for ligne in f:
            ligne = ligne.rstrip("\n")
            if ligne.startswith("[") and ligne.endswith("]"):
                section = urllib.parse.unquote(ligne[1:-1])
                continue
            if "=" not in ligne:
                continue
            cle, valeur = ligne.split("=", 1)
            cle = urllib.parse.unquote(cle)
            valeurs[(section + "\\" + cle).lower()] = valeur
    return valeurs


def valeur_registre(valeurs, chemin):
    """A value by its path (case ignored), its type prefix ("sz:", "dword:") taken off: the text
    for sz, the integer for dword; None when absent."""
    brut = valeurs.get(chemin.lower())
    if brut is None:
        return None
    if brut.startswith("sz:"):
        return brut[3:]
    if brut.startswith("dword:"):
        return int(brut[6:], 16)
    return brut


# --- mail -----------------------------------------------------------------------------------


def courriers(dossier):
    """The mails the SMTP server received: [(envelope dict, message bytes)], in arrival order."""
    resultat = []
    for j in sorted(glob.glob(os.path.join(dossier, "[0-9][0-9][0-9].json"))):
        try:
            with open(j) as f:
                enveloppe = json.load(f)
            with open(j[:-5] + ".eml", "rb") as f:
                resultat.append((enveloppe, f.read()))
        except (OSError, ValueError):
            continue
    return resultat


def lignes(fichier):
    try:
        with open(fichier) as f:
            return [l.strip() for l in f if l.strip()]
    except OSError:
        return []


# --- text read from the screen --------------------------------------------------------------


def normaliser(texte):
    """Lower case, accents dropped, every run of other characters than letters and digits one
    blank: what survives OCR's small slips (apostrophes, accents, punctuation)."""
    sans = "".join(c for c in unicodedata.normalize("NFD", texte) if unicodedata.category(c) != "Mn")
    return " ".join(re.findall(r"[a-z0-9]+", sans.lower()))


def contient(texte_lu, attendu):
    return normaliser(attendu) in normaliser(texte_lu)


def _environnement_tesseract():
    """tesseract on one thread: its threads spin against each other's on a loaded machine, where a
    reading of a second grows to a minute."""
    env = dict(os.environ)
    env["OMP_THREAD_LIMIT"] = "1"
    return env


def lire_texte_image(image):
    """The text of an image (a window grabbed from the screen), read by tesseract in French after
    doubling its size; empty when tesseract is missing."""
    with tempfile.TemporaryDirectory(prefix="recette-ocr-") as d:
        chemin = os.path.join(d, "zone.png")
        image.convert("L").resize((image.width * 2, image.height * 2)).save(chemin)
        try:
            r = subprocess.run(["tesseract", chemin, "-", "-l", "fra"], capture_output=True, timeout=60,
                               env=_environnement_tesseract())
        except (OSError, subprocess.TimeoutExpired):
            return ""
        return r.stdout.decode("utf-8", "replace")


def mots_image(image, echelle=2):
    """The words of an image read by tesseract in French, each with its place in the image:
    [(text, x, y, width, height, line)], line naming the words' line (block, paragraph, line);
    empty when tesseract is missing."""
    with tempfile.TemporaryDirectory(prefix="recette-ocr-") as d:
        chemin = os.path.join(d, "zone.png")
        image.convert("L").resize((image.width * echelle, image.height * echelle)).save(chemin)
        try:
            r = subprocess.run(["tesseract", chemin, "-", "-l", "fra", "tsv"], capture_output=True, timeout=60,
                               env=_environnement_tesseract())
        except (OSError, subprocess.TimeoutExpired):
            return []
    mots = []
    for ligne in r.stdout.decode("utf-8", "replace").splitlines()[1:]:
        c = ligne.split("\t")
        if len(c) != 12 or not c[11].strip():
            continue
        try:
            x, y, l, h = (int(v) // echelle for v in c[6:10])
        except ValueError:
            continue
        mots.append((c[11].strip(), x, y, l, h, (c[2], c[3], c[4])))
    return mots


def chercher_libelle(mots, libelle):
    """The place (x, y, width, height) of the first run of words of one line that reads as the
    label, each word compared after normalisation on its first five letters (OCR may slip further
    on, on accents or punctuation); None when not found."""
    attendus = normaliser(libelle).split()
    for i in range(len(mots) - len(attendus) + 1):
        suite = mots[i:i + len(attendus)]
        if any(m[5] != suite[0][5] for m in suite):
            continue
        if all(normaliser(m[0]).startswith(a[:5]) for m, a in zip(suite, attendus)):
            x0 = min(m[1] for m in suite)
            y0 = min(m[2] for m in suite)
            x1 = max(m[1] + m[3] for m in suite)
            y1 = max(m[2] + m[4] for m in suite)
            return x0, y0, x1 - x0, y1 - y0
    return None


def bandes_blanches(image, largeur_min=60, hauteur_min=10, hauteur_max=22):
    """The pure white cells of an image, as a list draws its creation row among its lighter rows:
    [(x, y, width, height)], each a rectangle whose top and bottom rows are white across and whose
    rows between are white at one end at least (a text centred across a row's cells may cross one
    end of a cell), with no white row just above it."""
    rgb = image.convert("RGB")
    l, h = rgb.size
    octets = rgb.tobytes()

    def blanc(x, y):
        k = (y * l + x) * 3
        return octets[k] == 255 and octets[k + 1] == 255 and octets[k + 2] == 255

    def spans(y):
        trouves, x = [], 0
        while x < l:
            if blanc(x, y):
                debut = x
                while x < l and blanc(x, y):
                    x += 1
                if x - debut >= largeur_min:
                    trouves.append((debut, x))
            else:
                x += 1
        return trouves

    par_ligne = [spans(y) for y in range(h)]
    bandes = []
    for y in range(h):
        for x0, x1 in par_ligne[y]:
            if y > 0 and (x0, x1) in par_ligne[y - 1]:
                continue  # not the top row of its cell
            fond = y
            while fond + 1 < h and (blanc(x0, fond + 1) or blanc(x1 - 1, fond + 1)):
                fond += 1
            while fond > y and (x0, x1) not in par_ligne[fond]:
                fond -= 1
            hauteur = fond - y + 1
            if hauteur_min <= hauteur <= hauteur_max:
                bandes.append((x0, y, x1 - x0, hauteur))
    return sorted(bandes, key=lambda b: (b[1], b[0]))


# --- processes and ports --------------------------------------------------------------------


def _inodes(pid):
    inodes = set()
    try:
        descripteurs = os.listdir("/proc/%d/fd" % pid)
    except OSError:
        return inodes
    for d in descripteurs:
        try:
            cible = os.readlink("/proc/%d/fd/%s" % (pid, d))
        except OSError:
            continue
        if cible.startswith("socket:["):
            inodes.add(cible[8:-1])
    return inodes


def ports_ecoutes(pid):
    """(TCP ports listened on, UDP ports bound) by the process."""
    inodes = _inodes(pid)

    def lire(tables, etat):
        ports = set()
        for table in tables:
            try:
                with open(table) as f:
                    next(f)
                    for ligne in f:
                        c = ligne.split()
                        if len(c) > 9 and c[3] == etat and c[9] in inodes:
                            ports.add(int(c[1].rsplit(":", 1)[1], 16))
            except OSError:
                pass
        return ports

    return lire(("/proc/net/tcp", "/proc/net/tcp6"), "0A"), lire(("/proc/net/udp", "/proc/net/udp6"), "07")
