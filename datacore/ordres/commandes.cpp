/*
 * Implements the composite commands, the modification commands and the notification sender. A
 * composite owns its orders, writes their count and then each order as an object, and runs them
 * locally one after another, gathering any non-nil results into one error. A modification command
 * finds its data object by name through the formatter's serialisation context when it is read, and
 * hands itself to that object when it runs. The sender queues commands and sends batches whenever
 * the queue passes its threshold. It adds the time spent sending to a running total, which the
 * statistics trace reports and then clears.
 */
#include "commandes.h"

#include "format.h"
#include "interlocuteur.h"
#include "trace_simple.h"

// ---------------------------------------------------------------------------------------------
// Notifications and composites

ORB_DEFINIR_SERIALIZABLE(TNotificationReseau, TCommandeReseau, nullptr)
ORB_DEFINIR_SERIALIZABLE(TCommandeReseauComposee, TCommandeReseau, &ConstruireObjet<TCommandeReseauComposee>)
ORB_DEFINIR_SERIALIZABLE(TNotificationsReseau, TCommandeReseauComposee, &ConstruireObjet<TNotificationsReseau>)

TCommandeReseauComposee::TCommandeReseauComposee(bool AToujoursSynchrone, IInterlocuteur* AInterlocuteur)
    : TCommandeReseau(AInterlocuteur) {
  // The flag belongs to TCommandeReseau, so it is set in the body, after that base's constructor
  // has run.
  FToujoursSynchrone = AToujoursSynchrone;
}

void TCommandeReseauComposee::Ajouter(TOrdrePossede AOrdre) {
  // A null order is dropped without notice, so NombreOrdres counts only real orders.
  if (AOrdre) FOrdres.push_back(std::move(AOrdre));
}

void TCommandeReseauComposee::Traiter(TRef<IResultat>& AResultat) {
  // Cleared first so that an earlier result from the caller never leaks into this one. Example:
  // orders answering nil, an error and nil give one empty-message error holding that single error.
  AResultat = nullptr;
  for (const TOrdrePossede& ordre : FOrdres) {
    TRef<IResultat> resultat;
    // Each order runs with the local behaviour and no options, so it is processed here rather than
    // sent again.
    ordre->Executer(TComportementLocal::Classe(), 0, resultat);
    if (!resultat) continue;
    // The container is created only on the first non-nil result, which keeps the answer nil when
    // no order reports anything.
    if (!AResultat) AResultat = TRef<IResultat>(CreerErreur(QString()));
    AResultat->AjouterResultat(resultat.get());
  }
}

bool TCommandeReseauComposee::ComportementAdmis(TypeComportement AClasseComportement, TRef<IResultat>& ARefus) const {
  // Only the synchronous behaviour is refused; every other behaviour passes.
  if (AClasseComportement != TComportementSynchrone::Classe()) return true;
  ARefus = TRef<IResultat>(CreerErreur(LireChaine(SCommandeComposeeSynchrone)));
  return false;
}

void TCommandeReseauComposee::SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeReseau::SerialiserRequete(AFormateur, AFormat);
  // The count comes before the orders so that DeserialiserRequete knows how many objects to read.
  AFormateur->WriteLongint(int32_t(FOrdres.size()));
  for (const TOrdrePossede& ordre : FOrdres) AFormateur->EcrireObjet(ordre.get(), AFormat);
}

void TCommandeReseauComposee::DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeReseau::DeserialiserRequete(AFormateur, AFormat);
  FOrdres.clear();
  int32_t nombre = 0;
  // When the count cannot be read, reading stops with an empty order list.
  if (AFormateur->ReadLongint(nombre) < 0) return;
  // Nothing is reserved from the count: a count beyond what the stream holds fails on the first
  // missing order; only orders are accepted.
  for (int32_t i = 0; i < nombre; ++i) {
    // An object that is not an order is freed at once and skipped, so fewer orders than the count
    // read may be kept.
    TObject* objet = AFormateur->LireObjet(AFormat, &TOrdreReseau::DescripteurClasse);
    TOrdrePossede ordre(dynamic_cast<TOrdreReseau*>(objet));
    if (objet && !ordre) LibererInstance(objet);
    if (ordre) FOrdres.push_back(std::move(ordre));
  }
}

// The response is empty in both directions, matching the refusal of the synchronous behaviour.
void TCommandeReseauComposee::SerialiserReponse(IFormatter*, TypeClasseFormatSerialisation) {}
void TCommandeReseauComposee::DeserialiserReponse(IFormatter*, TypeClasseFormatSerialisation) {}

// ---------------------------------------------------------------------------------------------
// Modification commands

ORB_DEFINIR_SERIALIZABLE(TCommandeModification, TNotificationReseau, nullptr)

namespace {
// Nil when there is no interlocutor manager, so the command then has no interlocutor.
TRef<IInterlocuteur> InterlocuteurNotifications() {
  TRef<IGestionnaireInterlocuteurs> gestionnaire = GetGestionnaireInterlocuteurs();
  return gestionnaire ? gestionnaire->GetInterlocuteur(NumeroInterlocuteurNotifications) : nullptr;
}
}  // namespace

TCommandeModification::TCommandeModification(TCustomNetDonnee* ADonnee)
    : TNotificationReseau(InterlocuteurNotifications().get()), FDonnee(ADonnee) {}

void TCommandeModification::Traiter(TRef<IResultat>& AResultat) {
  // Raises for a command built without a data object, or one whose name was never resolved.
  if (!FDonnee) throw Exception(LireChaine(SCommandeSansDonnee));
  AResultat = FDonnee->AppliquerCommande(this);
}

// Stops quietly, leaving FDonnee as it was, when the name cannot be read; raises when there is no
// context, no object of that name, or an object that is not a network data object.
void TCommandeModification::LireDonnee(IFormatter* AFormateur) {
  QString nom;
  if (AFormateur->ReadString(nom) < 0) return;
  TRef<IContexteSerialisation> contexte = AFormateur->GetContexte();
  if (!contexte) throw Exception(Format(LireChaine(SPasDeContexteDonnee_S), nom));
  TObject* objet = contexte->GetObjet(nom);
  if (!objet) throw Exception(Format(LireChaine(SDonneeReseauInconnue_S), nom));
  auto* donnee = dynamic_cast<TCustomNetDonnee*>(objet);
  if (!donnee) throw EInvalidCast(LireChaine(SInvalidCast));
  FDonnee = donnee;
}

void TCommandeModification::SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TNotificationReseau::SerialiserRequete(AFormateur, AFormat);
  // An empty name is written when there is no data object, so a reader always finds a string at
  // this place.
  AFormateur->WriteString(FDonnee ? FDonnee->GetNom() : QString());
}

void TCommandeModification::DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TNotificationReseau::DeserialiserRequete(AFormateur, AFormat);
  LireDonnee(AFormateur);
}

void TCommandeModification::SerialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation) {
  // The journal form holds the name alone, without the order's request.
  AFormateur->WriteString(FDonnee ? FDonnee->GetNom() : QString());
}

void TCommandeModification::DeserialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation) {
  LireDonnee(AFormateur);
}

void TCommandeModification::DeserialiserCommandePlusFormat(IFormatter* AFormateur, TypeClasseFormatSerialisation) {
  QString format;
  bool drapeau = false;
  // The format text and the Boolean are read only to move past them; their values are discarded.
  AFormateur->ReadString(format);
  AFormateur->ReadBoolean(drapeau);
  LireDonnee(AFormateur);
}

void TCommandeModification::DeserialiserCommandeAvantArticleNetXiSerialise(IFormatter* AFormateur,
                                                                         TypeClasseFormatSerialisation) {
  bool drapeau = false;
  // The leading Boolean is read only to reach the name.
  AFormateur->ReadBoolean(drapeau);
  LireDonnee(AFormateur);
}

TRef<IMetaInfoClasse> TCommandeModification::LierAlias(const TRef<IMetaInfoClasse>& AMeta, const TRef<IMetaInfo>& AAlias) {
  const TRef<IMetaInfoClasse>& meta = AMeta;
  // With a nil argument, AMeta comes back unchanged and no link is made.
  if (!meta || !AAlias) return meta;
  TVerrouMetaInfo verrou;
  // Tested under the meta information lock, so a class that is already linked keeps its first
  // alias and a second call adds nothing.
  if (Supports<IAvecAliasCommande>(meta)) return meta;
  // The registry lives as long as its links; each delegate holds the link of the other side.
  auto* referencement = new TReferencementMutuelDInterfaces();
  TRef<ILienInterfaces> lienCommande = referencement->GetLienInterfaces(IAvecAliasCommande::IID);
  TRef<ILienInterfaces> lienAlias = referencement->GetLienInterfaces(IAliasCommande::IID);
  // Both sides are stored as IMetaInfo, which lets each delegate answer through
  // Supports<IMetaInfo> on its link.
  lienCommande->SetInterface(static_cast<IMetaInfo*>(meta.get()));
  lienAlias->SetInterface(AAlias.get());
  TRef<IAvecConteneur> delegue(Creer<TDelegueAvecAliasCommande>(lienAlias));
  meta->AjouterExtension(IAvecAliasCommande::IID, delegue.get());
  // The same local is reused: it first held the class side's delegate, which reaches the alias,
  // and now holds the alias side's delegate, which reaches the command.
  delegue = Creer<TDelegueAliasCommande>(lienCommande);
  AAlias->AjouterExtension(IAliasCommande::IID, delegue.get());
  return meta;
}

// Nil when the link no longer holds something that answers IMetaInfo.
TRef<IMetaInfo> TDelegueAvecAliasCommande::GetAlias() { return Supports<IMetaInfo>(FLienAlias->GetInterface()); }

TRef<IMetaInfo> TDelegueAliasCommande::GetCommande() { return Supports<IMetaInfo>(FLienCommande->GetInterface()); }

// ---------------------------------------------------------------------------------------------
// The notification sender

TEnvoyeurNotifications::TEnvoyeurNotifications(uint8_t AOptionsEnvoi, int32_t ASeuil, int32_t ATaillePaquet)
    : FOptionsEnvoi(AOptionsEnvoi), FSeuil(ASeuil), FTaillePaquet(ATaillePaquet) {}

// Out of a group, each call starts its counters from zero; within a group they keep adding up from
// DebutGroupe.
void TEnvoyeurNotifications::AjouterCommandes(std::vector<TOrdrePossede> ACommandes) {
  if (!FGroupe) {
    FNombreEnvoyees = 0;
    FTempsTotalMs = 0;
  }
  for (TOrdrePossede& commande : ACommandes) {
    if (!commande) continue;
    FFile.push_back(std::move(commande));
    // Example: with threshold 10 and batch size 5, the eleventh command sends a batch of up to
    // six, leaving five queued.
    if (int32_t(FFile.size()) > FSeuil) EnvoyerPaquetNotifications(FTaillePaquet);
  }
  if (!FGroupe) {
    // Size 0 sends every remaining command in one batch.
    EnvoyerPaquetNotifications(0);
    EcrireStatistiques();
  }
}

void TEnvoyeurNotifications::EnvoyerPaquetNotifications(int32_t ATaille) {
  QElapsedTimer chrono;
  chrono.start();
  // The local struct adds the elapsed time to FTempsTotalMs on every exit, including the early
  // returns and an exception from Executer.
  struct TCumul {
    QElapsedTimer& Chrono;
    int64_t& Total;
    ~TCumul() { Total += Chrono.elapsed(); }
  } cumul{chrono, FTempsTotalMs};
  TRef<IResultat> resultat;
  // Size 1 sends the command as it is, not wrapped in a batch.
  if (ATaille == 1) {
    if (FFile.empty()) return;
    TOrdrePossede commande = std::move(FFile.front());
    FFile.pop_front();
    ++FNombreEnvoyees;
    commande->Executer(TComportementAsynchrone::Classe(), FOptionsEnvoi, resultat);
    return;
  }
  if (FFile.empty()) return;
  // The batch addresses interlocutor 1 and is built only when the queue is not empty.
  auto paquet = CreerOrdre<TNotificationsReseau>(InterlocuteurNotifications().get());
  int32_t reste = ATaille;
  // reste starts at ATaille and the loop stops once it falls below zero, so ATaille 3 takes four
  // commands; size 0 ignores reste and empties the queue.
  while ((ATaille == 0 || reste >= 0) && !FFile.empty()) {
    paquet->Ajouter(std::move(FFile.front()));
    FFile.pop_front();
    ++FNombreEnvoyees;
    --reste;
  }
  paquet->Executer(TComportementAsynchrone::Classe(), FOptionsEnvoi, resultat);
}

void TEnvoyeurNotifications::DebutGroupe() {
  // Cleared here so that the statistics written by FinGroupe cover the whole group.
  FGroupe = true;
  FNombreEnvoyees = 0;
  FTempsTotalMs = 0;
}

void TEnvoyeurNotifications::FinGroupe() {
  // Everything still queued leaves before the group ends, so it is counted in the statistics.
  EnvoyerPaquetNotifications(0);
  FGroupe = false;
  EcrireStatistiques();
}

void TEnvoyeurNotifications::EcrireStatistiques() {
  // The trace gets the number of commands sent and the total milliseconds cut to 32 bits; the
  // counters are cleared afterwards.
  TTraceSimple::FormatterEtTracer(QString::fromLatin1(NomTrace), LireChaine(STempsNotification_DD),
                                  {FNombreEnvoyees, int32_t(FTempsTotalMs)}, 1);
  FNombreEnvoyees = 0;
  FTempsTotalMs = 0;
}
