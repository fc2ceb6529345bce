#include "fichier_base.h"

#include "commandes.h"
#include "donnee_reseau.h"
#include "flux_fichier.h"
#include "format.h"
#include "meta_info.h"
#include "ordre_reseau.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Frees a network file (not counted) at the end of a scope, unless taken back.
class TFichierReseauTenu {
 public:
  explicit TFichierReseauTenu(TFichierReseau* AFichier = nullptr) : FFichier(AFichier) {}
  ~TFichierReseauTenu() {
    if (FFichier) FFichier->Liberer();
  }
  TFichierReseauTenu(const TFichierReseauTenu&) = delete;
  TFichierReseauTenu& operator=(const TFichierReseauTenu&) = delete;
  TFichierReseau* get() const { return FFichier; }
  TFichierReseau* operator->() const { return FFichier; }
  TFichierReseau* Rendre() {
    TFichierReseau* f = FFichier;
    FFichier = nullptr;
    return f;
  }

 private:
  TFichierReseau* FFichier;
};

void Rassembler(const TRef<IErreur>& AErreur, TRef<IErreur>& AErreurs, const QString& AEntete) {
  if (AErreur) AErreur->AjouterAErreurParent(AErreurs, AEntete);
}

// The stream's whole content, its position kept.
QByteArray ContenuFlux(TStream* AFlux) {
  if (auto* tampon = qobject_cast<QBuffer*>(AFlux)) return tampon->data();
  const qint64 position = AFlux->pos();
  AFlux->seek(0);
  QByteArray octets = AFlux->readAll();
  AFlux->seek(position);
  return octets;
}

QString ChangerExtension(const QString& ANom, const QString& AExtension) {
  const QFileInfo info(ANom);
  const QString suffixe = info.suffix();
  QString base = ANom;
  if (!suffixe.isEmpty()) base.chop(suffixe.size() + 1);
  return base + AExtension;
}

int OuvrirSansInterruption(const char* AChemin, int ADrapeaux, mode_t AMode = 0) {
  int r;
  do r = ::open(AChemin, ADrapeaux, AMode);
  while (r < 0 && errno == EINTR);
  return r;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Serialisation contexts

TObject* TContexteSerialisation::GetObjet(const QString& ANom) {
  const auto i = FObjets.constFind(ANom);
  if (i == FObjets.constEnd()) throw EListError(LireChaine(SElementIntrouvable));
  return i.value();
}

void TContexteSerialisation::SetObjet(const QString& ANom, TObject* AObjet) {
  if (AObjet)
    FObjets.insert(ANom, AObjet);
  else
    FObjets.remove(ANom);
}

TRef<IInterface> TContexteSerialisation::GetInterface(const QString& ANom) {
  const auto i = FInterfaces.constFind(ANom);
  if (i == FInterfaces.constEnd()) throw EListError(LireChaine(SElementIntrouvable));
  return i.value();
}

void TContexteSerialisation::SetInterface(const QString& ANom, IInterface* AInterface) {
  if (AInterface)
    FInterfaces.insert(ANom, TRef<IInterface>(AInterface));
  else
    FInterfaces.remove(ANom);
}

TContexteSerialisationNetBase::TContexteSerialisationNetBase(INetBaseFichier* ANetBase) : FNetBase(ANetBase) {
  if (FNetBase) {
    SetObjet(QStringLiteral("NetBase"), FNetBase->GetObjetNetBase());
    SetObjet(QStringLiteral("BaseXi"), FNetBase->GetObjetBaseXi());
  }
}

TObject* TContexteSerialisationNetBase::GetObjet(const QString& ANom) {
  if (FNetBase)
    if (TCustomNetDonnee* donnee = FNetBase->GetNetDonneeParNom(ANom)) return donnee;
  return TContexteSerialisation::GetObjet(ANom);
}

// ---------------------------------------------------------------------------------------------
// Base file

TFichierNetBase::TFichierNetBase(INetBaseFichier* ANetBase, TypeClasseFormatter AClasseFichier,
                                 const QString& AExtension)
    : TObjetInterfacable(false),
      FNetBase(ANetBase),
      FClasseFichier(AClasseFichier ? AClasseFichier : &ClasseTBinaryFormatter),
      FExtension(AExtension) {
  FContexte = TRef<IContexteSerialisation>(::Creer<TContexteSerialisationNetBase>(ANetBase));
}

TFichierNetBase::~TFichierNetBase() {
  LibererFormatter();
  if (FFichierReseau) FFichierReseau->Liberer();
  FFichierReseau = nullptr;
  for (TCustomNetDonnee* donnee : FNetDonnees) donnee->_Release();
  FNetDonnees.clear();
}

void TFichierNetBase::LibererFormatter() noexcept {
  if (FFormatter) {
    TNetFormatter* formatter = FFormatter;
    FFormatter = nullptr;
    formatter->Liberer();
  }
}

// --- Partial sending ----------------------------------------------------------------------------

void TFichierNetBase::ActiverEnvoiPartiel() {
  FEnvoiPartiel = true;
  for (TCustomNetDonnee* donnee : NetDonnees())
    if (TRef<INetEnvoiPartiel> envoi = Supports<INetEnvoiPartiel>(donnee->CommeInterface())) envoi->SetEnvoiPartiel(true);
}

void TFichierNetBase::DesactiverEnvoiPartiel() {
  FEnvoiPartiel = false;
  for (TCustomNetDonnee* donnee : NetDonnees())
    if (TRef<INetEnvoiPartiel> envoi = Supports<INetEnvoiPartiel>(donnee->CommeInterface())) envoi->SetEnvoiPartiel(false);
}

void TFichierNetBase::SetEnvoiPartiel(bool AValeur) {
  if (AValeur == FEnvoiPartiel) return;
  if (AValeur)
    ActiverEnvoiPartiel();
  else
    DesactiverEnvoiPartiel();
}

// --- Data objects -------------------------------------------------------------------------------

const std::vector<TCustomNetDonnee*>& TFichierNetBase::NetDonnees() {
  // A data object freed by its owner while the file still counts a reference to it is being
  // destroyed: it leaves the list, and the last reference completes its destruction.
  for (std::size_t i = 0; i < FNetDonnees.size();) {
    TCustomNetDonnee* donnee = FNetDonnees[i];
    if (donnee->EnDestruction()) {
      FNetDonnees.erase(FNetDonnees.begin() + std::ptrdiff_t(i));
      donnee->_Release();
    } else {
      ++i;
    }
  }
  return FNetDonnees;
}

void TFichierNetBase::AjouterNetDonnee(TCustomNetDonnee* ANetDonnee) {
  if (!ANetDonnee) return;
  for (TCustomNetDonnee* donnee : NetDonnees())
    if (donnee == ANetDonnee) return;
  ANetDonnee->_AddRef();
  FNetDonnees.push_back(ANetDonnee);
}

void TFichierNetBase::RetirerNetDonnee(TCustomNetDonnee* ANetDonnee) {
  for (auto i = FNetDonnees.begin(); i != FNetDonnees.end(); ++i)
    if (*i == ANetDonnee) {
      FNetDonnees.erase(i);
      ANetDonnee->_Release();
      return;
    }
}

// --- Names ----------------------------------------------------------------------------------------

void TFichierNetBase::SetExtension(const QString& AExtension) {
  FExtension = AExtension;
  if (!FNomFichier.isEmpty()) FNomFichier = ChangerExtension(FNomFichier, FExtension);
}

void TFichierNetBase::SetNomFichier(const QString& ANom, bool APrendreExtension, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  if (ANom.isEmpty()) return;
  if (APrendreExtension) {
    const QString suffixe = QFileInfo(ANom).suffix();
    if (!suffixe.isEmpty()) FExtension = QStringLiteral(".") + suffixe;
  }
  FNomFichier = ChangerExtension(ANom, FExtension);
}

bool TFichierNetBase::Existe() { return !FNomFichier.isEmpty() && QFileInfo(FNomFichier).isFile(); }

bool TFichierNetBase::Supprimer() {
  if (!Existe()) return true;
  return QFile::remove(FNomFichier);
}

bool TFichierNetBase::EstOuvertValide() {
  if (!FFichierReseau || !FFichierReseau->EstFichierPhysique()) return false;
  TFluxFichier* flux = FFichierReseau->FluxFichier();
  // A replacement not yet in place has no name of its own: it is this file's next content.
  if (!flux || FFichierReseau->RemplacementEnAttente()) return true;
  // The open file must still be the one under the name (not deleted, nor replaced by another).
  struct stat ouvert {}, nomme {};
  if (::fstat(flux->Descripteur(), &ouvert) != 0 || ouvert.st_nlink == 0) return false;
  if (::stat(QFile::encodeName(FNomFichier).constData(), &nomme) != 0) return false;
  return ouvert.st_dev == nomme.st_dev && ouvert.st_ino == nomme.st_ino;
}

// --- Opening --------------------------------------------------------------------------------------

void TFichierNetBase::Ouvrir(TypeModeOuvertureFichier AMode, bool AReessayer, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  if (FFichierReseau) return;
  if (!Existe()) {
    AErreur = CreerErreur(Format(LireChaine(SNetFichierInexistant), FNomFichier));
    return;
  }
  try {
    FFichierReseau = TFichierReseau::OuvrirFichierReseau(FNomFichier, AMode, FClasseFichier, false, false, AReessayer);
    FModeOuverture = AMode;
  } catch (const std::exception&) {
    AErreur = CreerErreur(Format(LireChaine(SNetFichierOuvertureImpossible), FNomFichier));
  }
}

void TFichierNetBase::Creer(TypeModeOuvertureFichier AMode, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  Fermer();
  try {
    TFichierReseauTenu fichier(
        TFichierReseau::OuvrirFichierReseau(FNomFichier, AMode, FClasseFichier, true, true, false));
    // A new file appears empty at once; an existing one keeps its content until a whole image
    // takes its place (Ecrire), so that a creation that goes no further loses nothing.
    if (!QFileInfo(FNomFichier).exists()) fichier->Valider();
    FFichierReseau = fichier.Rendre();
    FModeOuverture = AMode;
  } catch (const std::exception&) {
    AErreur = CreerErreur(Format(LireChaine(SFichierReseauCreationImpossible), FNomFichier));
  }
}

void TFichierNetBase::Fermer() {
  if (FFichierReseau) {
    TFichierReseau* fichier = FFichierReseau;
    FFichierReseau = nullptr;
    fichier->Liberer();
  }
}

void TFichierNetBase::Reouvrir(bool AAutorise) {
  if (EstOuvertValide()) return;
  if (!AAutorise) throw EExceptionEcritureFichier(CreerErreur(LireChaine(SNetFichierOuvertInvalide)));
  Fermer();
  TRef<IErreur> erreur;
  Ouvrir(FNetBase ? FNetBase->GetModeOuverture() : FModeOuverture, false, erreur);
  if (erreur) {
    TRef<IErreur> erreurs;
    Rassembler(erreur, erreurs, LireChaine(SNetFichierReouvertureImpossible));
    throw EExceptionEcritureFichier(erreurs);
  }
}

// --- Sizes and flush ------------------------------------------------------------------------------

void TFichierNetBase::FlushFichier() {
  FCommandesEcrites = false;
  if (!FFichierReseau) return;
  TFluxFichier* flux = FFichierReseau->FluxFichier();
  if (flux && !flux->Synchroniser())
    throw EExceptionEcritureFichierPhysique(
        CreerErreur(Format(LireChaine(SNetFichierErreurEcriture), FNomFichier)));
}

int64_t TFichierNetBase::Taille() {
  // The formatter classes of this system add nothing per file to the size.
  if (FFichierReseau)
    if (TStream* flux = FFichierReseau->GetStream()) return flux->size();
  return QFileInfo(FNomFichier).size();
}

int32_t TFichierNetBase::InfoFormatParDefaut() {
  TRef<IListeNetFormatterClass> liste = FNetBase ? FNetBase->GetListeNetFormatterClass() : nullptr;
  TypeClasseNetFormatter classe = liste ? liste->GetClasseParDefaut() : nullptr;
  return classe ? classe->InfoFormat() : 0;
}

// --- Copies ---------------------------------------------------------------------------------------

void TFichierNetBase::ViderFichierDestination(const QString& ANom, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  if (!QFileInfo(ANom).exists()) return;
  try {
    TFichierReseauTenu fichier(
        TFichierReseau::OuvrirFichierReseau(ANom, GOF_LectureEcriture, FClasseFichier, false, true, false));
    fichier->Valider();
  } catch (const std::exception&) {
    AErreur = CreerErreur(Format(LireChaine(SNetFichierCopieImpossible), FNomFichier, ANom));
  }
}

void TFichierNetBase::Copier(const QString& ADestination, int32_t AMode, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  bool reussi = false;
  try {
    if (AMode == 1 && Existe()) {
      reussi = CopierFichier(FNomFichier, ADestination, true);
    } else if (AMode == 0 && FFichierReseau && FFichierReseau->GetStream()) {
      // The copy takes the destination's place only once whole (CreateCopie puts it in place).
      TFichierReseauTenu copie(TFichierReseau::CreateCopie(FFichierReseau, ADestination, GOF_LectureEcriture,
                                                           nullptr, true, true, false));
      reussi = true;
    }
  } catch (const std::exception&) {
    reussi = false;
  }
  if (!reussi) AErreur = CreerErreur(Format(LireChaine(SNetFichierCopieImpossible), FNomFichier, ADestination));
}

void TFichierNetBase::EcrireContenuDans(IBinaryFormatter* AFormatter) {
  // A closed file is opened for the time of the call.
  TFichierReseauTenu temporaire(FFichierReseau ? nullptr
                                               : TFichierReseau::OuvrirFichierReseau(FNomFichier, GOF_LectureSeule,
                                                                                     FClasseFichier, false, false, true));
  TFichierReseau* fichier = FFichierReseau ? FFichierReseau : temporaire.get();
  AFormatter->EcrireFlux(fichier->GetStream());
}

bool TFichierNetBase::TraiterFichierOuvert(ITraitementFichierOuvert* ATraitement) {
  if (!ATraitement || !FFichierReseau || !Existe()) return false;
  ATraitement->TraiterFichierOuvert(FNomFichier, FFichierReseau->GetStream(), true);
  return true;
}

// --- Parameters: nothing in this system ---------------------------------------------------------

void TFichierNetBase::LireParametres(IFormatter*, TRef<IErreur>& AErreur) { AErreur = nullptr; }
void TFichierNetBase::EcrireParametres(IFormatter*, TRef<IErreur>& AErreur) { AErreur = nullptr; }

// --- Reading --------------------------------------------------------------------------------------

void TFichierNetBase::LireEntete(TRef<IErreur>& AErreur) { FFormatter->LireEnteteFichier(AErreur); }

void TFichierNetBase::LireDonnees(QStringList& ANoms, IProgression* AProgression, TRef<IErreur>& AErreur) {
  while (FFormatter->EstNetDonneeSuivante()) {
    TCustomNetDonnee* donnee = nullptr;
    TRef<IErreur> erreur;
    FFormatter->LireNetDonnee(donnee, erreur);
    if (donnee && FNetBase) {
      const QString nom = FNetBase->NomClasseTableXi(donnee);
      if (!nom.isEmpty()) ANoms.append(nom);
    }
    Rassembler(erreur, AErreur, LireChaine(SNetFichierErreurLectureDonnees));
    if (AProgression) AProgression->Incrementer(1);
  }
}

void TFichierNetBase::LireCommandes(TRef<IErreur>& AErreur) {
  bool premiere = true;
  while (FFormatter->EstCommandeSuivante()) {
    if (premiere) {
      premiere = false;
      // Commands written by an older version cannot be replayed over a converted base.
      TypeVersion programme;
      FNetBase->GetVersionApplication(programme);
      if (FNetBase->GetVersion() < TypeVersion::Create(programme, 3))
        throw EExceptionLectureCommandesSurConversion(
            CreerErreur(Format(LireChaine(SNetFichierCommandesSurConversion), FNomFichier)));
    }
    TCommandeModification* commande = nullptr;
    TRef<IErreur> erreur;
    FFormatter->LireCommande(commande, erreur);
    QString nom = FNomFichier;
    if (commande) {
      if (commande->GetDonnee()) nom = commande->GetDonnee()->GetNom();
      try {
        TRef<IResultat> resultat;
        commande->Executer(TComportementLocal::Classe(), 0, resultat);
        if (resultat && resultat->EstErreur()) {
          TRef<IErreur> echec = Supports<IErreur>(resultat);
          if (!echec) echec = CreerErreur(resultat->GetMessage());
          if (!erreur) erreur = echec;
          else erreur->AjouterResultat(echec.get());
        }
      } catch (...) {
        LibererInstance(commande);
        throw;
      }
      LibererInstance(commande);
    }
    Rassembler(erreur, AErreur, Format(LireChaine(SNetFichierErreurLectureCommande), nom));
  }
}

void TFichierNetBase::Lire(QStringList& ANoms, IProgression* AProgression, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  const QString entete = Format(LireChaine(SNetFichierErreurLecture), FNomFichier);
  TRef<IErreur> erreurs;
  const uint32_t options = FNetBase ? FNetBase->GetOptions() : 0;
  // The formatter and the translator go whatever happens.
  struct TFin {
    TFichierNetBase* F;
    ~TFin() {
      if (F->FNetBase) F->FNetBase->SetTranslateurNomNetDonnee(nullptr);
      F->LibererFormatter();
    }
  } fin{this};
  try {
    TRef<IListeNetFormatterClass> liste = FNetBase ? FNetBase->GetListeNetFormatterClass() : nullptr;
    TypeClasseNetFormatter classe =
        (liste && FFichierReseau) ? liste->ClasseFormatterFichier(FFichierReseau, FExtension) : nullptr;
    if (!classe) throw EExceptionFormatFichierInconnu(CreerErreur(LireChaine(SNetFichierFormatInconnu)));
    if (options & OptionNetBaseLectureSansArticlesParDefaut) FNetBase->SetGenre(classe->GenreFichier());

    LibererFormatter();
    FFormatter = classe->CreatePourFichier(static_cast<IFichierNetBase*>(this), FFichierReseau);
    FFormatter->SetContexte(FContexte.get());
    const bool sansArticlesParDefaut = (options & OptionNetBaseLectureSansArticlesParDefaut) &&
                                       !(options & OptionNetBaseArticlesParDefautMalgreLecture);
    if (!sansArticlesParDefaut) FNetBase->SetTranslateurNomNetDonnee(FFormatter);

    FFichierReseau->GetStream()->seek(0);
    TRef<IErreur> erreur;
    LireEntete(erreur);
    Rassembler(erreur, erreurs, entete);
    if ((options & OptionNetBaseLectureSansArticlesParDefaut) && AProgression)
      AProgression->SetValeurMax(uint32_t(FNetBase->NombreNetTables() + 1));

    erreur = nullptr;
    LireDonnees(ANoms, AProgression, erreur);
    Rassembler(erreur, erreurs, entete);

    erreur = nullptr;
    LireCommandes(erreur);
    Rassembler(erreur, erreurs, entete);
  } catch (const EExceptionLectureCommandesSurConversion&) {
    throw;
  } catch (const EExceptionAbandonLecture&) {
    throw;
  } catch (const EExceptionFichierManquant&) {
    throw;
  } catch (const EExceptionFormatFichierInconnu& e) {
    Rassembler(ErreurDeException(e), erreurs, entete);
    AErreur = erreurs;
    EExceptionFormatFichierInconnu exception{TRef<IResultat>(erreurs)};
    exception.SetMessage(e.Message());
    throw exception;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    Rassembler(ErreurDeException(e), erreurs, entete);
    AErreur = erreurs;
    throw EExceptionLectureFichier(TRef<IResultat>(erreurs));
  }
  AErreur = erreurs;
}

// --- Writing --------------------------------------------------------------------------------------

void TFichierNetBase::EcrireEntete(TRef<IErreur>& AErreur) { FFormatter->EcrireEnteteFichier(AErreur); }

void TFichierNetBase::EcrireDonnees(IProgression* AProgression, TRef<IErreur>& AErreur) {
  for (TCustomNetDonnee* donnee : NetDonnees()) {
    TRef<IErreur> erreur;
    FFormatter->EcrireNetDonnee(donnee, erreur);
    Rassembler(erreur, AErreur, Format(LireChaine(SNetFichierErreurEcritureDonnee), donnee->GetNom()));
    if (AProgression) AProgression->Incrementer(1);
  }
}

QByteArray TFichierNetBase::ConstruireImage(IProgression* AProgression, TRef<IErreur>& AErreur) {
  const QString entete = Format(LireChaine(SNetFichierErreurEcriture), FNomFichier);
  TRef<IListeNetFormatterClass> liste = FNetBase ? FNetBase->GetListeNetFormatterClass() : nullptr;
  TypeClasseNetFormatter classe = liste ? liste->GetClasseParDefaut() : nullptr;
  if (!classe) {
    Rassembler(CreerErreur(LireChaine(SNetFichierAucuneClasseEcriture)), AErreur, entete);
    return QByteArray();
  }

  // The open file is set aside; a network file over memory takes its place for the time of the
  // write, so that the formatter and the data objects see it as the base's file.
  auto* memoire = new QBuffer();
  memoire->open(QIODevice::ReadWrite);
  TFichierReseauTenu image(TFichierReseau::Create(FClasseFichier, memoire, true));
  TFichierReseau* miseDeCote = FFichierReseau;
  FFichierReseau = image.get();
  struct TRetour {
    TFichierNetBase* F;
    TFichierReseau* Fichier;
    ~TRetour() {
      F->LibererFormatter();
      F->FFichierReseau = Fichier;
    }
  } retour{this, miseDeCote};

  try {
    FFormatter = classe->CreatePourFichier(static_cast<IFichierNetBase*>(this), FFichierReseau);
    FFormatter->SetContexte(FContexte.get());
    FFormatter->GetStream()->seek(0);
    TRef<IErreur> erreur;
    EcrireEntete(erreur);
    Rassembler(erreur, AErreur, entete);
    erreur = nullptr;
    EcrireDonnees(AProgression, erreur);
    Rassembler(erreur, AErreur, entete);

    // A header that announces another count of sections than were written gives an unreadable file.
    const int32_t ecrites = int32_t(FNetDonnees.size());
    const int32_t annoncees = FNetBase->NombreNetDonnees();
    if (annoncees != ecrites)
      Rassembler(CreerErreur(Format(LireChaine(SNetFichierNombreDonneesDifferent), annoncees, ecrites)), AErreur,
                 entete);
    if (auto* database = dynamic_cast<TNetDatabaseFormatter*>(FFormatter))
      if (annoncees == ecrites && !database->NombreNetDonneesCoherent())
        Rassembler(CreerErreur(Format(LireChaine(SNetFichierNombreDonneesDifferent),
                                      database->EnteteNetBase().NombreNetDonnees, database->NombreNetDonneesEcrites())),
                   AErreur, entete);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    Rassembler(ErreurDeException(e), AErreur, entete);
  }
  LibererFormatter();
  return ContenuFlux(memoire);
}

void TFichierNetBase::InstallerImage(const QByteArray& AImage) {
  const TypeModeOuvertureFichier mode = FModeOuverture;
  // The replacement must be the only opener of the file: the open file lets it go first, and is
  // opened again on the former content when the replacement fails.
  Fermer();
  try {
    TFichierReseauTenu nouveau(
        TFichierReseau::OuvrirFichierReseau(FNomFichier, mode, FClasseFichier, true, true, true));
    TStream* flux = nouveau->GetStream();
    if (!flux || flux->write(AImage.constData(), AImage.size()) != AImage.size()) LeverErreurEcriture();
    nouveau->Valider();
    FFichierReseau = nouveau.Rendre();
    FModeOuverture = mode;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    TRef<IErreur> erreurs;
    Rassembler(ErreurDeException(e), erreurs, Format(LireChaine(SNetFichierErreurEcriture), FNomFichier));
    TRef<IErreur> reouverture;
    if (Existe()) Ouvrir(mode, true, reouverture);
    Rassembler(reouverture, erreurs, LireChaine(SNetFichierReouvertureImpossible));
    throw EExceptionEcritureFichierPhysique(TRef<IResultat>(erreurs));
  }
}

void TFichierNetBase::Ecrire(IBinaryFormatter* ADestination, IProgression* AProgression, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  if (!ADestination && !FFichierReseau) Reouvrir(true);

  TRef<IErreur> erreurs;
  const QByteArray image = ConstruireImage(AProgression, erreurs);
  if (erreurs) {
    // An image with an error in it would lose data and empty the journal: the file stays as it was.
    AErreur = erreurs;
    throw EExceptionEcritureFichier(TRef<IResultat>(erreurs));
  }

  if (ADestination) {
    QBuffer flux;
    flux.setData(image);
    flux.open(QIODevice::ReadOnly);
    ADestination->EcrireFlux(&flux);
    return;
  }
  InstallerImage(image);
  FlushFichier();
}

// --- Commands -------------------------------------------------------------------------------------

void TFichierNetBase::EcrireCommandes(const std::vector<TCommandeModification*>& ACommandes, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  const QString texteErreur = Format(LireChaine(SNetFichierErreurEcritureCommandes), FNomFichier);
  if (!FFichierReseau) throw EExceptionEcritureFichier(CreerErreur(texteErreur));
  // A file being replaced exists only as its new content until it is installed: commands appended
  // there would be lost with it.
  if (FFichierReseau->RemplacementEnAttente()) throw EExceptionEcritureFichier(CreerErreur(texteErreur));
  FCommandesEcrites = true;

  TRef<IListeNetFormatterClass> liste = FNetBase ? FNetBase->GetListeNetFormatterClass() : nullptr;
  TypeClasseNetFormatter classe = liste ? liste->GetClasseParDefaut() : nullptr;
  if (!classe) {
    AErreur = CreerErreur(LireChaine(SNetFichierFormatInconnu));
    return;
  }

  // The sections are built in memory first, then appended in one write.
  QByteArray image;
  {
    auto* memoire = new QBuffer();
    memoire->open(QIODevice::ReadWrite);
    TFichierReseauTenu tampon(TFichierReseau::Create(FClasseFichier, memoire, true));
    TNetFormatter* formatter = classe->CreatePourFichier(static_cast<IFichierNetBase*>(this), tampon.get());
    struct TLiberation {
      TNetFormatter* F;
      ~TLiberation() { F->Liberer(); }
    } liberation{formatter};
    formatter->SetContexte(FContexte.get());
    try {
      for (TCommandeModification* commande : ACommandes) {
        TRef<IErreur> erreur;
        formatter->EcrireCommande(commande, erreur);
        if (erreur) throw EExceptionEcritureFichier(TRef<IResultat>(erreur));
      }
    } catch (const EExceptionEcritureFichier&) {
      throw;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      TRef<IErreur> erreurs;
      Rassembler(ErreurDeException(e), erreurs, texteErreur);
      throw EExceptionEcritureFichier(TRef<IResultat>(erreurs));
    }
    image = ContenuFlux(memoire);
  }

  TStream* flux = FFichierReseau->GetStream();
  const qint64 fin = flux->size();
  TFluxFichier* fichier = FFichierReseau->FluxFichier();
  bool reussi = flux->seek(fin) && flux->write(image.constData(), image.size()) == image.size();
  // A committed command must be on the disk before it is reported done.
  if (reussi && fichier) reussi = fichier->Synchroniser();
  if (reussi) return;

  // A torn section would make the whole file unreadable: the file is cut back to its former end.
  bool coupe = false;
  if (fichier) {
    coupe = fichier->Redimensionner(fin) && fichier->Synchroniser();
  } else if (auto* tampon = qobject_cast<QBuffer*>(flux)) {
    tampon->buffer().truncate(fin);
    coupe = true;
  }
  flux->seek(fin);
  TRef<IErreur> erreurs = CreerErreur(texteErreur);
  // Memory is now ahead of a file that cannot be put back as it was: the server must stop.
  if (!coupe) throw EExceptionArretServeurNecessaire(TRef<IResultat>(erreurs));
  throw EExceptionEcritureFichier(TRef<IResultat>(erreurs));
}

// ---------------------------------------------------------------------------------------------

bool CopierFichier(const QString& ASource, const QString& ADestination, bool AEcraser) {
  const QFileInfo source(ASource), destination(ADestination);
  if (!source.isFile()) return false;
  if (destination.exists() && (!AEcraser || !destination.isFile())) return false;
  if (destination.exists() && source.canonicalFilePath() == destination.canonicalFilePath()) return false;

  QFile entree(ASource);
  if (!entree.open(QIODevice::ReadOnly)) return false;
  const QByteArray dossier = QFile::encodeName(destination.absolutePath());
  const QByteArray cible = QFile::encodeName(destination.absoluteFilePath());
  QByteArray temporaire;
  int descripteur = -1;
  for (int i = 0; i < 16 && descripteur < 0; ++i) {
    temporaire = dossier + "/." + QFile::encodeName(destination.fileName()) + "." +
                 QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ".tmp";
    descripteur = OuvrirSansInterruption(temporaire.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (descripteur < 0 && errno != EEXIST) return false;
  }
  if (descripteur < 0) return false;

  bool reussi = true;
  bool renomme = false;
  {
    TFluxFichier copie(descripteur, QIODevice::ReadWrite, QString());
    QByteArray morceau(64 * 1024, Qt::Uninitialized);
    for (;;) {
      const qint64 lus = entree.read(morceau.data(), morceau.size());
      if (lus < 0) reussi = false;
      if (lus <= 0) break;
      if (copie.write(morceau.constData(), lus) != lus) {
        reussi = false;
        break;
      }
    }
    reussi = reussi && copie.Synchroniser();
  }
  if (reussi) {
    if (AEcraser) {
      reussi = renomme = AppelsSystemeFichier().Renommer(temporaire.constData(), cible.constData()) == 0;
    } else {
      // Without overwriting, the name is given only when nothing has it.
      reussi = ::link(temporaire.constData(), cible.constData()) == 0;
    }
  }
  if (!renomme) ::unlink(temporaire.constData());
  if (reussi) {
    const int d = OuvrirSansInterruption(dossier.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
      AppelsSystemeFichier().Synchroniser(d);
      ::close(d);
    }
  }
  return reussi;
}
