#include "temoin_import.h"

#include "appels_fichier.h"
#include "avertissements_demarrage.h"
#include "gestionnaire_utilisateurs.h"
#include "net_base_utilisateurs.h"
#include "chaines_ressources.h"
#include "format.h"
#include "journal_evenements.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The lines imported, in the form their number asks ("1 ligne importée").
ORB_CHAINE_NOMBRE(TemoinImport_RS_LignesImportees_D, "TemoinImport", "TemoinImport_RS_LignesImportees_D",
                  "%d ligne importée", "%d lignes importées");
ORB_CHAINE_RESSOURCE(TemoinImport_RS_ImportCoupe_SSSS, "TemoinImport", "TemoinImport_RS_ImportCoupe_SSSS",
                     "Import d'utilisateurs interrompu par un arrêt brutal du contrôleur (import de %s commencé le %s) : "
                     "%s, jusqu'à « %s » ; les lignes suivantes n'ont pas été importées.");
ORB_CHAINE_RESSOURCE(TemoinImport_RS_ImportCoupeSansLigne_SS, "TemoinImport", "TemoinImport_RS_ImportCoupeSansLigne_SS",
                     "Import d'utilisateurs interrompu par un arrêt brutal du contrôleur (import de %s commencé le %s) : "
                     "aucune ligne n'a été importée.");
ORB_CHAINE_RESSOURCE(TemoinImport_RS_ImportCoupeLotEnCours_SSSSSS, "TemoinImport",
                     "TemoinImport_RS_ImportCoupeLotEnCours_SSSSSS",
                     "Import d'utilisateurs interrompu par un arrêt brutal du contrôleur (import de %s commencé le %s) : "
                     "%s, jusqu'à « %s » ; le lot suivant, jusqu'à « %s » (%s en tout "
                     "avec lui), était en cours d'enregistrement à l'arrêt et peut avoir été gardé aussi ; les lignes "
                     "après lui n'ont pas été importées.");
ORB_CHAINE_RESSOURCE(TemoinImport_RS_ImportCoupeSansLigneLotEnCours_SSSS, "TemoinImport",
                     "TemoinImport_RS_ImportCoupeSansLigneLotEnCours_SSSS",
                     "Import d'utilisateurs interrompu par un arrêt brutal du contrôleur (import de %s commencé le %s) : "
                     "son premier lot, jusqu'à « %s » (%s), était en cours d'enregistrement à l'arrêt "
                     "et peut avoir été gardé ; les lignes après lui n'ont pas été importées.");
// A witness found while the base it describes is gone (missing or empty at the opening, taken back
// from a copy kept before the import, or made anew).
ORB_CHAINE_RESSOURCE(TemoinImport_RS_ImportCoupeBaseRemplacee_SS, "TemoinImport",
                     "TemoinImport_RS_ImportCoupeBaseRemplacee_SS",
                     "Import d'utilisateurs interrompu par un arrêt brutal du contrôleur (import de %s commencé le %s) ; "
                     "la base qu'il remplissait était absente ou vide à ce démarrage, et celle qui l'a remplacée "
                     "(reprise d'une copie faite avant, ou créée par défaut) n'a aucune des lignes qu'il avait "
                     "importées : le fichier est à importer de nouveau en entier.");
ORB_CHAINE_RESSOURCE(TemoinImport_RS_ImportCoupeBaseRemplaceeIllisible_S, "TemoinImport",
                     "TemoinImport_RS_ImportCoupeBaseRemplaceeIllisible_S",
                     "Import d'utilisateurs interrompu par un arrêt brutal du contrôleur (%s) ; la base qu'il "
                     "remplissait était absente ou vide à ce démarrage, et celle qui l'a remplacée (reprise d'une "
                     "copie faite avant, ou créée par défaut) n'a aucune des lignes qu'il avait importées : le "
                     "fichier est à importer de nouveau en entier.");
// A witness that no longer counted the lines (its progress could not be made durable).
ORB_CHAINE_RESSOURCE(TemoinImport_RS_ImportCoupeCompteInconnu_SSS, "TemoinImport",
                     "TemoinImport_RS_ImportCoupeCompteInconnu_SSS",
                     "Import d'utilisateurs interrompu par un arrêt brutal du contrôleur (import de %s commencé le %s) : "
                     "le nombre de lignes importées n'est pas connu, l'enregistrement de l'avancement de l'import ayant "
                     "échoué pendant l'import ; %s.");
// The base's own figures said in its place (users in the base; in the copy kept before the import).
ORB_CHAINE_RESSOURCE(TemoinImport_RS_VoirBase, "TemoinImport", "TemoinImport_RS_VoirBase",
                     "voyez ce que la base contient dans l'écran des utilisateurs");
ORB_CHAINE_RESSOURCE(TemoinImport_RS_ChiffresBase_SS, "TemoinImport", "TemoinImport_RS_ChiffresBase_SS",
                     "la base %s compte %s");
ORB_CHAINE_RESSOURCE(TemoinImport_RS_ChiffresCopie_SS, "TemoinImport", "TemoinImport_RS_ChiffresCopie_SS",
                     ", la copie gardée avant l'import, %s, en compte %s");
ORB_CHAINE_NOMBRE(TemoinImport_RS_Utilisateurs_D, "TemoinImport", "TemoinImport_RS_Utilisateurs_D", "%d utilisateur",
                  "%d utilisateurs");
// The import cannot go on knowing what it kept.
ORB_CHAINE_RESSOURCE(TemoinImport_RS_AvancementImpossible_SS, "TemoinImport", "TemoinImport_RS_AvancementImpossible_SS",
                     "L'avancement de l'import ne peut plus être enregistré dans %s (%s) : l'import est arrêté, sans quoi "
                     "un arrêt brutal laisserait dire moins que ce que la base a gardé");
// Why the witness could not be made: a file the program did not make holds its name.
ORB_CHAINE_RESSOURCE(TemoinImport_RS_NomPris_S, "TemoinImport", "TemoinImport_RS_NomPris_S",
                     "%s existe et n'est pas un fichier du contrôleur (lien, fichier d'un autre compte ou pas un "
                     "fichier ordinaire) ; retirez-le");
ORB_CHAINE_RESSOURCE(TemoinImport_RS_ImportCoupeIllisible_S, "TemoinImport", "TemoinImport_RS_ImportCoupeIllisible_S",
                     "Import d'utilisateurs interrompu par un arrêt brutal du contrôleur (%s) : les lignes importées n'ont "
                     "pas pu être relues ; voyez le journal de l'import commencé.");

namespace {

constexpr char Marque[8] = {'O', 'R', 'B', 'I', 'M', 'P', 'R', 'T'};
constexpr char MarqueEmplacement[4] = {'E', 'T', 'A', 'T'};
constexpr uint32_t VersionTemoin = 1;
// At this offset of the header, 1 when the witness no longer counts the lines. An earlier version
// reads such a witness as one whose slots cannot be read (it has none).
constexpr int PositionCompteInconnu = 12;
constexpr int TailleEmplacement = 512;
constexpr int64_t PositionEmplacements = 512;
constexpr int64_t PositionDebut = PositionEmplacements + 2 * TailleEmplacement;
// A line's name (a few words) and the import's start (the file's name and a date) are kept within
// these; what is longer is cut at a character.
constexpr int OctetsDesignationMax = 200;
constexpr int OctetsDebutMax = 8192;
constexpr qint64 TailleTemoinMax = PositionDebut + 8 + OctetsDebutMax;

uint32_t Crc(const char* AOctets, int64_t ANombre) {
  return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(AOctets), uInt(ANombre)));
}

// At most AMax bytes of UTF-8, cut between two characters.
QByteArray Utf8Borne(const QString& ATexte, int AMax) {
  QByteArray o = ATexte.toUtf8();
  if (o.size() <= AMax) return o;
  qsizetype n = AMax;
  while (n > 0 && (uchar(o[n]) & 0xC0) == 0x80) --n;
  o.truncate(n);
  return o;
}

struct TEmplacement {
  uint32_t Sequence = 0;
  bool EnCours = false;
  int32_t Importees = 0;
  int32_t ImporteesEnCours = 0;
  QString Designation;
  QString DesignationEnCours;
};

QByteArray EncoderEmplacement(const TEmplacement& AE) {
  QByteArray o(TailleEmplacement, '\0');
  char* p = o.data();
  std::memcpy(p, MarqueEmplacement, 4);
  qToLittleEndian<quint32>(AE.Sequence, p + 4);
  p[8] = AE.EnCours ? 1 : 0;
  qToLittleEndian<qint32>(AE.Importees, p + 9);
  qToLittleEndian<qint32>(AE.ImporteesEnCours, p + 13);
  int position = 17;
  for (const QString& texte : {AE.Designation, AE.DesignationEnCours}) {
    const QByteArray octets = Utf8Borne(texte, OctetsDesignationMax);
    qToLittleEndian<quint16>(quint16(octets.size()), p + position);
    std::memcpy(p + position + 2, octets.constData(), size_t(octets.size()));
    position += 2 + int(octets.size());
  }
  qToLittleEndian<quint32>(Crc(p, TailleEmplacement - 4), p + TailleEmplacement - 4);
  return o;
}

bool DecoderEmplacement(const char* AOctets, TEmplacement& AE) {
  if (std::memcmp(AOctets, MarqueEmplacement, 4) != 0 ||
      qFromLittleEndian<quint32>(AOctets + TailleEmplacement - 4) != Crc(AOctets, TailleEmplacement - 4))
    return false;
  AE.Sequence = qFromLittleEndian<quint32>(AOctets + 4);
  AE.EnCours = AOctets[8] != 0;
  AE.Importees = qFromLittleEndian<qint32>(AOctets + 9);
  AE.ImporteesEnCours = qFromLittleEndian<qint32>(AOctets + 13);
  int position = 17;
  for (QString* texte : {&AE.Designation, &AE.DesignationEnCours}) {
    const int n = qFromLittleEndian<quint16>(AOctets + position);
    if (n > OctetsDesignationMax || position + 2 + n > TailleEmplacement - 4) return false;
    *texte = QString::fromUtf8(AOctets + position + 2, n);
    position += 2 + n;
  }
  return AE.Importees >= 0 && AE.ImporteesEnCours >= 0;
}

int Ouvrir(const QByteArray& AChemin, int ADrapeaux) {
  int d;
  do d = ::open(AChemin.constData(), ADrapeaux | O_NOFOLLOW | O_CLOEXEC);
  while (d < 0 && errno == EINTR);
  return d;
}

// A regular file of the program's own user.
bool FichierAMoi(int ADescripteur, struct stat& AInfos) {
  return ::fstat(ADescripteur, &AInfos) == 0 && S_ISREG(AInfos.st_mode) && AInfos.st_uid == ::geteuid();
}

void Journaliser(const QString& ATexte) {
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(QStringLiteral("Import"), LireChaine(PrioriteWarning), ATexte, QString(), 0);
}

}  // namespace

// --- TTemoinImport --------------------------------------------------------------------------------

QString TTemoinImport::NomTemoin(const QString& AFichierBase) { return AFichierBase + QStringLiteral(".import-en-cours"); }

TTemoinImport::~TTemoinImport() { Terminer(); }

bool TTemoinImport::Commencer(const QString& AFichierBase, const QString& ASource, QString* ARaison) {
  Terminer();
  if (ARaison) ARaison->clear();
  if (AFichierBase.isEmpty()) return false;
  const auto echec = [ARaison](const QString& ATexte) {
    if (ARaison) *ARaison = ATexte;
    return false;
  };
  const auto echecSysteme = [&echec](int AErreur) { return echec(QString::fromLocal8Bit(std::strerror(AErreur))); };
  const QString nom = NomTemoin(AFichierBase);
  QByteArray image(int(PositionDebut), '\0');
  std::memcpy(image.data(), Marque, 8);
  qToLittleEndian<quint32>(VersionTemoin, image.data() + 8);
  FSequence = 1;
  const QByteArray emplacement = EncoderEmplacement(TEmplacement{FSequence, false, 0, 0, {}, {}});
  image.replace(int(PositionEmplacements + (FSequence % 2) * TailleEmplacement), TailleEmplacement, emplacement);
  const QByteArray debut =
      Utf8Borne(ASource, OctetsDebutMax - 64) + '\n' +
      QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toUtf8();
  FCompteInconnu = false;
  QByteArray champ(8, '\0');
  qToLittleEndian<quint32>(quint32(debut.size()), champ.data());
  qToLittleEndian<quint32>(Crc(debut.constData(), debut.size()), champ.data() + 4);
  image += champ + debut;
  // Made under its name at once (a leftover of a former run of ours replaced, a file of anyone
  // else left alone), written whole and synced with its folder before the first batch can be: a
  // crash, a power cut included, right after that batch finds it. A crash while it is written leaves
  // a witness that does not read, which still says that an import was cut.
  const QByteArray chemin = QFile::encodeName(nom);
  struct stat present {};
  if (::lstat(chemin.constData(), &present) == 0) {
    if (!S_ISREG(present.st_mode) || present.st_uid != ::geteuid())
      return echec(Format(LireChaine(TemoinImport_RS_NomPris_S), nom));
    if (::unlink(chemin.constData()) != 0) return echecSysteme(errno);
  }
  int d;
  do d = ::open(chemin.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  while (d < 0 && errno == EINTR);
  if (d < 0) return echecSysteme(errno);
  int erreur = 0;
  for (qsizetype fait = 0; !erreur && fait < image.size();) {
    const ssize_t n = ::pwrite(d, image.constData() + fait, size_t(image.size() - fait), off_t(fait));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) erreur = n == 0 ? ENOSPC : errno;
    else fait += n;
  }
  if (!erreur) {
    int r;
    do r = ::fdatasync(d);
    while (r != 0 && errno == EINTR);
    if (r != 0) erreur = errno;
  }
  if (!erreur && !SynchroniserDossierChemin(QFileInfo(nom).absolutePath())) erreur = errno;
  if (erreur) {
    ::close(d);
    ::unlink(chemin.constData());
    return echecSysteme(erreur);
  }
  FNom = nom;
  FDescripteur = d;
  FDebut = debut;
  return true;
}

bool TTemoinImport::PasserEnCompteInconnu() {
  FCompteInconnu = true;
  // No slot: nothing in it counts. The start of the import stays, to say which one was cut.
  QByteArray image(int(PositionDebut), '\0');
  std::memcpy(image.data(), Marque, 8);
  qToLittleEndian<quint32>(VersionTemoin, image.data() + 8);
  image[PositionCompteInconnu] = 1;
  QByteArray champ(8, '\0');
  qToLittleEndian<quint32>(quint32(FDebut.size()), champ.data());
  qToLittleEndian<quint32>(Crc(FDebut.constData(), FDebut.size()), champ.data() + 4);
  image += champ + FDebut;
  // Another file, whose pages the failed sync did not touch, takes the name; the failed one's
  // content is not to be trusted any more, whatever a later sync answers.
  if (RemplacerFichierDurable(FNom, image, S_IRUSR | S_IWUSR, false) != TResultatRemplacement::Fait) return false;
  return true;
}

void TTemoinImport::EcrireEmplacement(bool AEnCours, int32_t AImportees, const QString& ADesignation,
                                      int32_t AImporteesEnCours, const QString& ADesignationEnCours) {
  if (FDescripteur < 0 || FCompteInconnu) return;
  ++FSequence;
  const QByteArray o =
      EncoderEmplacement(TEmplacement{FSequence, AEnCours, AImportees, AImporteesEnCours, ADesignation, ADesignationEnCours});
  const off_t position = off_t(PositionEmplacements + (FSequence % 2) * TailleEmplacement);
  ssize_t r;
  do r = ::pwrite(FDescripteur, o.constData(), size_t(o.size()), position);
  while (r < 0 && errno == EINTR);
  // A slot not written leaves the other one, older, which still tells the truth. The slot that
  // announces a batch is synced before the batch is: after a power cut the witness never tells
  // less than the base kept (the slot that says a batch is on the disk goes with the next sync).
  if (!AEnCours) return;
  int erreur = r == o.size() ? 0 : (r < 0 ? errno : EIO);
  if (!erreur) {
    int s;
    do s = AppelsSystemeFichier().Synchroniser(FDescripteur);
    while (s != 0 && errno == EINTR);
    if (s != 0) erreur = errno;
  }
  if (!erreur) return;
  // The announcement may not be on the disk while the batch will be: the witness counts no more.
  if (PasserEnCompteInconnu()) return;
  // Not even that could be made durable: the batch must not be committed.
  const QString raison =
      Format(LireChaine(TemoinImport_RS_AvancementImpossible_SS), FNom, QString::fromLocal8Bit(std::strerror(erreur)));
  if (const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs())
    if (TNetBaseUtilisateurs* base = gestion->GetNetBase()) base->ArreterEcritures(raison);
  Journaliser(raison);
}

void TTemoinImport::Avancer(int32_t AImportees, const QString& ADesignation, int32_t AImporteesEnCours,
                            const QString& ADesignationEnCours) {
  EcrireEmplacement(!ADesignationEnCours.isEmpty(), AImportees, ADesignation, AImporteesEnCours, ADesignationEnCours);
}

void TTemoinImport::Terminer() {
  if (FDescripteur < 0) return;
  ::close(FDescripteur);
  FDescripteur = -1;
  const QByteArray chemin = QFile::encodeName(FNom);
  // Removed only while it is still the file made here.
  struct stat infos {};
  if (::lstat(chemin.constData(), &infos) == 0 && S_ISREG(infos.st_mode) && infos.st_uid == ::geteuid()) {
    ::unlink(chemin.constData());
    // An import that ended is never told as cut after a power cut.
    SynchroniserDossierChemin(QFileInfo(FNom).absolutePath());
  }
  FNom.clear();
}

// --- At the opening ------------------------------------------------------------------------------

QString SignalerImportCoupe(const QString& AFichierBase, bool ABaseRemplacee,
                            const std::function<QString()>& AChiffresBase) {
  if (AFichierBase.isEmpty()) return QString();
  const QString nom = TTemoinImport::NomTemoin(AFichierBase);
  const QByteArray chemin = QFile::encodeName(nom);
  const int d = Ouvrir(chemin, O_RDONLY | O_NONBLOCK);
  if (d < 0) return QString();
  struct stat infos {};
  if (!FichierAMoi(d, infos)) {
    // Not the program's: neither read nor removed.
    ::close(d);
    return QString();
  }
  QByteArray o;
  if (infos.st_size <= TailleTemoinMax) {
    o.resize(qsizetype(infos.st_size));
    qsizetype lus = 0;
    while (lus < o.size()) {
      const ssize_t n = ::pread(d, o.data() + lus, size_t(o.size() - lus), off_t(lus));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      lus += n;
    }
    o.truncate(lus);
  }
  ::close(d);

  QString source;
  QString date;
  bool debutLu = false;
  if (o.size() >= PositionDebut + 8 && std::memcmp(o.constData(), Marque, 8) == 0) {
    const qint64 longueur = qFromLittleEndian<quint32>(o.constData() + PositionDebut);
    const uint32_t crc = qFromLittleEndian<quint32>(o.constData() + PositionDebut + 4);
    if (longueur <= OctetsDebutMax && PositionDebut + 8 + longueur <= o.size() &&
        Crc(o.constData() + PositionDebut + 8, longueur) == crc) {
      const QString debut = QString::fromUtf8(o.constData() + PositionDebut + 8, longueur);
      const qsizetype saut = debut.lastIndexOf(u'\n');
      source = debut.left(saut);
      date = debut.mid(saut + 1);
      debutLu = saut >= 0;
    }
  }
  const bool compteInconnu = o.size() >= PositionDebut && std::memcmp(o.constData(), Marque, 8) == 0 &&
                             o.at(PositionCompteInconnu) == 1;
  TEmplacement dernier;
  bool lu = false;
  for (int i = 0; debutLu && !compteInconnu && i < 2; ++i) {
    TEmplacement e;
    if (DecoderEmplacement(o.constData() + PositionEmplacements + i * TailleEmplacement, e) &&
        (!lu || e.Sequence > dernier.Sequence)) {
      dernier = e;
      lu = true;
    }
  }
  QString texte;
  if (ABaseRemplacee) {
    // What the witness says was kept was kept in a base that is no longer the one in service.
    texte = debutLu ? Format(LireChaine(TemoinImport_RS_ImportCoupeBaseRemplacee_SS), source, date)
                    : Format(LireChaine(TemoinImport_RS_ImportCoupeBaseRemplaceeIllisible_S), nom);
  } else if (compteInconnu && debutLu) {
    // What the witness said may be less than what the base kept: the base's own figures instead.
    const QString chiffres = AChiffresBase ? AChiffresBase() : QString();
    texte = Format(LireChaine(TemoinImport_RS_ImportCoupeCompteInconnu_SSS), source, date,
                   chiffres.isEmpty() ? LireChaine(TemoinImport_RS_VoirBase) : chiffres);
  } else if (!lu) {
    texte = Format(LireChaine(TemoinImport_RS_ImportCoupeIllisible_S), debutLu ? source : nom);
  } else {
    const bool lignes = dernier.Importees > 0 || !dernier.Designation.isEmpty();
    if (dernier.EnCours)
      texte = lignes ? Format(LireChaine(TemoinImport_RS_ImportCoupeLotEnCours_SSSSSS), source, date,
                              FormatNombre(TemoinImport_RS_LignesImportees_D, dernier.Importees), dernier.Designation,
                              dernier.DesignationEnCours, FormatNombre(TemoinImport_RS_LignesImportees_D, dernier.ImporteesEnCours))
                     : Format(LireChaine(TemoinImport_RS_ImportCoupeSansLigneLotEnCours_SSSS), source, date,
                              dernier.DesignationEnCours, FormatNombre(TemoinImport_RS_LignesImportees_D, dernier.ImporteesEnCours));
    else
      texte = lignes ? Format(LireChaine(TemoinImport_RS_ImportCoupe_SSSS), source, date,
                              FormatNombre(TemoinImport_RS_LignesImportees_D, dernier.Importees), dernier.Designation)
                     : Format(LireChaine(TemoinImport_RS_ImportCoupeSansLigne_SS), source, date);
  }
  Journaliser(texte);
  AjouterAvertissementDemarrage(texte);
  // Said once.
  struct stat apres {};
  if (::lstat(chemin.constData(), &apres) == 0 && apres.st_ino == infos.st_ino && apres.st_dev == infos.st_dev) {
    ::unlink(chemin.constData());
    SynchroniserDossierChemin(QFileInfo(nom).absolutePath());
  }
  return texte;
}

QString TexteChiffresBase(const QString& AFichierBase, int32_t AUtilisateurs, const QString& ACopie,
                          int32_t AUtilisateursCopie) {
  QString texte =
      Format(LireChaine(TemoinImport_RS_ChiffresBase_SS), AFichierBase, FormatNombre(TemoinImport_RS_Utilisateurs_D, AUtilisateurs));
  if (!ACopie.isEmpty())
    texte += Format(LireChaine(TemoinImport_RS_ChiffresCopie_SS), ACopie,
                    FormatNombre(TemoinImport_RS_Utilisateurs_D, AUtilisateursCopie));
  return texte;
}

void DeclarerChainesTemoinImport() {
  TCatalogueChaines::Declarer({&TemoinImport_RS_ImportCoupe_SSSS, &TemoinImport_RS_ImportCoupeSansLigne_SS,
                               &TemoinImport_RS_ImportCoupeLotEnCours_SSSSSS,
                               &TemoinImport_RS_ImportCoupeSansLigneLotEnCours_SSSS, &TemoinImport_RS_ImportCoupeIllisible_S,
                               &TemoinImport_RS_NomPris_S, &TemoinImport_RS_ImportCoupeBaseRemplacee_SS,
                               &TemoinImport_RS_ImportCoupeBaseRemplaceeIllisible_S,
                               &TemoinImport_RS_ImportCoupeCompteInconnu_SSS, &TemoinImport_RS_AvancementImpossible_SS,
                               &TemoinImport_RS_VoirBase, &TemoinImport_RS_ChiffresBase_SS,
                               &TemoinImport_RS_ChiffresCopie_SS});
  TCatalogueChaines::Declarer({&TemoinImport_RS_LignesImportees_D, &TemoinImport_RS_Utilisateurs_D});
}
