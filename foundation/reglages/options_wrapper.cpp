/*
 * Binds program variables to a tree of named option values, keeps a second tree of their defaults
 * and one description per option, and saves or loads the value tree as an XML file in the options
 * folder. Initialiser empties everything and calls BindOptions in mlInitWrapper mode: there each
 * Bind copies its variable and its default into the two trees and records a description. Valider
 * calls BindOptions in mlValidWrapper mode, where each Bind copies the stored value back into its
 * variable. The numbered listing walks the leaves of the value tree through a cached name list
 * that is rebuilt when the tree changes. FromFile reads and checks the whole file before any
 * variable changes, and renames a file it cannot use.
 */
#include "options_wrapper.h"

#include "chemins.h"
#include "comparaison_textes.h"
#include "date_heure.h"
#include "encodage_set_of.h"
#include "format.h"
#include "pile_gestion_message_simple.h"
#include "sauvegardeur_xml.h"
#include "utilitaires_xml.h"

#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// An options file is a few kilobytes; anything far larger is not one.
constexpr qint64 TailleMaximaleFichier = 4 * 1024 * 1024;

#ifdef NDEBUG
// Release builds start outside the development configuration, so FromFile asks before reading and
// applies the sensitive-option check. DefinirConfigurationDeveloppement can change this at run
// time.
bool FDeveloppement = false;
#else
bool FDeveloppement = true;
#endif

TypeJournalOptions& Journal() {
  // A function-local static, so the journal exists before any caller needs it at start-up; while
  // it tests false, Signaler writes to qWarning instead.
  static TypeJournalOptions journal;
  return journal;
}

void Signaler(const QString& AMessage) {
  if (Journal())
    Journal()(AMessage);
  else
    qWarning("%s", qUtf8Printable(AMessage));
}

bool ProprietaireAdministrateur(const struct stat& AEtat) {
  // The owner must be root or the process's effective user, and neither the group nor others may
  // write: mode 0644 passes, 0664 does not.
  return (AEtat.st_uid == 0 || AEtat.st_uid == ::geteuid()) && (AEtat.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool ConfigurationDeveloppement() { return FDeveloppement; }
void DefinirConfigurationDeveloppement(bool ADeveloppement) { FDeveloppement = ADeveloppement; }
void DefinirJournalOptions(TypeJournalOptions AJournal) { Journal() = std::move(AJournal); }

bool FichierAdministrateur(const QString& AChemin) {
  const QByteArray fichier = QFile::encodeName(AChemin);
  struct stat etat {};
  // lstat is used so that a symbolic link at the path is refused instead of followed; the file
  // must be a regular file. Its folder must then pass the same owner and mode test, since whoever
  // can write the folder could replace the file.
  if (::lstat(fichier.constData(), &etat) != 0 || !S_ISREG(etat.st_mode) || !ProprietaireAdministrateur(etat))
    return false;
  const QByteArray dossier = QFile::encodeName(QFileInfo(AChemin).absolutePath());
  struct stat etatDossier {};
  return ::stat(dossier.constData(), &etatDossier) == 0 && S_ISDIR(etatDossier.st_mode) &&
         ProprietaireAdministrateur(etatDossier);
}

QString DossierOptions() {
  // ORB_DOSSIER_OPTIONS replaces the executable's folder, and a trailing slash is added when it is
  // missing, so FichierSauvegarde can append the file name directly.
  QString d = qEnvironmentVariable("ORB_DOSSIER_OPTIONS");
  if (d.isEmpty()) return RepertoireExecutable();
  return d.endsWith(u'/') ? d : d + u'/';
}

// --- TOptionsWrapper ---

TOptionsWrapper::TOptionsWrapper(const QString& ANomOptions) : FNomOptions(ANomOptions) {}
TOptionsWrapper::~TOptionsWrapper() = default;

TAutreInfo& TOptionsWrapper::AjouterInfo(const QString& APathProp, const QString& ADescr) {
  // Each description is held by a unique_ptr, so the reference returned stays valid when later
  // appends move the vector's elements.
  auto info = std::make_unique<TAutreInfo>();
  info->Description = ADescr;
  TAutreInfo& r = *info;
  FAutresInfos.emplace_back(APathProp, std::move(info));
  return r;
}

const TAutreInfo& TOptionsWrapper::InfoOption(const QString& APathProp) const {
  if (const TAutreInfo* info = ChercherInfo(APathProp)) return *info;
  // An undeclared path raises EListError with index -1, the same error as a row out of range.
  throw EListError(Format(LireChaine(SListIndexError), -1));
}

bool TOptionsWrapper::OptionDeclaree(const QString& APathProp) const {
  // The option itself, or an option of the sub-tree kind that holds it.
  for (qsizetype fin = APathProp.size(); fin > 0; fin = APathProp.lastIndexOf(u'.', fin - 1))
    if (ChercherInfo(APathProp.left(fin))) return true;
  return false;
}

const TAutreInfo* TOptionsWrapper::ChercherInfo(const QString& APathProp) const {
  // The index is remade when the list's length changed: the wrapper only appends to it or empties it.
  if (FTailleIndexInfos != FAutresInfos.size()) {
    FIndexInfos.clear();
    // The index is filled from the last entry to the first, so when two names fold to the same
    // key, the first one declared is inserted last.
    for (std::size_t i = FAutresInfos.size(); i-- > 0;) FIndexInfos.insert(FAutresInfos[i].first.toCaseFolded(), i);
    FTailleIndexInfos = FAutresInfos.size();
  }
  // The index is a shortcut; the project's comparison decides.
  const auto trouve = FIndexInfos.constFind(APathProp.toCaseFolded());
  // A miss, or a position that no longer fits, falls through to the full scan, so a name the
  // folded key does not find is still found by the comparison.
  if (trouve != FIndexInfos.constEnd() && trouve.value() < FAutresInfos.size() &&
      TextesEgauxSansCasse(FAutresInfos[trouve.value()].first, APathProp))
    return FAutresInfos[trouve.value()].second.get();
  for (const auto& [nom, info] : FAutresInfos)
    if (TextesEgauxSansCasse(nom, APathProp)) return info.get();
  return nullptr;
}

namespace {
// The two sides of every Bind: the variable into the trees, or the stored value into the variable.
template <class T>
void LierValeur(TOptionsWrapper& AWrapper, const QString& APathProp, T& AVal, const T& AValDef, TypeModeLiaison AMode,
                T (TypeValeurProp::*ALire)() const) {
  // Declaration copies the variable's current value as well as its default, so the value tree
  // starts with what the program holds. In any other mode the variable is left unchanged when the
  // path is absent.
  if (AMode == mlInitWrapper) {
    AWrapper.FValeurOptions.Ajouter(APathProp, AVal);
    AWrapper.FValeursParDefaut.Ajouter(APathProp, AValDef);
  } else if (const TProprietes::TValeurProp* v = AWrapper.FValeurOptions.Chercher(APathProp)) {
    AVal = (v->FValeur.*ALire)();
  }
}
}  // namespace

void TOptionsWrapper::Bind(const QString& APathProp, int32_t& AVal, int32_t AValDef, const QString& ADescr,
                           TypeModeLiaison AMode) {
  LierValeur(*this, APathProp, AVal, AValDef, AMode, &TypeValeurProp::AsInteger);
  if (AMode == mlInitWrapper) AjouterInfo(APathProp, ADescr);
}
void TOptionsWrapper::Bind(const QString& APathProp, uint32_t& AVal, uint32_t AValDef, const QString& ADescr,
                           TypeModeLiaison AMode) {
  LierValeur(*this, APathProp, AVal, AValDef, AMode, &TypeValeurProp::AsCardinal);
  if (AMode == mlInitWrapper) AjouterInfo(APathProp, ADescr);
}
void TOptionsWrapper::Bind(const QString& APathProp, int64_t& AVal, int64_t AValDef, const QString& ADescr,
                           TypeModeLiaison AMode) {
  LierValeur(*this, APathProp, AVal, AValDef, AMode, &TypeValeurProp::AsInt64);
  if (AMode == mlInitWrapper) AjouterInfo(APathProp, ADescr);
}
void TOptionsWrapper::Bind(const QString& APathProp, long double& AVal, long double AValDef, const QString& ADescr,
                           TypeModeLiaison AMode) {
  LierValeur(*this, APathProp, AVal, AValDef, AMode, &TypeValeurProp::AsExtended);
  if (AMode == mlInitWrapper) AjouterInfo(APathProp, ADescr);
}
void TOptionsWrapper::Bind(const QString& APathProp, TDateTimeProp& AVal, TDateTimeProp AValDef, const QString& ADescr,
                           TypeModeLiaison AMode) {
  if (AMode == mlInitWrapper) {
    FValeurOptions.Ajouter(APathProp, AVal);
    FValeursParDefaut.Ajouter(APathProp, AValDef);
    AjouterInfo(APathProp, ADescr);
  } else if (const TProprietes::TValeurProp* v = FValeurOptions.Chercher(APathProp)) {
    // Only the Valeur member is set from the stored date.
    AVal.Valeur = v->FValeur.AsTDateTime();
  }
}
void TOptionsWrapper::Bind(const QString& APathProp, QString& AVal, const QString& AValDef, const QString& ADescr,
                           TypeModeLiaison AMode) {
  LierValeur(*this, APathProp, AVal, AValDef, AMode, &TypeValeurProp::AsString);
  if (AMode == mlInitWrapper) AjouterInfo(APathProp, ADescr);
}
void TOptionsWrapper::Bind(const QString& APathProp, bool& AVal, bool AValDef, const QString& ADescr,
                           TypeModeLiaison AMode) {
  LierValeur(*this, APathProp, AVal, AValDef, AMode, &TypeValeurProp::AsBoolean);
  if (AMode == mlInitWrapper) AjouterInfo(APathProp, ADescr);
}
void TOptionsWrapper::Bind(const QString& APathProp, TProprietes& AVal, const TProprietes& AValDef,
                           const QString& ADescr, TypeModeLiaison AMode) {
  if (AMode == mlInitWrapper) {
    FValeurOptions.Ajouter(APathProp, AVal);
    FValeursParDefaut.Ajouter(APathProp, AValDef);
    AjouterInfo(APathProp, ADescr);
  } else if (const TProprietes::TValeurProp* v = FValeurOptions.Chercher(APathProp)) {
    AVal = v->FValeur.AsProprietes();
  }
}

namespace {
// Reads an enumeration of 1, 2 or 4 bytes as an integer; any other size is read as 4 bytes.
// LierChamp passes only 1, 2 or 4.
int32_t LireOrdinal(const void* AVal, int32_t ATaille) {
  switch (ATaille) {
    case 1: return *static_cast<const uint8_t*>(AVal);
    case 2: return *static_cast<const uint16_t*>(AVal);
    default: return int32_t(*static_cast<const uint32_t*>(AVal));
  }
}
// The ordinal is at most 255 here, because BindEnumBrut reduces the stored value to a byte.
void EcrireOrdinal(void* AVal, int32_t ATaille, uint8_t AOrdinal) {
  switch (ATaille) {
    case 1: *static_cast<uint8_t*>(AVal) = AOrdinal; break;
    case 2: *static_cast<uint16_t*>(AVal) = AOrdinal; break;
    default: *static_cast<uint32_t*>(AVal) = AOrdinal; break;
  }
}
}  // namespace

void TOptionsWrapper::BindEnumBrut(const QString& APathProp, void* AVal, const void* AValDef, int32_t ATaille,
                                   const QString& ADescr, const TypeInfoType* ATypeInfoEnum, TypeModeLiaison AMode) {
  if (AMode == mlInitWrapper) {
    FValeurOptions.Ajouter(APathProp, LireOrdinal(AVal, ATaille));
    FValeursParDefaut.Ajouter(APathProp, LireOrdinal(AValDef, ATaille));
    TAutreInfo& info = AjouterInfo(APathProp, ADescr);
    if (ATypeInfoEnum) {
      info.StrDuType = ATypeInfoEnum->NomType();
      for (const QString& n : ATypeInfoEnum->NomsEnumeration()) info.ListeEnum.Append(n);
    }
    return;
  }
  const TProprietes::TValeurProp* v = FValeurOptions.Chercher(APathProp);
  if (!v) return;
  // The stored integer is cut to its low byte before the range check: 258 becomes 2.
  const uint8_t ordinal = uint8_t(v->FValeur.AsInteger());
  // A value the enumeration does not have would reach every switch over it.
  if (ATypeInfoEnum && ATypeInfoEnum->Genre == TTypeKind::tkEnumeration &&
      (ordinal < ATypeInfoEnum->ValeurMin || ordinal > ATypeInfoEnum->ValeurMax))
    throw EExceptionPropriete(
        Format(LireChaine(SOptionsEnumerationHorsLimites), int(ordinal), ATypeInfoEnum->NomType(), APathProp));
  EcrireOrdinal(AVal, ATaille, ordinal);
}

void TOptionsWrapper::BindSet(const QString& APathProp, void* AVal, const void* AValDef, const QString& ADescr,
                              int32_t ATaille, const TypeInfoType* ATypeInfoSetof, TypeModeLiaison AMode) {
  // Set sizes are held to 0..32 bytes; 32 bytes are 256 bits, the largest set.
  const int32_t taille = std::clamp<int32_t>(ATaille, 0, 32);
  if (AMode == mlInitWrapper) {
    FValeurOptions.AjouterSet(APathProp, AVal, taille);
    FValeursParDefaut.AjouterSet(APathProp, AValDef, taille);
    TAutreInfo& info = AjouterInfo(APathProp, ADescr);
    if (ATypeInfoSetof) {
      info.StrDuType = ATypeInfoSetof->NomType();
      if (ATypeInfoSetof->TypeElement)
        for (const QString& n : ATypeInfoSetof->TypeElement->NomsEnumeration()) info.ListeEnum.Append(n);
    }
    return;
  }
  FValeurOptions.GetSet(APathProp, AVal, taille);
}

void TOptionsWrapper::LierChamp(const QString& ANom, const QString& ADescr, const TypeInfoType* AType, void* AVal,
                                const void* AValDef, TypeModeLiaison AMode) {
  // A type that matches none of the cases below is ignored without error, and so is an enumeration
  // of 3 bytes or of more than 4.
  if (!AType) return;
  if (AType == &TypeInfoBoolean) {
    Bind(ANom, *static_cast<bool*>(AVal), *static_cast<const bool*>(AValDef), ADescr, AMode);
  } else if (AType == &TypeInfoCardinal) {
    Bind(ANom, *static_cast<uint32_t*>(AVal), *static_cast<const uint32_t*>(AValDef), ADescr, AMode);
  } else if (AType == &TypeInfoInteger) {
    Bind(ANom, *static_cast<int32_t*>(AVal), *static_cast<const int32_t*>(AValDef), ADescr, AMode);
  } else if (AType == &TypeInfoUnicodeString) {
    Bind(ANom, *static_cast<QString*>(AVal), *static_cast<const QString*>(AValDef), ADescr, AMode);
  } else if (AType->Genre == TTypeKind::tkEnumeration && AType->TailleMemoire >= 1 && AType->TailleMemoire <= 4 &&
             AType->TailleMemoire != 3) {
    BindEnumBrut(ANom, AVal, AValDef, AType->TailleMemoire, ADescr, AType, AMode);
  } else if (AType->Genre == TTypeKind::tkSet) {
    BindSet(ANom, AVal, AValDef, ADescr, AType->TailleMemoire, AType, AMode);
  }
}

void TOptionsWrapper::Vider() {
  FValeurOptions.Vider();
  FValeursParDefaut.Vider();
  FAutresInfos.clear();
  // size_t(-1) never equals a list length, so the next ChercherInfo rebuilds its index, even for
  // an empty list.
  FTailleIndexInfos = std::size_t(-1);
  OublierNomsFeuilles();
}

void TOptionsWrapper::Initialiser() {
  Vider();
  // Every variable is declared again into the emptied trees, so both trees and the descriptions
  // reflect the variables as they are now.
  BindOptions(mlInitWrapper);
  OublierNomsFeuilles();
}

// Copies the stored values into the variables. An exception from a Bind, such as an enumeration
// value out of range, reaches the caller with the earlier variables already set.
void TOptionsWrapper::Valider() { BindOptions(mlValidWrapper); }

void TOptionsWrapper::AddSubTree(const QString& ANomClef) {
  for (TProprietes* t : {&FValeurOptions, &FValeursParDefaut})
    if (!t->ProprieteExiste(ANomClef)) t->Ajouter(ANomClef, TProprietes());
  OublierNomsFeuilles();
}

int TOptionsWrapper::NbOptions() const {
  int nombre = 0;
  TProprietes::TEnumerateurProprietes e = FValeurOptions.GetEnumerator();
  while (e.MoveNext()) ++nombre;
  // The tree was changed from outside the wrapper: the names are made again at the next row.
  if (!FNomsFeuillesValides || std::size_t(nombre) != FNomsFeuilles.size()) OublierNomsFeuilles();
  return nombre;
}

const std::vector<QString>& TOptionsWrapper::NomsFeuilles() const {
  if (!FNomsFeuillesValides) {
    FNomsFeuilles.clear();
    TProprietes::TEnumerateurProprietes e = FValeurOptions.GetEnumerator();
    while (e.MoveNext()) FNomsFeuilles.push_back(e.Current().PathProp);
    FNomsFeuillesValides = true;
  }
  return FNomsFeuilles;
}

TProprietes::TypeCoupleEnumere TOptionsWrapper::OptionNumero(int ANumero) const {
  // Two tries: a stale name list (a row out of range, a name no longer found, or a name that now
  // holds a sub-tree) is dropped and rebuilt once before EListError is raised.
  for (int essai = 0; essai < 2; ++essai) {
    const std::vector<QString>& noms = NomsFeuilles();
    if (ANumero < 0 || size_t(ANumero) >= noms.size()) {
      if (essai == 0) {
        OublierNomsFeuilles();
        continue;
      }
      throw EListError(Format(LireChaine(SListIndexError), ANumero));
    }
    const QString& nom = noms[size_t(ANumero)];
    try {
      // One look-up: the name is there unless the tree was changed from outside.
      TypeValeurProp valeur = FValeurOptions.GetAvecException(nom);
      if (valeur.TypeProp() != tvProprietes) return {nom, std::move(valeur)};
    } catch (const Exception&) {
    }
    OublierNomsFeuilles();
  }
  throw EListError(Format(LireChaine(SListIndexError), ANumero));
}

QString TOptionsWrapper::StrIdentifiant(int ANumero) const { return OptionNumero(ANumero).PathProp; }

QString TOptionsWrapper::StrDescription(int ANumero) const {
  return InfoOption(OptionNumero(ANumero).PathProp).Description;
}

QString TOptionsWrapper::StrType(int ANumero) const {
  const TProprietes::TypeCoupleEnumere o = OptionNumero(ANumero);
  const TAutreInfo& info = InfoOption(o.PathProp);
  if (!info.StrDuType.isEmpty()) return info.StrDuType;
  // Names indexed by TypeProp(); only options for which BindEnumBrut or BindSet recorded no type
  // name reach this table.
  static const char* const noms[] = {"Integer", "Cardinal", "Int64",   "Extended", "STRING",
                                     "Boolean", "Proprietes", "Set", "Blob",     "TDateTime"};
  return QString::fromLatin1(noms[o.ValeurProp.TypeProp()]);
}

QString TOptionsWrapper::StrValeur(int ANumero) const {
  const TProprietes::TypeCoupleEnumere o = OptionNumero(ANumero);
  const TypeValeurProp& v = o.ValeurProp;
  switch (v.TypeProp()) {
    case tvInteger: {
      const TAutreInfo& info = InfoOption(o.PathProp);
      const int32_t n = v.AsInteger();
      // An integer with enumeration names shows the name when the value is in range: value 2 with
      // names A, B, C shows C, and value 5 shows 5.
      if (info.ListeEnum.Count() > 0 && n >= 0 && n < info.ListeEnum.Count()) return info.ListeEnum[n];
      return QString::number(n);
    }
    case tvCardinal: return QString::number(v.AsCardinal());
    case tvInt64: return QString::number(v.AsInt64());
    case tvExtended: return FormatReelGeneral(v.AsExtended(), 15, ParametresFormat().SeparateurDecimal);
    case tvString: return v.AsString();
    case tvBoolean: return v.AsBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case tvProprietes: return QStringLiteral("...");
    case tvBlob: return QStringLiteral("Blob");
    case tvTDateTime: {
      const double jours = std::trunc(v.AsTDateTime());
      // Only whole days count. A value that is not finite, or lies beyond 3,000,000 days from the
      // date origin, gives an empty text before it is converted to a day count.
      if (!std::isfinite(jours) || std::fabs(jours) > 3.0e6) return QString();
      return OrigineDatesHeures().addDays(qint64(jours)).toString(QStringLiteral("dd/MM/yyyy"));
    }
    case tvSet: {
      const TAutreInfo& info = InfoOption(o.PathProp);
      const TypeByteSet& s = v.AsSet();
      if (info.ListeEnum.Count() == 0) {
        QString texte;
        TEncodageSetOf::EncoderSetOfEnCHaine(texte, s);
        return texte;
      }
      QStringList membres;
      for (int i = 0; i < 256; ++i)
        if ((s[size_t(i / 8)] >> (i % 8)) & 1) membres << (i < info.ListeEnum.Count() ? info.ListeEnum[i] : QString::number(i));
      return u'[' + membres.join(QStringLiteral(", ")) + u']';
    }
  }
  return QString();
}

bool TOptionsWrapper::EstValeurParDefaut(int ANumero) const {
  const TProprietes::TypeCoupleEnumere o = OptionNumero(ANumero);
  if (!FValeursParDefaut.ProprieteExiste(o.PathProp)) return false;
  // An option with no default entry is never at its default; otherwise the stored value and the
  // default are compared with ==.
  return o.ValeurProp == FValeursParDefaut.GetAvecException(o.PathProp);
}

bool TOptionsWrapper::EditerOptionNumero(int ANumero, QObject* AParent) {
  const TProprietes::TypeCoupleEnumere o = OptionNumero(ANumero);
  if (o.ValeurProp.TypeProp() == tvBoolean) {
    // A Boolean is toggled in place without any editor, so its row never needs
    // FOptionSaisiesDiverses.
    FValeurOptions.Affecter(o.PathProp, !o.ValeurProp.AsBoolean());
    return true;
  }
  // With no value editor, options other than Booleans cannot be edited, and the answer is false.
  if (!FOptionSaisiesDiverses) return false;
  const TAutreInfo& info = InfoOption(o.PathProp);
  TypeValeurProp valeur = o.ValeurProp;
  const QString titre = Format(LireChaine(SOptionsModification), o.PathProp, StrType(ANumero));
  // The option is stored only when the user confirms, and only with a value of its own kind; the
  // answer is true once the editor was shown, confirmed or not.
  if (FOptionSaisiesDiverses->SaisirValeur(valeur, titre, info.ListeEnum, AParent) &&
      valeur.TypeProp() == o.ValeurProp.TypeProp())
    FValeurOptions.Affecter(o.PathProp, valeur);
  return true;
}

bool TOptionsWrapper::AffecterValeurParDefautAOptionNumero(int ANumero) {
  const TProprietes::TypeCoupleEnumere o = OptionNumero(ANumero);
  // GetAvecException raises when the option has no default, and the value is then left unchanged.
  FValeurOptions.Affecter(o.PathProp, FValeursParDefaut.GetAvecException(o.PathProp));
  return true;
}

QString TOptionsWrapper::FichierSauvegarde() const { return DossierOptions() + FNomOptions + QStringLiteral(".xml"); }

bool TOptionsWrapper::ToFile() {
  const QString chemin = FichierSauvegarde();
  try {
    QDomDocument document;
    document.appendChild(
        document.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement racine = document.createElement(QStringLiteral("Options"));
    document.appendChild(racine);
    TSauvegardeurXML::EcrireXML(FValeurOptions, racine);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous options file as it was.
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly)) {
      Signaler(Format(LireChaine(SOptionsEchecEnregistrement), chemin, fichier.errorString()));
      return false;
    }
    const QByteArray contenu = document.toByteArray(2);
    // A short write also counts as a failure: commit is not reached, and the uncommitted file is
    // discarded when fichier goes out of scope.
    if (fichier.write(contenu) != contenu.size() || !fichier.commit()) {
      Signaler(Format(LireChaine(SOptionsEchecEnregistrement), chemin, fichier.errorString()));
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    // An exception while the XML is built is reported like a write error, with the exception's
    // text.
    Signaler(Format(LireChaine(SOptionsEchecEnregistrement), chemin, QString::fromUtf8(e.what())));
    return false;
  }
}

void TOptionsWrapper::MettreDeCote(const QString& AChemin, const QString& ARaison) {
  // The suffix adds the current time as yyyyMMdd-HHmmss. When that name is taken, -1 and up to -99
  // are appended.
  const QString base = AChemin + QStringLiteral(".invalide-") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString cible = base;
  for (int i = 1; QFileInfo::exists(cible) && i < 100; ++i) cible = base + u'-' + QString::number(i);
  // When every suffix tried is taken, or the rename fails, the file stays at its path and the
  // journal says that it could not be moved.
  if (!QFileInfo::exists(cible) && QFile::rename(AChemin, cible))
    Signaler(Format(LireChaine(SOptionsFichierMisDeCote), AChemin, ARaison, cible));
  else
    Signaler(Format(LireChaine(SOptionsFichierNonRenomme), AChemin, ARaison));
}

namespace {

// The leaves of a tree read from a file with their full dotted names. A name is empty when the
// file's element had none: the leaves under it have no name that leads to them, and are counted
// with the unknown ones (named with the empty part, such as ".SMS.Port").
void FeuillesParChemin(const TProprietes& AArbre, const QString& APrefixe, int ANiveau, bool AInjoignable,
                       std::vector<TProprietes::TypeCoupleEnumere>& AFeuilles, QStringList& AInjoignables) {
  for (int i = 0; i < AArbre.NbProprietes(); ++i) {
    QString nom;
    TypeValeurProp valeur;
    AArbre.GetPropNumero(i, nom, valeur);
    // Top-level names stand alone, and deeper ones get the parent's path and a dot. An element
    // with no name at level 0 gives an empty path, and the leaves below it get paths such as
    // .SMS.Port.
    const QString chemin = ANiveau == 0 ? nom : APrefixe + u'.' + nom;
    // Once an element on the way has no name, every leaf below it is unreachable.
    const bool injoignable = AInjoignable || nom.isEmpty();
    if (valeur.TypeProp() == tvProprietes)
      FeuillesParChemin(valeur.AsProprietes(), chemin, ANiveau + 1, injoignable, AFeuilles, AInjoignables);
    else if (injoignable)
      AInjoignables << chemin;
    else
      AFeuilles.push_back({chemin, std::move(valeur)});
  }
}

}  // namespace

bool TOptionsWrapper::FromFile() {
  const QString chemin = FichierSauvegarde();
  try {
    if (!QFileInfo::exists(chemin)) return false;
    // In the development configuration the file is read without asking.
    if (!ConfigurationDeveloppement()) {
      // Without a screen nobody can answer: the file is not read, and the journal says so.
      if (!QuelquUnPeutRepondre()) {
        Signaler(Format(LireChaine(SOptionsNonConfirme), chemin));
        return false;
      }
      // mrNo is the answer given when nobody sees the box, so the file is read only on an explicit
      // Yes.
      const int32_t reponse =
          AfficherMessageSimple(true, Format(LireChaine(SOptionsQuestionLecture), NomClasse()), QString(),
                                GMS_Confirmation, GMS_BoutonOui | GMS_BoutonNon, nullptr, false, true, mrNo);
      if (reponse != mrYes) return false;
    }

    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly)) {
      Signaler(Format(LireChaine(SOptionsFichierIllisible), chemin, fichier.errorString()));
      return false;
    }
    // A file over 4 MiB is renamed unread, so it is not met again at this path.
    if (fichier.size() > TailleMaximaleFichier) {
      fichier.close();
      MettreDeCote(chemin, LireChaine(SOptionsFichierTropGrand));
      return false;
    }
    // Read up to the size found (one byte more tells a file that grew): a read sized by the cap
    // would allocate the whole cap for every file.
    const QByteArray contenu = fichier.read(std::min(fichier.size(), TailleMaximaleFichier) + 1);
    fichier.close();

    // The whole file is read and checked before any variable changes.
    TProprietes lu;
    QDomDocument document;
    TypeErreurXML erreur;
    // Invalid XML: the file is renamed with the parser's message, and nothing else changes.
    if (!AnalyserXML(contenu, document, &erreur)) {
      MettreDeCote(chemin, erreur.Texte());
      return false;
    }
    try {
      // Errors from LireXML are caught here so the file is renamed; exceptions outside this block
      // only reach the journal and leave the file in place.
      TSauvegardeurXML::LireXML(lu, document.documentElement());
    } catch (const std::exception& e) {
      MettreDeCote(chemin, QString::fromUtf8(e.what()));
      return false;
    }

    // Initialiser rebuilds both trees from the variables' current values, so avant holds what each
    // variable had before this read, and the defaults are fresh for the checks below.
    Initialiser();
    const TProprietes avant = FValeurOptions;

    // In a file that fails the owner and mode test, each sensitive option found is removed from
    // what was read; only the ones that differ from their default are named in the journal.
    if (!ConfigurationDeveloppement() && !FichierAdministrateur(chemin)) {
      QStringList ignorees;
      for (const QString& option : FOptionsSensibles) {
        if (!lu.ProprieteExiste(option)) continue;
        // An option with no default counts as differing.
        const bool differe = !FValeursParDefaut.ProprieteExiste(option) ||
                             !(lu.GetAvecException(option) == FValeursParDefaut.GetAvecException(option));
        if (differe) ignorees << option;
        lu.Supprimer(option, true);
      }
      if (!ignorees.isEmpty()) Signaler(Format(LireChaine(SOptionsIgnorees), chemin, ignorees.join(QStringLiteral(", "))));
    }

    // Names the wrapper does not declare have no description, type or default: they are not
    // taken, so that every option listed is one of the wrapper's.
    // The tree is made again from the declared leaves, each under the name the listing finds it by
    // (a sub-tree with an empty name would list its leaves under names that lead nowhere).
    QStringList inconnues;
    TProprietes declarees;
    std::vector<TProprietes::TypeCoupleEnumere> feuilles;
    FeuillesParChemin(lu, QString(), 0, false, feuilles, inconnues);
    for (TProprietes::TypeCoupleEnumere& f : feuilles) {
      // A leaf is kept when its path or one of its prefixes is declared. A second leaf with the
      // same path counts as unknown, so only the first is kept.
      if (OptionDeclaree(f.PathProp) && !declarees.ProprieteExiste(f.PathProp))
        declarees.Ajouter(f.PathProp, f.ValeurProp);
      else
        inconnues << f.PathProp;
    }
    lu = std::move(declarees);
    if (!inconnues.isEmpty()) {
      const qsizetype nombre = inconnues.size();
      // At most 20 names are listed, followed by the total: 25 unknown names give the first 20 and
      // … (25).
      if (nombre > 20) inconnues = inconnues.mid(0, 20) << QStringLiteral("… (%1)").arg(nombre);
      Signaler(Format(LireChaine(SOptionsInconnues), chemin, inconnues.join(QStringLiteral(", "))));
    }

    // Only the declared leaves from the file make up the value tree. Declared options missing from
    // the file are left out of it, so Valider leaves their variables as they are and the listing
    // does not show them.
    FValeurOptions = std::move(lu);
    OublierNomsFeuilles();
    try {
      Valider();
    } catch (const std::exception& e) {
      // Every variable goes back to the value it had.
      FValeurOptions = avant;
      OublierNomsFeuilles();
      // The second Valider rewrites the variables from the tree as it stood after Initialiser. It
      // runs outside any inner handler, so an exception from it reaches the outer catch.
      Valider();
      MettreDeCote(chemin, QString::fromUtf8(e.what()));
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    // Any other exception leaves the file in place and is only reported.
    Signaler(Format(LireChaine(SOptionsFichierIllisible), chemin, QString::fromUtf8(e.what())));
    return false;
  }
}

// True only when a file was removed; when there is no file, the answer is false.
bool TOptionsWrapper::DeleteFile() { return QFile::remove(FichierSauvegarde()); }
