#include "net_base_utilisateurs.h"

#include "appels_fichier.h"
#include "base_xi.h"
#include "comparaison_textes.h"
#include "droits_utilisateurs.h"
#include "exceptions.h"
#include "fichier_base.h"
#include "fichier_reseau.h"
#include "fichier_utilisateurs.h"
#include "flux_fichier.h"
#include "format.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"
#include "tables_utilisateurs.h"
#include "trace_simple.h"
#include "transaction_base.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>

#include <typeindex>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

// ---- settings of the compaction

TypeReglagesCompaction TypeReglagesCompaction::DepuisEnvironnement() {
  TypeReglagesCompaction r;
  bool ok = false;
  const double part = qEnvironmentVariable("ORB_COMPACTION_PART").toDouble(&ok);
  if (ok && part > 0) r.PartBase = part;
  const qlonglong octets = qEnvironmentVariable("ORB_COMPACTION_OCTETS_MIN").toLongLong(&ok);
  if (ok && octets > 0) r.OctetsMin = octets;
  const int commandes = qEnvironmentVariable("ORB_COMPACTION_COMMANDES").toInt(&ok);
  if (ok && commandes > 0) r.CommandesMax = commandes;
  return r;
}


TNetBaseUtilisateurs::TNetBaseUtilisateurs(int32_t ANumeroBase, TMulticastEventsManager* AGestionnaireApplication,
                                           IPersonnalisationNetBase* AInstanciateur, uint32_t AOptions, TBaseXi* ABaseXi)
    : TNetBaseTrans(ANumeroBase, AGestionnaireApplication, AInstanciateur, AOptions, ABaseXi),
      FVersionPropre{3, 0, 2, 0} {
  FOuvertureNonExclusive = false;
  FAutresNomsAcceptes.clear();
}

TNetBaseUtilisateurs::~TNetBaseUtilisateurs() {
  // The waits still planned go with their context.
  FContexteCompaction.reset();
}

// ---- product version

void TNetBaseUtilisateurs::DefinirVersionProduit(const QString& ANomProduit, uint8_t ANumero,
                                                 std::initializer_list<QString> AAutresNoms) {
  FVersionPropre = TypeVersion({3, 0, 2, ANumero}, ANomProduit);
  FAutresNomsAcceptes = QStringList(AAutresNoms);
}

bool TNetBaseUtilisateurs::EstProduitAccepte(const QString& ANomProduit) const {
  return TextesEgauxSansCasse(ANomProduit, FVersionPropre.NomApplication) || FAutresNomsAcceptes.contains(ANomProduit);
}

// ---- parts

void TNetBaseUtilisateurs::SetInterventions(IInterventionsBaseUtilisateurs* AInterventions) {
  FInterventions = AInterventions;
  for (TNetXiBaseUtilisateurs* table : NetTablesUtilisateurs())
    if (table != NetTableTessaly()) table->SetInterventions(AInterventions);
}

void TNetBaseUtilisateurs::SetGestionnaireArticlesInitiauxProfils(IGestionnaireArticlesInitiaux* AGestionnaire) {
  FGestionnaireProfils = AGestionnaire;
}
void TNetBaseUtilisateurs::SetGestionnaireArticlesInitiauxUtilisateurs(IGestionnaireArticlesInitiaux* AGestionnaire) {
  FGestionnaireUtilisateurs = AGestionnaire;
}
void TNetBaseUtilisateurs::SetGestionnaireArticlesInitiauxGroupes(IGestionnaireArticlesInitiaux* AGestionnaire) {
  FGestionnaireGroupes = AGestionnaire;
}
void TNetBaseUtilisateurs::SetGestionnaireArticlesInitiauxAffectations(IGestionnaireArticlesInitiaux* AGestionnaire) {
  FGestionnaireAffectations = AGestionnaire;
}

TNetTessalyUTI* TNetBaseUtilisateurs::NetTableTessaly() {
  return dynamic_cast<TNetTessalyUTI*>(GetNetTableParNom(NomNetTableTessaly));
}
TNetProfilServeur* TNetBaseUtilisateurs::NetTableProfilServeur() {
  return dynamic_cast<TNetProfilServeur*>(GetNetTableParNom(NomNetTableProfilServeur));
}
TNetXiBaseUtilisateurs* TNetBaseUtilisateurs::NetTableUtilisateur() {
  return dynamic_cast<TNetXiBaseUtilisateurs*>(GetNetTableParNom(NomNetTableUtilisateur));
}
TNetXiBaseUtilisateurs* TNetBaseUtilisateurs::NetTableGroupeUtilisateurs() {
  return dynamic_cast<TNetXiBaseUtilisateurs*>(GetNetTableParNom(NomNetTableGroupeUtilisateurs));
}
TNetAffectationUtilisateur* TNetBaseUtilisateurs::NetTableAffectationUtilisateur() {
  return dynamic_cast<TNetAffectationUtilisateur*>(GetNetTableParNom(NomNetTableAffectationUtilisateur));
}

std::vector<TNetXiBaseUtilisateurs*> TNetBaseUtilisateurs::NetTablesUtilisateurs() {
  std::vector<TNetXiBaseUtilisateurs*> tables;
  for (const QString& nom : {NomNetTableTessaly, NomNetTableProfilServeur, NomNetTableUtilisateur,
                             NomNetTableGroupeUtilisateurs, NomNetTableAffectationUtilisateur})
    if (auto* table = dynamic_cast<TNetXiBaseUtilisateurs*>(GetNetTableParNom(nom))) tables.push_back(table);
  return tables;
}

// ---- durability of the changes

void TNetBaseUtilisateurs::ArticleModifie() {
  // Bit 0 is also set while a file is read or the journal replayed: nothing is written then.
  if (GetOptions() & OptionNetBaseUtiSansReecriture) return;
  const TypeModeOuvertureFichier mode = GetModeOuverture();
  if (mode == GOF_Aucun || mode == GOF_LectureSeule || mode == GOF_LectureSeuleExclusive) return;
  // A simulation writes nothing.
  if (EstEnTransaction()) return;
  // The table made a command of the change exactly when commands are required and journalled: the
  // outermost commit then appends and syncs it. Otherwise the whole file is written after the
  // commit, as every change once was.
  if (JournalCommandesActif() && CommandesRequises()) {
    FJournalEnAttente = true;
    AjouterEffetApresCommit([this] {
      if (FJournalEnAttente) ChangementsJournalises();
    });
    return;
  }
  FReecritureEnAttente = true;
  // Inside a transaction: after the outermost commit, dropped on rollback and in simulation. The
  // first effect that runs writes every change committed with it; the others find nothing waiting.
  AjouterEffetApresCommit([this] {
    if (FReecritureEnAttente) Reecrire();
  });
}

void TNetBaseUtilisateurs::ChangementsJournalises() {
  FJournalEnAttente = false;
  ++FNombreReecritures;
  MarquerBaseEcrite();
  if (!FCompactionPlanifiee && CompactionNecessaire()) PlanifierCompaction();
}

void TNetBaseUtilisateurs::Reecrire() {
  FReecritureEnAttente = false;
  ++FNombreReecritures;
  // A base that takes a change no longer comes from nothing (a commit clears it the same way).
  if (TFichierNetBase* fichier = GetFichier())
    fichier->SetDrapeauxBase(fichier->DrapeauxBase() & ~DrapeauBaseCreeeDeRien);
  QString detail;
  try {
    // Nor over a file another program wrote in place, which stays as it was put there.
    if (TFichierNetBase* fichier = GetFichier(); fichier && fichier->EcritAilleurs())
      throw EExceptionEcritureFichier(CreerErreur(Format(LireChaine(SNetFichierRemplaceSousBase), GetNomFichier())));
    TRef<IErreur> erreur;
    Ecrire(nullptr, nullptr, erreur);
    MarquerBaseEcrite();
    return;
  } catch (const std::exception& e) {
    detail = MessageException(e);
  } catch (...) {
    detail = QStringLiteral("?");
  }
  // The former file is whole; the next change or an explicit save writes again.
  FReecritureEnAttente = true;
  try {
    JournaliserEchecEcriture(Format(LireChaine(SNetBaseUtiReecritureEchouee_S), GetNomFichier()), detail);
  } catch (...) {
  }
}

// ---- compaction of the journal

bool TNetBaseUtilisateurs::JournalAuDelaDeSaBorne() {
  TFichierNetBase* fichier = GetFichier();
  if (!fichier || fichier->DebutJournal() < 0) return false;
  const int64_t journal = fichier->OctetsJournal();
  if (journal <= 0) return false;
  const int64_t utilisateurs =
      FBaseXiUtilisateurs && FBaseXiUtilisateurs->GetTableUtilisateur() ? FBaseXiUtilisateurs->GetTableUtilisateur()->NombreArticles() : 0;
  if (fichier->NombreCommandesJournal() >= std::max<int64_t>(FReglagesCompaction.CommandesMax, utilisateurs)) return true;
  const double seuil = FReglagesCompaction.PartBase * double(fichier->DebutJournal());
  return journal >= FReglagesCompaction.OctetsMin && double(journal) > seuil;
}

bool TNetBaseUtilisateurs::CompactionNecessaire() {
  if (!JournalAuDelaDeSaBorne()) return false;
  // After a failure, not before the journal grew by another bound or a minute went by.
  const int64_t journal = GetFichier()->OctetsJournal();
  return !(FEchecCompaction && journal < FOctetsJournalEchec + FReglagesCompaction.OctetsMin &&
           FDepuisEchec.isValid() && FDepuisEchec.elapsed() < DelaiReprisCompactionMs);
}

bool TNetBaseUtilisateurs::ImageCompactePourPairs() { return ReecritureEntierePossible() && JournalAuDelaDeSaBorne(); }

void TNetBaseUtilisateurs::ReprendreCompactions() {
  if (FCompactionsSuspendues > 0) --FCompactionsSuspendues;
  if (FCompactionsSuspendues == 0 && !FCompactionPlanifiee && CompactionNecessaire()) PlanifierCompaction();
}

bool TNetBaseUtilisateurs::CompactionPossible() { return FCompactionsSuspendues == 0 && ReecritureEntierePossible(); }

bool TNetBaseUtilisateurs::ReecritureEntierePossible() {
  if (!EstChargee() || TransactionEnCours()) return false;
  // A base that stopped writing (its file's state on the disk unknown) writes nothing more.
  if (!FRaisonArretEcritures.isEmpty() || !RaisonArretStockage().isEmpty()) return false;
  if (GetOptions() & OptionNetBaseUtiSansReecriture) return false;
  const TypeModeOuvertureFichier mode = GetModeOuverture();
  if (mode == GOF_Aucun || mode == GOF_LectureSeule || mode == GOF_LectureSeuleExclusive) return false;
  TFichierNetBase* fichier = GetFichier();
  // A file renamed over the base's or deleted under it is not the base's to rewrite, nor one that
  // another program wrote over in place (a copy copied over it: left as it was put there, the
  // base it replaced kept as a copy).
  return fichier && fichier->DebutJournal() >= 0 && fichier->EstOuvertValide() && !fichier->EcritAilleurs();
}

bool TNetBaseUtilisateurs::NomSansFichier(bool* AVide) {
  if (AVide) *AVide = false;
  const QString nom = GetNomFichier();
  if (nom.isEmpty()) return false;
  struct stat etat {};
  if (::lstat(QFile::encodeName(nom).constData(), &etat) != 0) return errno == ENOENT;
  // Emptied in place (a "> file", a copy over it that failed on a full disk) or an empty file made
  // in its place: the program's own file of 0 bytes holds nothing of a base to lose.
  const bool vide = S_ISREG(etat.st_mode) && etat.st_uid == ::geteuid() && etat.st_size == 0;
  if (AVide) *AVide = vide;
  return vide;
}

bool TNetBaseUtilisateurs::ReecrireSiFichierDisparu() {
  if (!EstChargee() || TransactionEnCours() || (GetOptions() & OptionNetBaseUtiSansReecriture)) return false;
  const TypeModeOuvertureFichier mode = GetModeOuverture();
  if (mode == GOF_Aucun || mode == GOF_LectureSeule || mode == GOF_LectureSeuleExclusive) return false;
  // Once it could not be put back, the file's state is unknown: nothing more is written.
  if (!GetFichier() || !FRaisonArretEcritures.isEmpty()) return false;
  // Only a name that stands for nothing, or for an empty file of the program's: a file put there
  // (an administrator's base, another account's) or a link is never written over nor through;
  // the base it took the place of is kept as a copy.
  if (!NomSansFichier()) {
    GarderBaseRemplacee();
    return false;
  }
  return EcrireFichierDisparu();
}

void TNetBaseUtilisateurs::GarderBaseRemplacee() {
  TFichierNetBase* fichier = GetFichier();
  const QString nom = GetNomFichier();
  if (!fichier || nom.isEmpty() || !FRaisonArretEcritures.isEmpty()) return;
  const TypeModeOuvertureFichier mode = GetModeOuverture();
  if (mode == GOF_Aucun || mode == GOF_LectureSeule || mode == GOF_LectureSeuleExclusive) return;
  TFichierReseau* reseau = fichier->GetFichierReseau();
  TFluxFichier* flux = reseau ? reseau->FluxFichier() : nullptr;
  if (!flux || reseau->RemplacementEnAttente()) return;
  struct stat ouvert {}, nomme {};
  if (::fstat(flux->Descripteur(), &ouvert) != 0) return;
  const bool sousSonNom = ouvert.st_nlink > 0 && ::stat(QFile::encodeName(nom).constData(), &nomme) == 0 &&
                          ouvert.st_dev == nomme.st_dev && ouvert.st_ino == nomme.st_ino;
  // Nothing of a base at the name: written back instead (NomSansFichier). Written over in place:
  // only memory holds the committed base then, and only while no transaction is open.
  if ((!sousSonNom && NomSansFichier()) || (sousSonNom && TransactionEnCours())) return;
  // Once for each file taken away, or each change made to it in place.
  const std::array<int64_t, 4> cle{int64_t(ouvert.st_dev), int64_t(ouvert.st_ino),
                                   sousSonNom ? int64_t(ouvert.st_ctim.tv_sec) : 0,
                                   sousSonNom ? int64_t(ouvert.st_ctim.tv_nsec) : 0};
  if (FBaseRemplaceeGardee == cle || (sousSonNom && !fichier->EcritAilleurs())) return;
  FBaseRemplaceeGardee = cle;
  // The open file, off its name, still holds exactly the committed base; written over, memory does.
  // Kept as the newest generation, so that the next start's way back finds it (the file at the
  // name, whatever it is, stays as it was put there).
  QString copie, echec;
  try {
    QByteArray image = sousSonNom ? fichier->ImageMemoire() : fichier->ImageCommitee();
    (void)PoserGenerationImage(image, TNetFichierParametresUtilisateurs::ProchaineGeneration(nom, fichier->Generation()));
    (void)TNetFichierParametresUtilisateurs::GarderCopieImage(nom, image, &copie, &echec);
  } catch (const std::bad_alloc&) {
    echec = QStringLiteral("std::bad_alloc");
  } catch (const std::exception& e) {
    echec = MessageException(e);
  }
  const QString texte = copie.isEmpty()
                            ? Format(LireChaine(SNetBaseUtiFichierRemplaceNonGarde_SS), nom, echec)
                            : Format(LireChaine(SNetBaseUtiFichierRemplaceGarde_SS), nom, copie);
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(copie.isEmpty() ? PrioriteErreur : PrioriteWarning),
                               texte, nom, 0);
  else
    qWarning("%s", qUtf8Printable(texte));
}

bool TNetBaseUtilisateurs::EcrireFichierDisparu() {
  TFichierNetBase* fichier = GetFichier();
  const QString nom = GetNomFichier();
  if (!fichier || nom.isEmpty()) return false;
  const bool dansCommit = TransactionEnCours();
  bool vide = false;
  (void)NomSansFichier(&vide);
  OublierErreurEcriture();
  // The former file is gone: there is no generation of it to keep.
  if (auto* utilisateurs = dynamic_cast<TNetFichierParametresUtilisateurs*>(fichier))
    utilisateurs->SetProchaineCopieDeLImage(false);
  QString detail;
  try {
    TRef<IErreur> erreur;
    // Inside a commit, the tables hold the committed base and the transaction being committed:
    // that is what the file takes, straight from them.
    if (dansCommit) fichier->Ecrire(nullptr, nullptr, erreur);
    else Ecrire(nullptr, nullptr, erreur);
    // A commit reported done must keep its name through a power cut.
    const QString dossier = QFileInfo(nom).absolutePath();
    if (dansCommit && !fichier->NomDurable() && !(SynchroniserDossierChemin(dossier) || SynchroniserDossierChemin(dossier)))
      throw EExceptionEcritureFichier(
          CreerErreur(Format(LireChaine(SNetFichierNomNonDurable), nom) + QStringLiteral(" (") +
                      QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char(')')));
    // The whole base is in the new file: nothing waits for a rewrite.
    FReecritureEnAttente = false;
    FEchecCompaction = false;
    const QString texte = Format(LireChaine(vide ? SNetBaseUtiFichierVide_S : SNetBaseUtiFichierDisparu_S), nom);
    if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
      journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(PrioriteWarning), texte, nom, 0);
    else
      qWarning("%s", qUtf8Printable(texte));
    MarquerBaseEcrite();
    return true;
  } catch (const std::bad_alloc&) {
    detail = QStringLiteral("std::bad_alloc");
  } catch (const std::exception& e) {
    detail = MessageException(e);
  } catch (...) {
    detail = QStringLiteral("?");
  }
  // The committed base is on no disk any more (its file went) and cannot be written back: as on a
  // failing disk, the base takes no commit after this and the program stops, saying why.
  ArreterEcritures(Format(LireChaine(vide ? SNetBaseUtiFichierVideEchec_SS : SNetBaseUtiFichierDisparuEchec_SS), nom, detail));
  return false;
}

void TNetBaseUtilisateurs::ArreterEcritures(const QString& ARaison) {
  if (!FRaisonArretEcritures.isEmpty()) return;
  FRaisonArretEcritures = ARaison.isEmpty() ? LireChaine(SNetBaseUtiReecritureEchouee_S) : ARaison;
  FCompactionPlanifiee = false;
  try {
    JournaliserEchecEcriture(FRaisonArretEcritures, GetNomFichier());
  } catch (...) {
  }
  DemanderArretStockage(FRaisonArretEcritures);
}

void TNetBaseUtilisateurs::SurveillerFichier() {
  // Without an event loop the file is looked at before each transaction and at the stop.
  if (FSurveillanceFichier || !QAbstractEventDispatcher::instance()) return;
  if (!FContexteCompaction) FContexteCompaction = std::make_unique<QObject>();
  FSurveillanceFichier = new QTimer(FContexteCompaction.get());
  FSurveillanceFichier->setInterval(DelaiSurveillanceFichierMs);
  QObject::connect(FSurveillanceFichier, &QTimer::timeout, FContexteCompaction.get(), [this] {
    // A transaction open (a nested loop inside a call, an import's batch): its commit looks itself.
    try {
      (void)ReecrireSiFichierDisparu();
      // The mark that a base was written, taken away with the base still here (a folder cleaned
      // by hand or by a tool that removes old files): put back, or a start after the base went
      // too would make a default base. One that could not be written (a full disk) is tried again
      // here, without waiting for a change.
      if (FRaisonArretEcritures.isEmpty() &&
          (!FMarqueEcrite || !TNetFichierParametresUtilisateurs::MarqueBasePresente(GetNomFichier()))) {
        FMarqueEcrite = false;
        MarquerBaseEcrite();
      }
    } catch (...) {
    }
  });
  FSurveillanceFichier->start();
}

void TNetBaseUtilisateurs::MarquerBaseEcrite() {
  if (FMarqueEcrite) return;
  const TypeModeOuvertureFichier mode = GetModeOuverture();
  if (mode == GOF_Aucun || mode == GOF_LectureSeule || mode == GOF_LectureSeuleExclusive) return;
  TFichierNetBase* fichier = GetFichier();
  // A default base never changed holds nothing that a new default base would not.
  if (!fichier || GetNomFichier().isEmpty() || (fichier->DrapeauxBase() & DrapeauBaseCreeeDeRien)) return;
  QString echec;
  FMarqueEcrite = TNetFichierParametresUtilisateurs::EcrireMarqueBase(GetNomFichier(), &echec);
  // Said once until it is written again.
  if (FMarqueEcrite) FEchecMarqueDit = false;
  if (FMarqueEcrite || FEchecMarqueDit) return;
  FEchecMarqueDit = true;
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(PrioriteWarning), echec, GetNomFichier(), 0);
  else
    qWarning("%s", qUtf8Printable(echec));
}

void TNetBaseUtilisateurs::AvantTransactionExterieure() {
  try {
    (void)ReecrireSiFichierDisparu();
  } catch (...) {
  }
}

bool TNetBaseUtilisateurs::Compacter() {
  // A file deleted or moved away under the base: the stop (or a quiet moment) writes it anew.
  if (ReecrireSiFichierDisparu()) {
    ++FNombreCompactions;
    return true;
  }
  TFichierNetBase* fichier = GetFichier();
  if (!fichier || fichier->OctetsJournal() <= 0 || !CompactionPossible()) return false;
  QString detail;
  OublierErreurEcriture();
  // The new image holds the base the file and its journal hold, unless a change without a command
  // waits for its rewrite: then the former file is the copy to keep.
  if (auto* utilisateurs = dynamic_cast<TNetFichierParametresUtilisateurs*>(fichier))
    utilisateurs->SetProchaineCopieDeLImage(!FReecritureEnAttente);
  try {
    TRef<IErreur> erreur;
    Ecrire(nullptr, nullptr, erreur);
    ++FNombreCompactions;
    // A whole rewrite also writes any change still waiting for one.
    FReecritureEnAttente = false;
    FEchecCompaction = false;
    return true;
  } catch (const std::exception& e) {
    detail = MessageException(e);
  } catch (...) {
    detail = QStringLiteral("?");
  }
  // The journal is still there and still replayed: nothing is lost. The next try waits until the
  // journal grew by another bound or a minute went by, and the failure is told once until a
  // compaction succeeds again (not at every commit of a disk that stays full).
  const bool dejaDit = FEchecCompaction;
  FEchecCompaction = true;
  FOctetsJournalEchec = fichier->OctetsJournal();
  FDepuisEchec.start();
  if (dejaDit) return false;
  // A new image of the base and the copy of the former file are written beside it.
  const int64_t taille = fichier->Taille();
  const QString disquePlein = TexteDisquePlein(GetNomFichier(), 2 * taille + 65536);
  try {
    JournaliserEchecEcriture(Format(LireChaine(SNetBaseUtiCompactionEchouee_S), GetNomFichier()),
                             disquePlein.isEmpty() ? detail : disquePlein);
    if (!disquePlein.isEmpty()) {
      const QByteArray texte = TexteSortieErreur(disquePlein).toUtf8();
      std::fprintf(stderr, "%s\n", texte.constData());
      std::fflush(stderr);
    }
  } catch (...) {
  }
  return false;
}

void TNetBaseUtilisateurs::PlanifierCompaction() {
  QAbstractEventDispatcher* distributeur = QAbstractEventDispatcher::instance();
  // Without an event loop the journal waits for the stop or the next open.
  if (!distributeur) return;
  if (!FContexteCompaction) FContexteCompaction = std::make_unique<QObject>();
  FCompactionPlanifiee = true;
  const uint64_t generation = ++FGenerationCompaction;
  // The loop is about to wait: nothing else is to be done now, no peer's call is running.
  QObject::connect(
      distributeur, &QAbstractEventDispatcher::aboutToBlock, FContexteCompaction.get(),
      [this, generation] { CompacterAuRepos(generation); }, Qt::SingleShotConnection);
  // A loop kept busy without a pause compacts all the same, between two of its events.
  QTimer::singleShot(DelaiCompactionMaxMs, FContexteCompaction.get(),
                     [this, generation] { CompacterAuRepos(generation); });
}

void TNetBaseUtilisateurs::CompacterAuRepos(uint64_t AGeneration) {
  if (!FCompactionPlanifiee || AGeneration != FGenerationCompaction) return;
  FCompactionPlanifiee = false;
  if (!CompactionNecessaire()) return;
  // An open transaction (a nested loop inside a call) or a read: the next quiet moment. A file
  // that is not the base's any more is left alone.
  if (!CompactionPossible()) {
    if (EstChargee() && (TransactionEnCours() || (GetOptions() & OptionNetBaseUtiSansReecriture)))
      PlanifierCompaction();
    return;
  }
  Compacter();
}

// ---- overrides

void TNetBaseUtilisateurs::SetBaseXi(TBaseXi* ABaseXi) {
  TNetBaseTrans::SetBaseXi(ABaseXi);
  FBaseXiUtilisateurs = dynamic_cast<TBaseXiUtilisateurs*>(ABaseXi);
}

void TNetBaseUtilisateurs::ApresLecture(IProgression* AProgression, TRef<IErreur>& AErreur) {
  TNetBaseTrans::ApresLecture(AProgression, AErreur);
  if (FInterventions) FInterventions->AdapterBase(GetVersionOrigine());
  NormaliserLoginsLus();
}

void TNetBaseUtilisateurs::NormaliserLoginsLus() {
  TXiUtilisateur* utilisateurs = FBaseXiUtilisateurs ? FBaseXiUtilisateurs->GetTableUtilisateur() : nullptr;
  if (!utilisateurs) return;
  QStringList laisses;
  const int32_t normalises = utilisateurs->NormaliserLoginsLus(laisses);
  if (normalises == 0 && laisses.isEmpty()) return;
  const TRef<IJournauxEvenements> journaux = GetJournauxEvenements();
  const auto journaliser = [&](const QString& ATexte) {
    if (journaux) journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(PrioriteWarning), ATexte, GetNomFichier(), 0);
    else qWarning("%s", qUtf8Printable(ATexte));
  };
  if (normalises > 0) journaliser(FormatNombre(SNetBaseLoginsNormalises_D, normalises));
  for (const QString& laisse : laisses) journaliser(Format(LireChaine(SNetBaseLoginLaisse_S), laisse));
}

void TNetBaseUtilisateurs::DeclarerNetDonnees() {
  TNetBaseTrans::DeclarerNetDonnees();
  TInstanciateurTessaly::Instancier(this);
  TInstanciateurProfilServeur::Instancier(this);
  TInstanciateurUtilisateur::Instancier(this);
  TInstanciateurGroupeUtilisateurs::Instancier(this);
  TInstanciateurAffectationUtilisateur::Instancier(this);
  for (TNetXiBaseUtilisateurs* table : NetTablesUtilisateurs())
    if (table != NetTableTessaly()) table->SetInterventions(FInterventions.get());
  if (!FBaseXi) return;
  const std::pair<std::type_index, IGestionnaireArticlesInitiaux*> gestionnaires[] = {
      {std::type_index(typeid(TXiProfilServeur)), FGestionnaireProfils.get()},
      {std::type_index(typeid(TXiUtilisateur)), FGestionnaireUtilisateurs.get()},
      {std::type_index(typeid(TXiGroupeUtilisateurs)), FGestionnaireGroupes.get()},
      {std::type_index(typeid(TXiAffectationUtilisateur)), FGestionnaireAffectations.get()},
  };
  for (const auto& [classe, gestionnaire] : gestionnaires)
    if (gestionnaire) FBaseXi->DeclarerGestionnaireArticlesInitiaux(classe, TRef<IGestionnaireArticlesInitiaux>(gestionnaire));
}

void TNetBaseUtilisateurs::Assigner(TNetBase* ASource) {
  TNetBaseTrans::Assigner(ASource);
  if (auto* source = dynamic_cast<TNetBaseUtilisateurs*>(ASource)) FVersionPropre = source->FVersionPropre;
}

int32_t TNetBaseUtilisateurs::ControlerVersion(IListeNetFormatterClass*, int32_t AResultatInfos, TRef<IErreur>& AErreur,
                                               uint8_t, const TypeVersion& AVersion, TypeClasseNetFormatter) {
  // Any readable file (the formatters answer their format number, not 1) is checked; the check runs
  // before the tables are emptied.
  if (AResultatInfos >= 0 && TypeVersion::Create(AVersion, 3) > TypeVersion::Create(FVersionPropre, 3)) {
    AErreur = CreerErreur(LireChaine(SNetBaseLectureUlterieure));
    return -1;
  }
  return 1;
}
