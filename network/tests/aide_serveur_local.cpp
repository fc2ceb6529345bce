#include "aide_serveur_local.h"

#include "dictionnaire_extensions.h"
#include "fichier_base.h"
#include "formatteur_binaire.h"
#include "gestionnaire_utilisateurs.h"
#include "interlocuteurs_reseau.h"
#include "net_base_utilisateurs.h"
#include "persistance_parametres.h"
#include "services_controleur.h"
#include "utilisateur_connecte.h"

#include <QBuffer>
#include <QStringList>

QByteArray DonneesTrame(const QString& AReponse) {
  const QStringList mots = AReponse.split(u' ');
  // A frame answer of a Python peer has at least six space-separated words, starting with TRAME,
  // its data in hex in the sixth; "-", any other answer or too few words give no bytes.
  if (mots.size() < 6 || mots[0] != QLatin1String("TRAME") || mots[5] == QLatin1String("-")) return {};
  return QByteArray::fromHex(mots[5].toLatin1());
}

QByteArray RequeteOrdre(TOrdreReseau* AOrdre, bool AAttendue) {
  TBinaryFormatter* ecrivain = Creer<TBinaryFormatter>(TEncoding::UTF8, true);
  ecrivain->CommeFormatter()->EcrireObjet(AOrdre, TFSModeRequete::Classe());
  // The formatter writes into a QBuffer, whose bytes are taken before the formatter is released.
  QByteArray octets = static_cast<QBuffer*>(ecrivain->TCustomFormatter::GetStream())->data();
  ecrivain->Liberer();
  if (AAttendue) {
    // The byte just after the 4-byte length and the UTF-8 class name is the synchronous flag that
    // AttendUneReponse reads; for a 10-byte class name it is byte 14.
    const qsizetype position = 4 + qsizetype(AOrdre->ClassType()->NomClasse().toUtf8().size());
    if (octets.size() > position) octets[position] = 1;
  }
  return octets;
}

TDossierDonneesEssai::TDossierDonneesEssai() {
  for (const char* v : {"ORB_DOSSIER_DONNEES", "ORB_REGISTRE_MACHINE", "ORB_REGISTRE_UTILISATEUR"})
    FAnciennesVariables.push_back({v, qgetenv(v)});
  qputenv("ORB_DOSSIER_DONNEES", FDossier.path().toUtf8());
  qputenv("ORB_REGISTRE_MACHINE", (FDossier.path() + "/registre").toUtf8());
  qputenv("ORB_REGISTRE_UTILISATEUR", (FDossier.path() + "/registre").toUtf8());
}

TDossierDonneesEssai::~TDossierDonneesEssai() {
  for (const auto& [nom, valeur] : FAnciennesVariables) {
    if (valeur.isNull()) qunsetenv(nom);
    else qputenv(nom, valeur);
  }
}

bool InstallerGestionnaireInterlocuteurs() {
  // False when a manager is already installed, so the caller knows not to remove it afterwards.
  if (GetGestionnaireInterlocuteurs()) return false;
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID, CreerGestionnaireInterlocuteurs());
  return true;
}

TRef<IInterlocuteur> PreparerServeurLocal(TVmServeur* AServeur, std::unique_ptr<TListeProxiesServicesInvocables> AListe) {
  AServeur->GetTransportTcp()->SetAdresseLocale(QStringLiteral("127.0.0.1"));
  AServeur->GetTransportUdp()->SetAdresseLocale(QStringLiteral("127.0.0.1"));
  TRef<IInterlocuteur> interlocuteur =
      CreerInterlocuteurDiffusionTCP(TVmServeur::NumeroInterlocuteurDiffusion, AServeur, std::move(AListe));
  // Registered with the manager under the same broadcast interlocutor number it was created with.
  GetGestionnaireInterlocuteurs()->Enregistrer({TVmServeur::NumeroInterlocuteurDiffusion}, interlocuteur.get());
  return interlocuteur;
}

bool DemarrerBaseControleur(TRef<TInstanciateurBaseUTIObControleur>& AInstanciateur, TBaseXiUtilisateurs*& ABase) {
  AInstanciateur = Creer<TInstanciateurBaseUTIObControleur>();
  if (!DemarrerBaseUtilisateurs(AInstanciateur.get(), nullptr)) return false;
  ABase = GetGestionNetBaseUtilisateurs()->GetBaseXi();
  return true;
}

void LibererServeurLocal(TVmServeur* AServeur, TRef<IInterlocuteur>& AInterlocuteur8, bool AGestionnaireAjoute) {
  // The manager is emptied before the interlocutor reference is dropped and the server released;
  // the final pause lets deferred deletions run.
  if (auto g = GetGestionnaireInterlocuteurs()) g->Vider();
  AInterlocuteur8 = nullptr;
  if (AServeur) AServeur->Liberer();
  if (AGestionnaireAjoute) TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
  Patienter(0);
}

uint32_t CreerUtilisateurEssai(TBaseXiUtilisateurs* ABase, const QString& ALogin, const QString& AMotDePasse,
                               const std::function<void(TypeUtilisateur&)>& AAjuster) {
  TXiUtilisateur* table = ABase->GetTableUtilisateur();
  TypeUtilisateur u;
  table->RemplirParDefaut(&u);
  u.LoginUtilisateur.SetValeur(ALogin);
  u.MotDePasse.SetValeur(AMotDePasse);
  u.Nom = ALogin + QStringLiteral(" nom");
  u.GenreUtilisateur = GU_Standard;
  // The caller's adjustments come after the defaults, login, password, name and standard genre, so
  // they can override any of them.
  if (AAjuster) AAjuster(u);
  return table->Creer(&u);
}

uint32_t AffecterUtilisateur(TBaseXiUtilisateurs* ABase, uint32_t AUtilisateur, uint32_t AGroupe, uint32_t AProfil) {
  TypeAffectationUtilisateur a;
  ABase->GetTableAffectationUtilisateur()->RemplirParDefaut(&a);
  a.NumeroUtilisateur = AUtilisateur;
  a.NumeroGroupeUtilisateurs = AGroupe;
  a.NumeroProfilServeur = AProfil;
  return ABase->GetTableAffectationUtilisateur()->Creer(&a);
}

void ServeurSurBoucleLocale::SetUp() {
  ASSERT_TRUE(FDossier.EstValide());
  ASSERT_TRUE(FClient.Demarre());
  FGestionnaireAjoute = InstallerGestionnaireInterlocuteurs();
  FServeur = Creer<TVmServeurLicences>();
  // Port 0 lets the system choose free ports, read back after activation.
  FServeur->SetPortTcpServeur(QStringLiteral("0"));
  FServeur->SetPortUdpServeur(QStringLiteral("0"));
  FInterlocuteur8 = PreparerServeurLocal(FServeur, CreerListeInterlocuteur8());
  // Only when the fixture asks for it is the server registered as the profile connections service;
  // the flag tells TearDown to remove it.
  if (FConnexionsProfils) {
    TSingletonDictionnaireExtensions::AjouterExtension(
        IConnexionsProfilsServeur::IID, TRef<IInterface>(static_cast<IConnexionsProfilsServeur*>(FServeur)));
    FConnexionsEnregistrees = true;
  }
  ASSERT_TRUE(DemarrerBaseControleur(FInstanciateur, FBase));
  FBaseDemarree = true;
  ASSERT_NE(FBase, nullptr);
  TSingletonDictionnaireExtensions::AjouterExtension(
      IGestionUtilisateurConnecte::IID,
      TRef<IInterface>(static_cast<IGestionUtilisateurConnecte*>(
          Creer<TGestionUtilisateurConnecte>(GetGestionNetBaseUtilisateurs().get()))));
  FUtilisateurConnecteEnregistre = true;
  PreparerUtilisateurs();
  // The handshake's keys are reloaded once the users exist.
  FServeur->GetPoigneeMain()->RechargerCles();
  if (FPublierServices) PublierServicesSiAbsents();

  FSecurite = TRef<TParametreSecuriteClientServeur>(
      Creer<TParametreSecuriteClientServeur>(TRef<IPersistanceParametresApplicatif>(), true));
  FSecurite->AttacherProtections(FServeur->GetBlackListe(), FServeur->GetLimitationDemandeDePresence());
  FSecurite->Recharger();

  // A negative NombreFilsReseau leaves the transport's own thread count.
  if (NombreFilsReseau() >= 0) FServeur->GetTransportTcp()->SetNombreFils(NombreFilsReseau());
  FServeur->ActiverSelonOptions();
  ASSERT_TRUE(FServeur->EstActif());
  FPortTcp = FServeur->GetTransportTcp()->GetPortServeur();
  ASSERT_NE(FPortTcp, 0);
  if (FAvecUdp) {
    FPortUdp = FServeur->GetTransportUdp()->GetPortSocket();
    ASSERT_NE(FPortUdp, 0);
  }
}

void ServeurSurBoucleLocale::TearDown() {
  // Communications stop first, and a pause lets queued events and deferred deletions run before
  // the pieces they use are removed.
  if (FServeur) FServeur->DesactiverCommunications(MDA_Aucun, 0, true);
  Patienter(0);
  FSecurite = nullptr;
  // A proxy list this fixture added is taken back off the interlocutor, with its associated
  // object, before the base it came from stops.
  if (FListeAjoutee && FInterlocuteur8) {
    FInterlocuteur8->RetirerListeProxies(FListeAjoutee);
    FInterlocuteur8->SetObjetAssocie(nullptr);
  }
  if (FUtilisateurConnecteEnregistre) TSingletonDictionnaireExtensions::SupprimerExtension(IGestionUtilisateurConnecte::IID);
  if (FBaseDemarree) ArreterBaseUtilisateurs();
  FInstanciateur = nullptr;
  if (FConnexionsEnregistrees) TSingletonDictionnaireExtensions::SupprimerExtension(IConnexionsProfilsServeur::IID);
  LibererServeurLocal(FServeur, FInterlocuteur8, FGestionnaireAjoute);
  FServeur = nullptr;
}

void ServeurSurBoucleLocale::PublierServicesSiAbsents() {
  TNetBaseUtilisateurs* netBase = GetGestionNetBaseUtilisateurs()->GetNetBase();
  TListeProxiesServicesInvocables* liste = netBase->GetListeProxiesLocale();
  try {
    // GetListeProxies throws when the base's list is not published yet; only then does the fixture
    // add it and remember it for TearDown.
    FInterlocuteur8->GetListeProxies(liste->GetIdentifiantReseau());
  } catch (const Exception&) {
    FServicesPubliesParLaBase = false;
    FInterlocuteur8->AjouterListeProxies(liste);
    FListeAjoutee = liste;
  }
  // A serialisation context over the net base is attached only when the interlocutor has none.
  if (!FInterlocuteur8->GetObjetAssocie()) {
    TRef<IContexteSerialisation> contexte(Creer<TContexteSerialisationNetBase>(netBase));
    FInterlocuteur8->SetObjetAssocie(contexte.get());
  }
}

void ServeurSurBoucleLocale::CreerPlanning() {
  TypeProfilServeur profil;
  FBase->GetTableProfilServeur()->RemplirParDefaut(&profil);
  profil.Nom = QStringLiteral("Planning");
  profil.PortTcpEcoute = QStringLiteral("49401");
  FProfil = FBase->GetTableProfilServeur()->Creer(profil);
}

uint32_t ServeurSurBoucleLocale::CreerGroupeModification() {
  TXiGroupeUtilisateurs* groupes = FBase->GetTableGroupeUtilisateurs();
  TypeGroupeUtilisateurs g;
  groupes->RemplirParDefaut(&g);
  g.Nom = QStringLiteral("Essai modification");
  g.Autorisations = GA_Modif;
  return groupes->Creer(&g);
}

uint32_t ServeurSurBoucleLocale::DonnerMotDePasseSuper(const QString& AMotDePasse) {
  TXiUtilisateur* table = FBase->GetTableUtilisateur();
  const uint32_t super = table->NumeroSuperUtilisateur();
  TypeUtilisateur spr;
  table->Lire(super, spr);
  // The super user keeps its other fields; only its password is replaced before it is written
  // back.
  spr.MotDePasse.SetValeur(AMotDePasse);
  table->Modifier(super, &spr);
  return super;
}

uint32_t ServeurSurBoucleLocale::CreerUtilisateur(const QString& ALogin, const QString& AMotDePasse,
                                                  const std::function<void(TypeUtilisateur&)>& AAjuster) {
  return CreerUtilisateurEssai(FBase, ALogin, AMotDePasse, AAjuster);
}

void ServeurSurBoucleLocale::Affecter(uint32_t AUtilisateur, uint32_t AGroupe) {
  AffecterUtilisateur(FBase, AUtilisateur, AGroupe, FProfil);
}

uint32_t ServeurSurBoucleLocale::IdentUtilisateur(uint32_t ANumero) const {
  return FBase->GetTableUtilisateur()->IdentParNumero(ANumero);
}

uint32_t ServeurSurBoucleLocale::IdentProfil() const { return FBase->GetTableProfilServeur()->IdentParNumero(FProfil); }

QString ServeurSurBoucleLocale::NomUtilisateur(uint32_t ANumero) {
  TypeUtilisateur u;
  FBase->GetTableUtilisateur()->Lire(ANumero, u);
  return u.Nom;
}
