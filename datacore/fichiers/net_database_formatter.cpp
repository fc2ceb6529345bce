/*
 * Reads and writes a base file made of a file header, an optional base header, a PARAM section,
 * one DATA section per network data, and then CMD sections appended as a command journal. Every
 * section is a tag string followed by a 32-bit size; writing reserves the size and patches it
 * afterwards, and reading checks it against the bytes actually consumed. Given a
 * TConstructeurSquelette, the same reading routines record each element's offset and length
 * instead of feeding the base, and CopierElementsSquelette later copies those byte ranges to
 * another stream. Reading starts with the header, which resets the count of data sections that
 * EstNetDonneeSuivante checks.
 */
#include "net_database_formatter.h"

#include "commandes.h"
#include "donnee_reseau.h"
#include "format.h"
#include "formats_commandes.h"
#include "formatteur.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"

#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <typeinfo>

namespace {

// The base's option: reading from a stream, its tables are emptied when the header is read.
constexpr uint32_t OptionLectureFlux = 0x800;

// Written as a string before each section; EstSectionSuivante compares the string it reads against
// these.
const QString TagParametres = QStringLiteral("PARAM");
const QString TagDonnee = QStringLiteral("DATA");
const QString TagCommande = QStringLiteral("CMD");
// Skeleton element names. NomElementCommandes names a single element that spans every CMD section.
const QString NomElementParametres = QStringLiteral("PARAMETRES");
const QString NomElementCommandes = QStringLiteral("COMMANDES");

// An error with the text, holding the cause when there is one.
TRef<IResultat> ErreurAvecCause(const QString& ATexte, const Exception* ACause) {
  TRef<IErreur> erreur = CreerErreur(ATexte);
  // The cause is nested as a sub-result, so both the file-level text and the original message
  // survive.
  if (ACause) erreur->AjouterResultat(ErreurDeException(*ACause).get());
  return TRef<IResultat>(erreur);
}

// Always raises EExceptionLectureStream. LireEnteteFichierInterne rethrows that type unchanged
// instead of wrapping it a second time.
[[noreturn]] void LeverLecture(const QString& ATexte, const Exception* ACause = nullptr) {
  throw EExceptionLectureStream(ErreurAvecCause(ATexte, ACause));
}

void AvertirOctetsIgnores(int64_t ANombre, const QString& ANomFichier) {
  // The count is clamped before formatting: 5000000000 non-zero bytes are reported as 2147483647.
  const QString texte =
      FormatNombre(SNetDbOctetsApresCommandes_DS, std::min<int64_t>(ANombre, INT32_MAX), ANomFichier);
  // The warning goes to the event journals when they exist and falls back to qWarning only when
  // they do not.
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements()) {
    journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(PrioriteWarning), texte, QString(), 0);
    return;
  }
  qWarning("%s", qUtf8Printable(texte));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Headers

QByteArray TypeEnteteNetFichier::EnOctets() const {
  // Zero-filled to Taille bytes. The signature is little-endian in bytes 0 and 1, the version is
  // byte 2, the sub-version is byte 3, and the base version starts at byte 4.
  QByteArray octets(Taille, '\0');
  qToLittleEndian<uint16_t>(Signature, octets.data());
  octets[2] = char(VersionFichier);
  octets[3] = char(SousVersionFichier);
  VersionBase.EcrireOctets(octets.data() + 4);
  return octets;
}

TypeEnteteNetFichier TypeEnteteNetFichier::DepuisOctets(QByteArrayView AOctets) {
  // Only an exact-size buffer is accepted; any other length raises a read error.
  if (AOctets.size() != Taille) LeverErreurLecture();
  TypeEnteteNetFichier entete;
  entete.Signature = qFromLittleEndian<uint16_t>(AOctets.data());
  entete.VersionFichier = uint8_t(AOctets[2]);
  entete.SousVersionFichier = uint8_t(AOctets[3]);
  entete.VersionBase = TypeNetVersion::DepuisOctets(AOctets.sliced(4));
  return entete;
}

QByteArray TypeEnteteNetBase::EnOctets() const {
  QByteArray octets(Taille, '\0');
  // The count is little-endian in bytes 0 to 3, the identifier starts at byte 4, and the reserved
  // byte is the last one.
  qToLittleEndian<int32_t>(NombreNetDonnees, octets.data());
  IdentifiantBase.EcrireOctets(octets.data() + 4);
  octets[Taille - 1] = char(Reserve);
  return octets;
}

TypeEnteteNetBase TypeEnteteNetBase::DepuisOctets(QByteArrayView AOctets) {
  // The short form holds only the count, so IdentifiantBase and Reserve keep their default values.
  if (AOctets.size() != Taille && AOctets.size() != TailleCourte) LeverErreurLecture();
  TypeEnteteNetBase entete;
  entete.NombreNetDonnees = qFromLittleEndian<int32_t>(AOctets.data());
  if (AOctets.size() == Taille) {
    entete.IdentifiantBase = TChaineCourteAnsi<38>::DepuisOctets(AOctets.sliced(4, TChaineCourteAnsi<38>::Taille));
    entete.Reserve = uint8_t(AOctets[Taille - 1]);
  }
  return entete;
}

// ---------------------------------------------------------------------------------------------
// Skeleton

TElementSquelette* TSqueletteNetFichier::ChercherElement(const QString& ANom, TypeGenreElementSquelette AGenre) const {
  // Linear scan that returns the first element matching both kind and name, or null.
  for (const auto& element : FElementsSquelette)
    if (element->FGenre == AGenre && element->FNom == ANom) return element.get();
  return nullptr;
}

int32_t TSqueletteNetFichier::NombreElementsDeGenre(TypeGenreElementSquelette AGenre) const {
  return int32_t(std::count_if(FElementsSquelette.begin(), FElementsSquelette.end(),
                               [AGenre](const auto& AElement) { return AElement->FGenre == AGenre; }));
}

TConstructeurSquelette::TConstructeurSquelette(TSqueletteNetFichier* ASquelette, IDecoupeurDonneesBrutes* ADecoupeur)
    : FSquelette(ASquelette), FDecoupeurDonneesBrutes(ADecoupeur) {
  // The fingerprint size is recorded only when a splitter is given; otherwise the skeleton keeps
  // its default.
  if (ADecoupeur) FSquelette->FTailleEmpreinte = ADecoupeur->TailleEmpreinte();
}

TElementSquelette* TConstructeurSquelette::AjouterElement(TStream* AFlux, const QString& ANom,
                                                          TypeGenreElementSquelette AGenre, int64_t ADebut,
                                                          int64_t ATaille) {
  auto element = std::make_unique<TElementSquelette>();
  element->FDebut = ADebut;
  element->FTaille = ATaille;
  element->FNom = ANom;
  element->FGenre = AGenre;
  // The commands element is never split, because LireCommande keeps stretching its size as further
  // commands are found.
  if (FDecoupeurDonneesBrutes && AGenre != GES_Commandes) {
    TPositionGardee position(AFlux);
    if (!AFlux->seek(ADebut)) LeverErreurLecture();
    const QByteArray octets = AFlux->read(ATaille);
    // A short read of the element's bytes raises rather than splitting a partial range.
    if (octets.size() != ATaille) LeverErreurLecture();
    element->FInfosDonneesBrute = FDecoupeurDonneesBrutes->Decouper(octets, AGenre);
  }
  FSquelette->FElementsSquelette.push_back(std::move(element));
  // Each element lives in its own heap allocation, so this pointer stays valid as the vector
  // grows. LireCommande relies on that when it keeps FElementCommandes.
  return FSquelette->FElementsSquelette.back().get();
}

// ---------------------------------------------------------------------------------------------
// Class

bool TClasseNetDatabaseFormatter::AccepteFichier(uint16_t ASignature, const QString&, IFormatter*) const {
  // Only the signature decides; the file name and the formatter are ignored.
  return ASignature == Signature();
}

TypeClasseFormatSerialisation TClasseNetDatabaseFormatter::ClasseFormatCommandes() const {
  // Commands of this formatter class go through the shared TFSFichierCommandes instance, both when
  // writing and when reading.
  return TFSFichierCommandes::Classe();
}

// ---------------------------------------------------------------------------------------------
// Formatter

TNetDatabaseFormatter::TNetDatabaseFormatter(const TClasseNetDatabaseFormatter* AClasse, TEncoding AEncoding,
                                             TStream* AFlux, IInterface* AFichier)
    : TNetFormatter(AEncoding, AFlux, AFichier), FClasse(AClasse), FFichierBase(Supports<IFichierNetBaseFormatter>(AFichier)) {}

bool TNetDatabaseFormatter::ValeursDirectes() const {
  // True only when the dynamic type is exactly TNetDatabaseFormatter; any subclass answers false.
  return &typeid(*this) == &typeid(TNetDatabaseFormatter);
}

INetBaseFormatter* TNetDatabaseFormatter::NetBase() const {
  // Null when AFichier does not offer IFichierNetBaseFormatter. The reading routines then skip the
  // PARAM and DATA section contents instead of loading them.
  return FFichierBase ? FFichierBase->GetNetBaseFormatter() : nullptr;
}

QString TNetDatabaseFormatter::NomFichier() const { return FFichierBase ? FFichierBase->GetNomFichier() : QString(); }

int64_t TNetDatabaseFormatter::Position() { return GetStream()->pos(); }

void TNetDatabaseFormatter::Positionner(int64_t APosition) {
  if (!GetStream()->seek(APosition)) LeverErreurLecture();
}

// Fails on a failed read, a negative size, or a size beyond the remaining bytes. For example, 120
// with 100 bytes left is refused.
bool TNetDatabaseFormatter::LireTaille(int32_t& ATaille) {
  ATaille = 0;
  if (ReadInteger(ATaille) < 0) return false;
  return ATaille >= 0 && ATaille <= OctetsRestants();
}

// Returns the offset of the 4-byte placeholder; CorrigerTaille needs it later to patch in the real
// size.
int64_t TNetDatabaseFormatter::ReserverTaille() {
  const int64_t position = Position();
  WriteInteger(0);
  return position;
}

void TNetDatabaseFormatter::CorrigerTaille(int64_t APositionTaille) {
  const int64_t fin = Position();
  // The 4 is the size field itself. A placeholder at 100 with the section ending at 164 gives a
  // size of 60.
  const int64_t taille = fin - APositionTaille - 4;
  // A section must fit its 32-bit size: a longer one could not be read back.
  if (taille < 0 || taille > std::numeric_limits<int32_t>::max()) LeverErreurEcriture();
  // Seeks back to the placeholder, overwrites it, then returns to the end so later writes keep
  // appending.
  if (!GetStream()->seek(APositionTaille)) LeverErreurEcriture();
  WriteInteger(int32_t(taille));
  if (!GetStream()->seek(fin)) LeverErreurEcriture();
}

void TNetDatabaseFormatter::ErreurEcriture(const QString& AMessage) {
  throw EExceptionEcritureFichier(TRef<IResultat>(CreerErreur(AMessage)));
}

// --- Reading ---------------------------------------------------------------------------------

void TNetDatabaseFormatter::LireEnteteFichier(TRef<IErreur>& AErreur) { LireEnteteFichierInterne(nullptr, AErreur); }

void TNetDatabaseFormatter::LireEnteteFichier(TConstructeurSquelette* AConstructeur, TRef<IErreur>& AErreur) {
  LireEnteteFichierInterne(AConstructeur, AErreur);
}

// Both LireEnteteFichier overloads end here. The data-section counter is reset so each new read
// starts its count from zero.
void TNetDatabaseFormatter::LireEnteteFichierInterne(TConstructeurSquelette* AConstructeur, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  FNombreNetDonneesLues = 0;
  const QString texteErreur = Format(LireChaine(SNetDbLireEnteteFichier_S), NomFichier());
  try {
    QByteArray octets(TypeEnteteNetFichier::Taille, '\0');
    if (ReadBytes(octets.data(), int32_t(octets.size())) < 0) LeverLecture(texteErreur);
    FEnteteNetFichier = TypeEnteteNetFichier::DepuisOctets(octets);
    FEnteteNetBase = TypeEnteteNetBase();
    const bool gestion = FClasse->GestionEnteteNetBase();
    // In skeleton mode the base is not touched at all: no identifier, no version and no emptying.
    INetBaseFormatter* base = AConstructeur ? nullptr : NetBase();
    if (gestion) {
      // The file header's sub-version decides whether the short or the full base header follows.
      octets.resize(FEnteteNetFichier.EnteteNetBaseCourte() ? TypeEnteteNetBase::TailleCourte : TypeEnteteNetBase::Taille);
      if (ReadBytes(octets.data(), int32_t(octets.size())) < 0) LeverLecture(texteErreur);
      FEnteteNetBase = TypeEnteteNetBase::DepuisOctets(octets);
      if (base) base->SetIdentifiantBase(FEnteteNetBase.Identifiant());
    }
    // The version from the file header is applied before the parameters are read.
    if (base) {
      base->SetVersion(TypeVersion(FEnteteNetFichier.VersionBase), true);
      if (base->GetOptions() & OptionLectureFlux) base->ViderDonnees();
    }
    if (AConstructeur) {
      TSqueletteNetFichier* squelette = AConstructeur->FSquelette;
      squelette->FEnteteNetFichier = FEnteteNetFichier;
      squelette->FGestionEnteteNetBase = gestion;
      squelette->FEnteteNetBase = FEnteteNetBase;
      // FPositionSignature marks where the next element starts. The PARAM element therefore begins
      // right after the headers and includes its tag and size field.
      AConstructeur->FPositionSignature = Position();
    }
    QString tag;
    if (ReadString(tag) < 0 || tag != TagParametres) LeverLecture(texteErreur);
    int32_t taille = 0;
    if (!LireTaille(taille)) LeverLecture(texteErreur);
    const int64_t debut = Position();
    if (AConstructeur) {
      AConstructeur->AjouterElement(GetStream(), NomElementParametres, GES_ParametresBase,
                                    AConstructeur->FPositionSignature, debut + taille - AConstructeur->FPositionSignature);
      Positionner(debut + taille);
    } else if (FFichierBase) {
      // The base file reads its own parameters. The check below catches it reading more or fewer
      // bytes than the section holds.
      FFichierBase->LireParametres(this, AErreur);
    } else {
      Positionner(debut + taille);
    }
    // For example, a size of 40 starting at 200 but ending at 236 raises a read error.
    if (Position() - debut != taille) LeverLecture(texteErreur);
  } catch (const EExceptionLectureStream&) {
    throw;
  } catch (const Exception& e) {
    LeverLecture(texteErreur, &e);
  }
}

bool TNetDatabaseFormatter::EstSectionSuivante(const QString& ATag) {
  // The tag is probed with strict mode off and every exception caught, so a missing or malformed
  // tag simply answers false.
  const int64_t position = Position();
  const bool strict = GetModeStrict();
  SetModeStrict(false);
  QString lu;
  int32_t compte = -1;
  try {
    compte = ReadString(lu);
  } catch (const Exception&) {
    compte = -1;
  }
  // Strict mode comes back in both cases: the section's fields are read strictly.
  SetModeStrict(strict);
  if (compte >= 0 && lu == ATag) return true;
  // Rewinds so the next reader sees the probed bytes unconsumed.
  Positionner(position);
  return false;
}

bool TNetDatabaseFormatter::EstNetDonneeSuivante() {
  if (EstSectionSuivante(TagDonnee)) return true;
  // Once the DATA sections end, the number read must match the base header's count. A header
  // saying 12 with 11 sections found raises.
  if (FClasse->GestionEnteteNetBase() && FNombreNetDonneesLues != FEnteteNetBase.NombreNetDonnees)
    LeverLecture(LireChaine(SNetDbNombreTablesLues));
  return false;
}

void TNetDatabaseFormatter::LireNetDonnee(TCustomNetDonnee*& ANetDonnee, TRef<IErreur>& AErreur) {
  LireNetDonnee(nullptr, ANetDonnee, AErreur);
}

void TNetDatabaseFormatter::LireNetDonnee(TConstructeurSquelette* AConstructeur, TCustomNetDonnee*& ANetDonnee,
                                          TRef<IErreur>& AErreur) {
  ANetDonnee = nullptr;
  AErreur = nullptr;
  QString nom;
  QString nomClasse;
  // The class name is read only to step past it; sections are matched by name alone.
  ReadString(nom);
  ReadString(nomClasse);
  const QString texteErreur = Format(LireChaine(SNetDbDifferenceTaille_S), nom);
  int32_t taille = 0;
  // A size that is negative or goes past the end of the stream is refused before anything is
  // skipped or read on its word.
  if (!LireTaille(taille)) LeverLecture(texteErreur);
  const int64_t debut = Position();
  // Counted before any lookup, so unknown or failed sections still count toward the header check.
  ++FNombreNetDonneesLues;
  if (AConstructeur) {
    AConstructeur->AjouterElement(GetStream(), nom, GES_NetDonnee, AConstructeur->FPositionSignature,
                                  debut + taille - AConstructeur->FPositionSignature);
    Positionner(debut + taille);
  } else {
    INetBaseFormatter* base = NetBase();
    TCustomNetDonnee* donnee = base ? base->GetNetDonneeParNom(nom) : nullptr;
    if (donnee) {
      ANetDonnee = donnee;
      try {
        // Deserialised in place into the base's existing object through the complete format.
        DeserialiserObjet(TFSComplet::Classe(), InterfaceInstance(donnee), this);
      } catch (const EExceptionDeserializationNetDonnee& e) {
        // The error is kept and the reading goes on after the section.
        AErreur = ErreurDeException(e);
        Positionner(debut + taille);
      }
    } else {
      // An unknown name is skipped and reported through AErreur while reading continues.
      Positionner(debut + taille);
      AErreur = CreerErreur(Format(LireChaine(SNetDbNetDonneeInconnue_S), nom));
    }
  }
  // Every path, whether skipped, read or failed, must end exactly at the section's declared end.
  if (Position() - debut != taille) LeverLecture(texteErreur);
}

bool TNetDatabaseFormatter::EstCommandeSuivante() {
  if (EstSectionSuivante(TagCommande)) return true;
  // What follows the last section is ignored; bytes other than zeros are worth a warning.
  const int64_t position = Position();
  TStream* flux = GetStream();
  // The trailing bytes are scanned in 64 KiB chunks. With 10 trailing bytes of which 3 are
  // non-zero, the warning reports 3; all-zero padding passes silently.
  const int64_t reste = flux->size() - position;
  if (reste > 0) {
    int64_t nonNuls = 0;
    {
      TPositionGardee garde(flux);
      while (!flux->atEnd()) {
        const QByteArray morceau = flux->read(65536);
        if (morceau.isEmpty()) break;
        nonNuls += std::count_if(morceau.begin(), morceau.end(), [](char c) { return c != '\0'; });
      }
    }
    if (nonNuls > 0) AvertirOctetsIgnores(nonNuls, NomFichier());
  }
  return false;
}

void TNetDatabaseFormatter::LireCommande(TCommandeModification*& ACommande, TRef<IErreur>& AErreur) {
  LireCommande(nullptr, ACommande, AErreur);
}

void TNetDatabaseFormatter::LireCommande(TConstructeurSquelette* AConstructeur, TCommandeModification*& ACommande,
                                         TRef<IErreur>& AErreur) {
  ACommande = nullptr;
  AErreur = nullptr;
  const QString texteErreur = Format(LireChaine(SNetDbLireCommande_S), NomFichier());
  int32_t taille = 0;
  if (!LireTaille(taille)) LeverLecture(texteErreur);
  const int64_t debut = Position();
  if (AConstructeur) {
    const int64_t fin = debut + taille;
    // The first CMD section creates the element from its start. Later ones move its end, so an
    // element at 5000 and a command ending at 5300 give FTaille 300.
    if (!AConstructeur->FElementCommandes)
      AConstructeur->FElementCommandes =
          AConstructeur->AjouterElement(GetStream(), NomElementCommandes, GES_Commandes,
                                        AConstructeur->FPositionSignature, fin - AConstructeur->FPositionSignature);
    else
      AConstructeur->FElementCommandes->FTaille = fin - AConstructeur->FElementCommandes->FDebut;
    Positionner(fin);
    // In skeleton mode commands are never decoded, and ACommande stays null.
    return;
  }
  // The object is read through the formatter class's command format and must turn out to be a
  // TCommandeModification.
  TObject* objet = LireObjet(FClasse->ClasseFormatCommandes(), &TCommandeModification::DescripteurClasse);
  auto* commande = dynamic_cast<TCommandeModification*>(objet);
  if (!commande || Position() - debut != taille) {
    // A wrongly typed object, or one that consumed the wrong number of bytes, is freed before
    // raising, so the caller never receives it.
    if (objet) LibererInstance(objet);
    LeverLecture(texteErreur);
  }
  ACommande = commande;
}

int32_t TNetDatabaseFormatter::LireVersionFichier(TypeVersion& AVersion, uint8_t& AGenre) {
  // AGenre is filled before anything can fail, so it is set even when -1 is returned.
  AGenre = FClasse->GenreFichier();
  TPositionGardee position(GetStream());
  try {
    // Reads from offset 0 whatever the current position. It returns 1 on success and -1 on any
    // failure, with exceptions swallowed.
    Positionner(0);
    QByteArray octets(TypeEnteteNetFichier::Taille, '\0');
    if (ReadBytes(octets.data(), int32_t(octets.size())) < 0) return -1;
    AVersion = TypeVersion(TypeEnteteNetFichier::DepuisOctets(octets).VersionBase);
    return 1;
  } catch (const Exception&) {
    return -1;
  }
}

// --- Writing ---------------------------------------------------------------------------------

void TNetDatabaseFormatter::EcrireEnteteFichier(TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  try {
    INetBaseFormatter* base = NetBase();
    // File version 1.1 is always written. Without a base, the default TypeVersion goes into the
    // header.
    FEnteteNetFichier = TypeEnteteNetFichier();
    FEnteteNetFichier.Signature = FClasse->Signature();
    FEnteteNetFichier.VersionFichier = 1;
    FEnteteNetFichier.SousVersionFichier = 1;
    TypeVersion version;
    if (base) base->GetVersionApplication(version);
    FEnteteNetFichier.VersionBase = TypeNetVersion(version);
    const QByteArray entete = FEnteteNetFichier.EnOctets();
    WriteBytes(entete.constData(), int32_t(entete.size()));
    FNombreNetDonneesEcrites = 0;
    FEnteteNetBase = TypeEnteteNetBase();
    if (FClasse->GestionEnteteNetBase()) {
      if (base) {
        // Without a base, the base header is still written, holding the default count and
        // identifier.
        FEnteteNetBase.NombreNetDonnees = base->NombreNetDonnees();
        FEnteteNetBase.IdentifiantBase = base->GetNomEnteteBase();
      }
      const QByteArray enteteBase = FEnteteNetBase.EnOctets();
      WriteBytes(enteteBase.constData(), int32_t(enteteBase.size()));
    }
    WriteString(TagParametres);
    const int64_t positionTaille = ReserverTaille();
    // Without a base file the PARAM section is still written, with size 0.
    if (FFichierBase) FFichierBase->EcrireParametres(this, AErreur);
    CorrigerTaille(positionTaille);
  } catch (const EExceptionEcritureFichier&) {
    throw;
  } catch (const Exception& e) {
    // Any other exception becomes EExceptionEcritureFichier carrying its message.
    ErreurEcriture(e.Message());
  }
}

void TNetDatabaseFormatter::EcrireNetDonnee(TCustomNetDonnee* ANetDonnee, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  // A null data writes nothing and leaves AErreur null.
  if (!ANetDonnee) return;
  int64_t positionTaille = 0;
  try {
    WriteString(TagDonnee);
    WriteString(ANetDonnee->GetNom());
    WriteString(ANetDonnee->ClassType()->NomClasse());
    positionTaille = ReserverTaille();
  } catch (const Exception& e) {
    ErreurEcriture(e.Message());
  }
  try {
    SerialiserObjet(TFSComplet::Classe(), InterfaceInstance(ANetDonnee), this);
  } catch (const EExceptionSerializationNetDonnee& e) {
    // The section keeps its size whatever was written of it, so that the stream stays readable
    // past it; the caller learns of the failure through the error and does not keep the image.
    AErreur = ErreurDeException(e);
  }
  // Counted even when serialisation failed, because the section is still in the stream.
  ++FNombreNetDonneesEcrites;
  try {
    CorrigerTaille(positionTaille);
  } catch (const Exception& e) {
    ErreurEcriture(e.Message());
  }
}

void TNetDatabaseFormatter::EcrireCommande(TCommandeModification* ACommande, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  try {
    TStream* flux = GetStream();
    // Commands are always appended at the end of the stream, whatever the current position is.
    if (!flux->seek(flux->size())) LeverErreurEcriture();
    WriteString(TagCommande);
    const int64_t positionTaille = ReserverTaille();
    EcrireObjet(ACommande, FClasse->ClasseFormatCommandes());
    CorrigerTaille(positionTaille);
  } catch (const Exception& e) {
    // Every failure, including EExceptionEcritureFichier from CorrigerTaille, reaches the caller
    // as EExceptionEcritureCommande.
    throw EExceptionEcritureCommande(TRef<IResultat>(ErreurDeException(e)));
  }
}

// --- Command aliases ---------------------------------------------------------------------------

int32_t TNetDatabaseFormatter::EcrireMetaInfo(IMetaInfo* AMetaInfo) {
  // A command's alias meta info is written in its place when it has one; LireMetaInfo maps the
  // alias back to the command, so the pair round-trips.
  if (AMetaInfo)
    if (TRef<IAvecAliasCommande> avecAlias = Supports<IAvecAliasCommande>(AMetaInfo))
      if (TRef<IMetaInfo> alias = avecAlias->GetAlias()) return TNetFormatter::EcrireMetaInfo(alias.get());
  return TNetFormatter::EcrireMetaInfo(AMetaInfo);
}

TRef<IMetaInfo> TNetDatabaseFormatter::LireMetaInfo(int32_t& ACompte) {
  // The reverse of EcrireMetaInfo: a meta info read as an alias is replaced by its command's.
  TRef<IMetaInfo> meta = TNetFormatter::LireMetaInfo(ACompte);
  if (meta)
    if (TRef<IAliasCommande> alias = Supports<IAliasCommande>(meta))
      if (TRef<IMetaInfo> commande = alias->GetCommande()) return commande;
  return meta;
}

// --- Skeleton ----------------------------------------------------------------------------------

std::unique_ptr<TSqueletteNetFichier> TNetDatabaseFormatter::ConstruireSquelette(IDecoupeurDonneesBrutes* ADecoupeur) {
  auto squelette = std::make_unique<TSqueletteNetFichier>();
  TPositionGardee position(GetStream());
  TConstructeurSquelette constructeur(squelette.get(), ADecoupeur);
  Positionner(0);
  TRef<IErreur> erreur;
  LireEnteteFichier(&constructeur, erreur);
  for (;;) {
    // Marked before each probe, so a DATA element's range includes its tag, name, class name and
    // size field.
    constructeur.FPositionSignature = Position();
    if (!EstNetDonneeSuivante()) break;
    TCustomNetDonnee* donnee = nullptr;
    LireNetDonnee(&constructeur, donnee, erreur);
  }
  // Marks the start of the first CMD element. Inside the loop, only the first command uses the
  // mark.
  constructeur.FPositionSignature = Position();
  while (EstCommandeSuivante()) {
    TCommandeModification* commande = nullptr;
    LireCommande(&constructeur, commande, erreur);
    constructeur.FPositionSignature = Position();
  }
  // Errors reported through erreur are ignored here, since skeleton mode never decodes sections.
  return squelette;
}

void TNetDatabaseFormatter::CopierElementsSquelette(TSqueletteNetFichier* ASquelette, IFormatter* ADestination,
                                                    TypeGenresElementSquelette AGenres, const QStringList& AExclus) {
  // Null arguments raise the short-copy error before anything is written.
  if (!ASquelette || !ADestination) ErreurEcriture(LireChaine(SNetDbCopieCourte));
  const QSet<QString> exclus(AExclus.begin(), AExclus.end());
  // Every excluded name must be a data section of the file: the count written below depends on it.
  for (const QString& nom : exclus)
    if (!ASquelette->ChercherElement(nom, GES_NetDonnee))
      ErreurEcriture(Format(LireChaine(SNetDbExcluAbsent_S), nom));
  // An empty AGenres set means every kind of element is copied.
  const bool tous = AGenres == 0;
  auto demande = [&](TypeGenreElementSquelette AGenre) { return tous || (AGenres & GenreSquelette(AGenre)) != 0; };

  TStream* source = GetStream();
  TStream* destination = ADestination->GetStream();
  if (!source || !destination) ErreurEcriture(LireChaine(SNetDbCopieCourte));
  TPositionGardee position(source);
  auto ecrire = [&](const QByteArray& AOctets) {
    if (destination->write(AOctets) != AOctets.size()) ErreurEcriture(LireChaine(SNetDbCopieCourte));
  };

  // The headers are rebuilt from the saved structures, not copied byte for byte from the source.
  if (demande(GES_EnteteNetFichier)) ecrire(ASquelette->FEnteteNetFichier.EnOctets());
  if (demande(GES_EnteteNetBase) && ASquelette->FGestionEnteteNetBase) {
    TypeEnteteNetBase entete = ASquelette->FEnteteNetBase;
    // For example, 5 data sections with 2 excluded writes a count of 3. The QSet collapses
    // duplicate exclusions so each is subtracted once.
    entete.NombreNetDonnees = ASquelette->NombreElementsDeGenre(GES_NetDonnee) - int32_t(exclus.size());
    QByteArray octets = entete.EnOctets();
    // A file of sub-version 0 has only the count: its header says so, and its copy keeps it.
    if (ASquelette->FEnteteNetFichier.EnteteNetBaseCourte()) octets.truncate(TypeEnteteNetBase::TailleCourte);
    ecrire(octets);
  }
  // Elements are copied in file order. Each element's range starts where the previous one ended,
  // so the copied sections stay contiguous after the headers.
  for (const auto& element : ASquelette->FElementsSquelette) {
    if (!demande(element->FGenre)) continue;
    if (element->FGenre == GES_NetDonnee && exclus.contains(element->FNom)) continue;
    if (element->FDebut < 0 || element->FTaille < 0 || !source->seek(element->FDebut))
      ErreurEcriture(LireChaine(SNetDbCopieCourte));
    int64_t reste = element->FTaille;
    while (reste > 0) {
      // Copies in chunks of at most 64 KiB. An empty read before the element is exhausted raises
      // rather than leaving a truncated section.
      const QByteArray morceau = source->read(std::min<int64_t>(reste, 65536));
      if (morceau.isEmpty()) ErreurEcriture(LireChaine(SNetDbCopieCourte));
      ecrire(morceau);
      reste -= morceau.size();
    }
  }
}
