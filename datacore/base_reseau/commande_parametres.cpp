/*
 * Serves each base parameter object to the network side. TNetParametresBase writes and reads an
 * object as its name, then its values. As the object's persistence, it backs the object up in each
 * open transaction level before a change and reports the change to the base.
 * TInfosRollbackParametresBase keeps those backups per level as in-memory UTF-8 bytes. On rollback
 * it finds each object again by name in the dictionary and reads the bytes back.
 * TCommandeModificationParametreBase carries one change through every serialisation path with the
 * same body, and TNetDonneeParametresBase applies it only while the base's file is being read.
 */
#include "commande_parametres.h"

#include "format_elements.h"
#include "formatteur_binaire.h"
#include "meta_info.h"

#include <QBuffer>

namespace {

// Wraps the message in an error result and throws it as a file-read exception; it never returns,
// so callers need no value after it.
[[noreturn]] void LectureIncorrecte(const QString& AMessage) {
  throw EExceptionLectureFichier(TRef<IResultat>(CreerErreur(AMessage)));
}

// A binary formatter in UTF-8 over the buffer, freed at the end of the scope.
struct TFormatterMemoire {
  QBuffer Tampon;
  TBinaryFormatter* Formatter;
  // The buffer is opened read-write over the given bytes, so one type serves both the backup
  // (empty, then written) and the rollback (filled, then read).
  explicit TFormatterMemoire(const QByteArray& AOctets = QByteArray()) {
    Tampon.setData(AOctets);
    Tampon.open(QIODevice::ReadWrite);
    Formatter = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &Tampon, false);
  }
  // Copies are deleted so that the formatter created in the constructor is freed exactly once,
  // here.
  ~TFormatterMemoire() { Formatter->Liberer(); }
  TFormatterMemoire(const TFormatterMemoire&) = delete;
  TFormatterMemoire& operator=(const TFormatterMemoire&) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

TNetParametresBase::TNetParametresBase(const QString& ANom, TTransactionsNetBase* ABase, TParametresBase* AParametres)
    : TObjetInterfacable(true), FNom(ANom), FBase(ABase), FParametres(AParametres) {
  // The parameter object learns this object as its persistence, which routes its AvantModification
  // and ModificationEffectuee calls here.
  if (FParametres) FParametres->SetPersistance(this);
}

TNetParametresBase::~TNetParametresBase() {
  // Unhooked only if the object still points here, so a persistence set on it later is left in
  // place.
  if (FParametres && FParametres->Persistance() == this) FParametres->SetPersistance(nullptr);
}

void TNetParametresBase::Lire(IFormatter* AFormatter) {
  // A failed read, or a name that differs other than in case, means the stream is not on this
  // object's data, so nothing is deserialised into it.
  QString nom;
  if (AFormatter->ReadString(nom) < 0 || nom.compare(FNom, Qt::CaseInsensitive) != 0)
    LectureIncorrecte(LireChaine(SNomParametresBaseIncorrect));
  // Ecrire calls the same method with false and the same order (name, then values), so a written
  // form reads back through this method.
  if (FParametres) FParametres->SerialiserValeurs(AFormatter, true);
}

void TNetParametresBase::Ecrire(IFormatter* AFormatter) {
  AFormatter->WriteString(FNom);
  if (FParametres) FParametres->SerialiserValeurs(AFormatter, false);
}

void TNetParametresBase::AvantModification() {
  if (!FBase) return;
  // Walks from the current transaction out through each enclosing one, so every open level gets
  // its own backup; a level without parameter rollback info is skipped, and without a base nothing
  // is backed up.
  for (ITransactionBase* transaction = FBase->TransactionCourante(); transaction;
       transaction = transaction->GetTransactionEnglobante()) {
    if (auto* infos = dynamic_cast<TInfosRollbackParametresBase*>(
            transaction->GetInfosSupplementaires(NomInfosTransParamBase)))
      infos->AddBackupSiNecessaire(this);
  }
}

void TNetParametresBase::ModificationEffectuee(int32_t AGenre, int32_t AMode,
                                               const std::vector<TRef<ICustomParametre>>& AParametres) {
  // Without a base the report is dropped.
  if (FBase) FBase->ModificationParametreBase(FNom, AGenre, AMode, AParametres);
}

// False while the base's journal is active; otherwise true, after flagging a loaded base as
// modified. Without a base the change is always kept locally.
bool TNetParametresBase::ConserverLocalement() {
  if (!FBase) return true;
  if (FBase->JournalActif()) return false;
  if (FBase->OptionsBase() & OptionNetBaseChargee) FBase->NotifierModificationBase();
  return true;
}

TObject* TNetParametresBase::GetObjetCreationBase() { return FBase ? FBase->ObjetCreationBase() : nullptr; }

QString TNetParametresBase::GetNomBase() { return FBase ? FBase->NomBase() : QString(); }

bool TNetParametresBase::GetBaseChargee() { return FBase && (FBase->OptionsBase() & OptionNetBaseChargee); }

// ---------------------------------------------------------------------------------------------

void TDictionnaireNetParametresBase::AjouterNetParametresBase(TNetParametresBase* AParametres) {
  // Held from entry, so the reference taken here is dropped with the stack when the name is
  // refused, and the same reference is what the map stores.
  TRef<TNetParametresBase> tenu(AParametres);
  if (!AParametres) return;
  // The map compares names exactly, so names differing only in case become two entries, although
  // Lire accepts either spelling.
  if (FParametres.count(AParametres->Nom()))
    throw EListError(Format(LireChaine(SParametresBaseEnDouble_S), AParametres->Nom()));
  FParametres.emplace(AParametres->Nom(), tenu);
}

// Exact-name lookup; null when absent, which Rollback and AppliquerCommande both treat as nothing
// to do.
TNetParametresBase* TDictionnaireNetParametresBase::GetParametre(const QString& ANom) const {
  const auto it = FParametres.find(ANom);
  return it == FParametres.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------------------

TInfosRollbackParametresBase::TInfosRollbackParametresBase(TDictionnaireNetParametresBase* ADictParametres)
    : TInfosTransactionNommee(NomInfosTransParamBase), FDictParametres(ADictParametres) {}

void TInfosRollbackParametresBase::AddBackupSiNecessaire(TNetParametresBase* AParametres) {
  // Only the first change of an object under this level is backed up: the state before that change
  // is the one a rollback must restore, and a later call would capture values already changed. A
  // null object is ignored.
  if (!AParametres || FAssociationNomParametreStreamBackup.count(AParametres->Nom())) return;
  QByteArray sauvegarde;
  try {
    TFormatterMemoire memoire;
    AParametres->Ecrire(memoire.Formatter);
    sauvegarde = memoire.Tampon.data();
  } catch (const std::bad_alloc&) {
    // Memory exhaustion propagates unchanged rather than being wrapped as a write error.
    throw;
  } catch (const std::exception& e) {
    // Not skipped: without its backup the object could not be restored by a rollback, which
    // would then undo the level's other changes and keep this one. The change is refused instead.
    TRef<IErreur> erreur = CreerErreur(Format(LireChaine(SSauvegardeParametresBaseImpossible_S), AParametres->Nom()));
    // An Exception contributes its Message(), any other std::exception its what() decoded as
    // UTF-8; either goes beneath the backup error.
    const auto* exception = dynamic_cast<const Exception*>(&e);
    erreur->AjouterResultat(CreerErreur(exception ? exception->Message() : QString::fromUtf8(e.what())).get());
    throw EExceptionEcritureFichier(TRef<IResultat>(erreur));
  }
  // Stored only after a complete write, so a failed backup leaves no partial entry and a later
  // call tries again.
  FAssociationNomParametreStreamBackup.emplace(AParametres->Nom(), sauvegarde);
}

void TInfosRollbackParametresBase::Rollback() {
  // The map is ordered by name, so objects are restored in name order; an object no longer in the
  // dictionary is skipped.
  for (const auto& [nom, sauvegarde] : FAssociationNomParametreStreamBackup) {
    TNetParametresBase* parametres = FDictParametres ? FDictParametres->GetParametre(nom) : nullptr;
    if (!parametres) continue;
    // Each backup gets a fresh formatter over its own bytes, so one object's read cannot shift the
    // next one's, and Lire's name check rejects bytes of another object.
    TFormatterMemoire memoire(sauvegarde);
    parametres->Lire(memoire.Formatter);
  }
}

// ---------------------------------------------------------------------------------------------

ORB_DEFINIR_COMMANDE_MODIFICATION(TCommandeModificationParametreBase, TCommandeModification)

TCommandeModificationParametreBase::TCommandeModificationParametreBase(
    TNetDonneeParametresBase* ADonnee, const std::vector<TRef<ICustomParametre>>& AParametres, int32_t AGenre,
    const QString& ANom)
    : TCommandeModification(ADonnee), FDonneeTenue(ADonnee), FNomParametres(ANom), FGenre(AGenre) {
  // Null parameters are dropped; each kept one is filed under its own GetNom(), the name
  // EcrireCorps later writes before it.
  for (const auto& parametre : AParametres)
    if (parametre) FParametres.Ajouter(parametre->GetNom(), parametre);
}

TCommandeModificationParametreBase::~TCommandeModificationParametreBase() = default;

TRef<IMetaInfo> TCommandeModificationParametreBase::MetaInfoAlias() {
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{D3580BD0-AD6B-4EFC-9406-D80C72135C16}"), QStringLiteral("MP"));
}

// Body order: object name, kind, count, then per parameter its name and its element-format
// interface. LireCorps reads exactly this order, so the two must change together.
void TCommandeModificationParametreBase::EcrireCorps(IFormatter* AFormateur) {
  AFormateur->WriteString(FNomParametres);
  AFormateur->WriteInteger(FGenre);
  AFormateur->WriteInteger(FParametres.Nombre());
  for (int32_t i = 0; i < FParametres.Nombre(); ++i) {
    AFormateur->WriteString(FParametres.Nom(i));
    TRef<ICustomParametre> parametre = FParametres.Parametre(i);
    AFormateur->EcrireInterface(parametre.get(), TFSElements::Classe());
  }
}

void TCommandeModificationParametreBase::LireCorps(IFormatter* AFormateur) {
  // The data object named by the part just read is held from now on.
  FDonneeTenue = TRef<TNetDonneeParametresBase>(dynamic_cast<TNetDonneeParametresBase*>(GetDonnee()));
  // Emptied first so that reading into a reused command does not keep earlier parameters.
  FParametres.Vider();
  int32_t nombre = 0;
  if (AFormateur->ReadString(FNomParametres) < 0 || AFormateur->ReadInteger(FGenre) < 0 ||
      AFormateur->ReadInteger(nombre) < 0)
    LectureIncorrecte(LireChaine(SNetFichierErreurLectureDonnees));
  // A negative count is reported with its value, for example -3 gives "Nombre de paramètres
  // incorrect : -3".
  if (nombre < 0) LectureIncorrecte(Format(LireChaine(SNombreParametresIncorrect_D), nombre));
  // Each parameter takes at least its name's length and a class name: a count beyond the stream
  // ends at the first read that finds nothing.
  for (int32_t i = 0; i < nombre; ++i) {
    QString nom;
    if (AFormateur->ReadString(nom) < 0) LectureIncorrecte(LireChaine(SNetFichierErreurLectureDonnees));
    // The class name in the stream picks the parameter's class through the TCustomParametre
    // descriptor; an object not supporting ICustomParametre is a read error.
    TRef<IInterface> objet = AFormateur->LireInterface(TFSElements::Classe(), &TCustomParametre::DescripteurClasse);
    TRef<ICustomParametre> parametre = Supports<ICustomParametre>(objet.get());
    if (!parametre) LectureIncorrecte(LireChaine(SNetFichierErreurLectureDonnees));
    // The name read beside the parameter is set back on it, so the rebuilt parameter's name
    // matches its dictionary key.
    if (auto* p = dynamic_cast<TCustomParametre*>(parametre->GetObjet())) p->SetNom(nom);
    FParametres.Ajouter(nom, parametre);
  }
}

void TCommandeModificationParametreBase::SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  // Each path writes or reads the base class part first and then the same body, so requests and
  // commands share one body layout.
  TCommandeModification::SerialiserRequete(AFormateur, AFormat);
  EcrireCorps(AFormateur);
}

void TCommandeModificationParametreBase::DeserialiserRequete(IFormatter* AFormateur,
                                                             TypeClasseFormatSerialisation AFormat) {
  TCommandeModification::DeserialiserRequete(AFormateur, AFormat);
  LireCorps(AFormateur);
}

void TCommandeModificationParametreBase::SerialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeModification::SerialiserCommande(AFormateur, AFormat);
  EcrireCorps(AFormateur);
}

void TCommandeModificationParametreBase::DeserialiserCommande(IFormatter* AFormateur,
                                                              TypeClasseFormatSerialisation AFormat) {
  TCommandeModification::DeserialiserCommande(AFormateur, AFormat);
  LireCorps(AFormateur);
}

void TCommandeModificationParametreBase::DeserialiserCommandePlusFormat(IFormatter* AFormateur,
                                                                        TypeClasseFormatSerialisation AFormat) {
  // The older command formats differ only in the base class part; the body read after it is the
  // same.
  TCommandeModification::DeserialiserCommandePlusFormat(AFormateur, AFormat);
  LireCorps(AFormateur);
}

void TCommandeModificationParametreBase::DeserialiserCommandeAvantArticleNetXiSerialise(
    IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeModification::DeserialiserCommandeAvantArticleNetXiSerialise(AFormateur, AFormat);
  LireCorps(AFormateur);
}

// ---------------------------------------------------------------------------------------------

ORB_DEFINIR_CLASSE(TNetDonneeParametresBase, TCustomNetDonnee, &ConstruireObjet<TNetDonneeParametresBase>)

TNetDonneeParametresBase::TNetDonneeParametresBase(bool ALibererAZero) : TCustomNetDonnee(ALibererAZero) {
  // The default constructor, used by ConstruireObjet as registered above, still receives the fixed
  // name "PARAMBASE".
  SetNom(NomNetDonneeParamBase);
}

TNetDonneeParametresBase::TNetDonneeParametresBase(TObject* ABase) : TCustomNetDonnee(ABase, NomNetDonneeParamBase) {}

TRef<IResultat> TNetDonneeParametresBase::AppliquerCommande(TCommandeModification* ACommande) {
  auto* commande = dynamic_cast<TCommandeModificationParametreBase*>(ACommande);
  // Any other command type is not this object's to apply and returns no result, without error.
  if (!commande) return nullptr;
  // Only the base's own journal, replayed while its file is read, applies these commands.
  if (!GetInfosNetBase() || !(OptionsBase() & OptionNetBaseLectureEnCours))
    return TRef<IResultat>(CreerErreur(LireChaine(SCommandeParametresBaseRefusee)));
  // An unknown object name, or an object without parameters, changes nothing and returns no
  // result.
  if (TNetParametresBase* parametres = FDictionnaire.GetParametre(commande->NomParametres()))
    if (TParametresBase* objet = parametres->Parametres()) objet->AppliquerModification(commande->Genre(), commande->ParametresModifies());
  return nullptr;
}
