#include "persistance_parametres.h"

#include "flux_fichier.h"

#include "chemins.h"
#include "dictionnaire_extensions.h"
#include "dossiers.h"
#include "format.h"
#include "formateur_xml.h"
#include "information_application.h"
#include "pile_gestion_message_simple.h"
#include "utilitaires_xml.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Racine = QStringLiteral("ROOT");
const QString AttributVersion = QStringLiteral("VERSION");

void SignalementParDefaut(const QString& ATitre, const QString& AMessage) {
  if (GetPileGestionMessageSimple())
    AfficherMessageSimple(true, AMessage, ATitre, GMS_InformationOk, GMS_BoutonFermer, nullptr, false, false);
  else
    qWarning("%s : %s", qUtf8Printable(ATitre), qUtf8Printable(AMessage));
}
TypeSignalementParametres GSignalement = &SignalementParDefaut;

// Creates the missing folders of the path; those created are private to the owner.
bool CreerDossierPrive(const QString& AChemin) {
  // Each level made is synced into its parent: a settings file is never put in a folder that a
  // power cut may take back.
  return CreerDossiersSynchronises(AChemin, 0700);
}

// A settings file that may be read: a plain file (not a link, not a named pipe) of this account or
// root that nobody else may write to. Another user's file could carry lowered security settings.
bool FichierDeConfiance(const QString& AChemin) {
  struct stat etat {};
  if (::lstat(QFile::encodeName(AChemin).constData(), &etat) != 0) return false;
  return S_ISREG(etat.st_mode) && (etat.st_uid == 0 || etat.st_uid == ::geteuid()) &&
         (etat.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A new settings document: the declaration and an empty "ROOT".
QDomDocument DocumentVide() {
  QDomDocument document;
  document.appendChild(
      document.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
  document.appendChild(document.createElement(Racine));
  return document;
}

}  // namespace

void DefinirSignalementParametres(TypeSignalementParametres ASignalement) {
  GSignalement = ASignalement ? ASignalement : &SignalementParDefaut;
}

TRef<IPersistanceParametresApplicatif> GetPersistanceParametresApplicatif() {
  return GetService<IPersistanceParametresApplicatif>();
}

void EnregistrerPersistanceParametres() {
  TCatalogueChaines::Declarer({&PersistanceParametresApplicatif_RS_ErreurLecture,
                               &PersistanceParametresApplicatif_RS_RootInvalide,
                               &PersistanceParametresApplicatif_RS_TitreMiseDeCote,
                               &PersistanceParametresApplicatif_RS_FichierMisDeCote,
                               &PersistanceParametresApplicatif_RS_FichierNonMisDeCote,
                               &PersistanceParametresApplicatif_RS_NomNonDurable,
                               &PersistanceParametresApplicatif_RS_VersionPrecedenteRefusee});
}

// --- TRecuperateurConfiguration ---

QString TRecuperateurConfiguration::DossierConfiguration() {
  const QString commun = TDirectory::SpecialFolder(CSIDL_COMMON_APPDATA);
  if (commun.isEmpty()) return QString();
  QString dossier = TPath::Make(commun, QStringLiteral("Velmora"));
  if (TRef<IInformationApplication> info = GetInformationApplication())
    dossier = TPath::Make(TPath::Make(dossier, info->GetNomProduit()), info->GetIdentifiantApplication());
  return dossier;
}

QString TRecuperateurConfiguration::FichierConfiguration() {
  const QString dossier = DossierConfiguration();
  if (dossier.isEmpty()) return QString();
  TypeVersion version;
  if (TRef<IInformationApplication> info = GetInformationApplication()) version = info->GetVersion();
  version = TypeVersion::Create(version, 2);
  return TPath::Make(dossier, Format(QStringLiteral("%d-%2d%s"), int(version.Numeros[0]), int(version.Numeros[1]),
                                     QStringLiteral(".mxcfg")));
}

QString TRecuperateurConfiguration::ChercherFichierAncienneVersion() {
  const QString dossier = DossierConfiguration();
  if (dossier.isEmpty()) return QString();
  TypeVersion version;
  if (TRef<IInformationApplication> info = GetInformationApplication()) version = info->GetVersion();
  version = TypeVersion::Create(version, 2);
  const std::pair<int, int> courante{version.Numeros[0], version.Numeros[1]};
  std::pair<int, int> meilleure{0, 0};
  QString resultat;
  for (const QString& nom : TDirectory::GetFiles(dossier, QStringLiteral("*.mxcfg"), true)) {
    const QString base = QFileInfo(nom).completeBaseName();
    const qsizetype tiret = base.indexOf(u'-');
    if (tiret < 0) continue;
    const std::optional<int32_t> a = LireEntierTexte(base.left(tiret));
    const std::optional<int32_t> b = LireEntierTexte(base.mid(tiret + 1));
    if (!a || !b) continue;
    const std::pair<int, int> v{*a & 0xFF, *b & 0xFF};
    if (v > meilleure && v < courante) {
      const QString chemin = TPath::Make(dossier, nom);
      if (!FichierDeConfiance(chemin)) {
        GSignalement(LireChaine(PersistanceParametresApplicatif_RS_TitreMiseDeCote),
                     Format(LireChaine(PersistanceParametresApplicatif_RS_VersionPrecedenteRefusee), chemin));
        continue;
      }
      meilleure = v;
      resultat = chemin;
    }
  }
  return resultat;
}

bool TRecuperateurConfiguration::SauvegarderConfiguration(const QDomDocument& ADocument) {
  const QString fichier = FichierConfiguration();
  if (fichier.isEmpty() || ADocument.isNull()) return false;
  if (!CreerDossierPrive(QFileInfo(fichier).absolutePath())) return false;
  return EnregistrerFichierXML(fichier, ADocument);
}

QDomDocument TRecuperateurConfiguration::ChargerAncienneConfiguration() {
  const QString fichier = ChercherFichierAncienneVersion();
  if (fichier.isEmpty()) return QDomDocument();
  QDomDocument document;
  if (!ChargerFichierXML(fichier, document) || document.documentElement().tagName() != Racine) return QDomDocument();
  return document;
}

// --- TPersistanceParametresApplicatif ---

QString TPersistanceParametresApplicatif::FichierParametresParDefaut() {
  const QFileInfo programme(CheminExecutable());
  const QString nom = programme.completeBaseName() + QStringLiteral(".xcfg");
  const QString dossier = programme.absolutePath();
  if (!dossier.isEmpty() && dossier != QLatin1String("/") && QFileInfo(dossier).isWritable())
    return TPath::Make(dossier, nom);
  const QString etat = qEnvironmentVariable("STATE_DIRECTORY").section(QLatin1Char(':'), 0, 0);
  if (!etat.isEmpty()) return TPath::Make(etat, nom);
  const QString donnees = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return TPath::Make(TPath::Make(donnees, QStringLiteral("Velmora")), nom);
}

TPersistanceParametresApplicatif::TPersistanceParametresApplicatif(const QString& AFichier,
                                                                   const TRef<IRecuperateurConfiguration>& ARecuperateur)
    : TObjetInterfacable(true),
      FRecuperateur(ARecuperateur),
      FFichier(AFichier.isEmpty() ? FichierParametresParDefaut() : AFichier) {
  Charger();
}

void TPersistanceParametresApplicatif::Charger() {
  FDocument = QDomDocument();
  FDocumentAncien = QDomDocument();
  if (QFileInfo(FFichier).isFile()) {
    QDomDocument document;
    TypeErreurXML erreur;
    if (!ChargerFichierXML(FFichier, document, &erreur)) {
      MettreDeCote(LireChaine(PersistanceParametresApplicatif_RS_ErreurLecture) + QStringLiteral(" : ") + erreur.Texte());
    } else if (document.documentElement().tagName() != Racine) {
      MettreDeCote(LireChaine(PersistanceParametresApplicatif_RS_RootInvalide));
    } else {
      FDocument = document;
      FDocumentEnregistre = FDocument.cloneNode(true).toDocument();
      return;
    }
  }
  FDocument = DocumentVide();
  FDocumentEnregistre = FDocument.cloneNode(true).toDocument();
  if (FRecuperateur) FDocumentAncien = FRecuperateur->ChargerAncienneConfiguration();
}

// The unreadable file is renamed beside itself, so that nothing of it is lost and the next save
// does not replace it.
void TPersistanceParametresApplicatif::MettreDeCote(const QString& ARaison) {
  const QString horodatage = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString cible = FFichier + QStringLiteral(".corrompu-") + horodatage;
  for (int i = 2; QFileInfo::exists(cible) || QFileInfo(cible).isSymLink(); ++i)
    cible = FFichier + QStringLiteral(".corrompu-") + horodatage + QLatin1Char('-') + QString::number(i);
  const QString titre = LireChaine(PersistanceParametresApplicatif_RS_TitreMiseDeCote);
  if (QFile::rename(FFichier, cible)) {
    // The name it went to stays only once the folder is synced.
    (void)SynchroniserDossierChemin(QFileInfo(FFichier).absolutePath());
    FMiseDeCote = cible;
    FRaisonMiseDeCote = ARaison;
    GSignalement(titre, Format(LireChaine(PersistanceParametresApplicatif_RS_FichierMisDeCote), FFichier, ARaison, cible));
  } else {
    FFichierProtege = true;
    GSignalement(titre, Format(LireChaine(PersistanceParametresApplicatif_RS_FichierNonMisDeCote), FFichier, ARaison));
  }
}

void TPersistanceParametresApplicatif::Recharger() {
  FFichierProtege = false;
  FMiseDeCote.clear();
  FRaisonMiseDeCote.clear();
  Charger();
}

QDomElement TPersistanceParametresApplicatif::GetRacine() {
  return FDocument.isNull() ? QDomElement() : FDocument.documentElement();
}

bool TPersistanceParametresApplicatif::Enregistrer() {
  // An unreadable file that could not be set aside is never written over.
  if (FFichierProtege || FDocument.isNull()) return false;
  // A save that fails leaves the settings as the file holds them, in memory too: what it carried is
  // not written by a later save of another section as if it had been saved.
  const auto echec = [this] {
    FDocument = FDocumentEnregistre.cloneNode(true).toDocument();
    return false;
  };
  try {
    if (TRef<IInformationApplication> info = GetInformationApplication())
      GetRacine().setAttribute(AttributVersion, info->GetVersion().EnChaine(QStringLiteral(".")));
    if (!CreerDossierPrive(QFileInfo(FFichier).absolutePath())) return echec();
    // Written whole beside it, synced, renamed over it and its folder synced, every error seen.
    QString erreur;
    bool nomNonDurable = false;
    if (!EnregistrerFichierXML(FFichier, FDocument, &erreur, QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                               &nomNonDurable)) {
      GSignalement(LireChaine(PersistanceParametresApplicatif_RS_TitreMiseDeCote), erreur);
      return echec();
    }
    // The new file holds the name, but its folder could not be synced: the settings are saved as
    // far as every reader and a clean restart go (told failed, they would come back at the next
    // start); that a power cut may still bring back the former ones is said.
    if (nomNonDurable)
      GSignalement(LireChaine(PersistanceParametresApplicatif_RS_TitreMiseDeCote),
                   Format(LireChaine(PersistanceParametresApplicatif_RS_NomNonDurable), FFichier, erreur));
  } catch (const std::exception&) {
    return echec();
  }
  FDocumentEnregistre = FDocument.cloneNode(true).toDocument();
  if (FRecuperateur) {
    try {
      FRecuperateur->SauvegarderConfiguration(FDocument);
    } catch (const std::exception&) {
      // The copy is a convenience for a later version; the settings themselves are saved.
    }
  }
  return true;
}

bool TPersistanceParametresApplicatif::LireSection(const QString& ATag, QDomElement& ANode, int& AVersion,
                                                   bool& AAncienneVersion) {
  AVersion = 1;
  AAncienneVersion = false;
  ANode = SelectionnerNoeud(GetRacine(), ATag).toElement();
  if (ANode.isNull() && !FDocumentAncien.isNull()) {
    ANode = SelectionnerNoeud(FDocumentAncien.documentElement(), ATag).toElement();
    AAncienneVersion = !ANode.isNull();
  }
  if (ANode.isNull()) return false;
  AVersion = LireEntierTexte(ANode.attribute(AttributVersion)).value_or(1);
  return true;
}

void TPersistanceParametresApplicatif::EcrireSection(const QString& ATag, int AVersion, QDomElement& ANode,
                                                     bool AReinitialiser) {
  const QDomElement racine = GetRacine();
  if (racine.isNull()) throw EExceptionXML(LireChaine(SNoeudXMLAbsent));
  ANode = SelectionnerNoeud(racine, ATag).toElement();
  if (!ANode.isNull() && AReinitialiser) {
    TXMLFormateur::SupprimerElement(ANode);
    ANode = QDomElement();
  }
  if (ANode.isNull()) TXMLFormateur::AjouterElement(racine, ATag, ANode, -1);
  if (AVersion != 0) ANode.setAttribute(AttributVersion, AVersion);
}
