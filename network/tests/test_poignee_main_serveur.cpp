// The server's handshake against a real user base (built as the controller builds it, in a
// temporary folder) and the real TCP server transport on loopback. The peer of these tests is a
// socket driven by hand: it builds its frames with the frame codec, seals its envelopes itself,
// splits what it receives into frames to see each frame's outer format, and opens the encrypted
// ones with the session key it derived from the authentication answer.

#include "poignee_main_serveur.h"

#include "aide_serveur_local.h"

#include "userbase/tests/aide_gestionnaire_utilisateurs.h"

#include "articles_initiaux.h"
#include "crypto.h"
#include "disque_plein_essai.h"
#include "flux_fichier.h"
#include "horloge_injectable.h"
#include "liste_noire_ip.h"
#include "suppression_utilisateurs.h"
#include "tampon_dynamique.h"
#include "traitements_utilisateurs.h"
#include "trames_reseau.h"
#include "transaction_base.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <atomic>
#include <functional>

#include <unistd.h>

namespace {

TypeLoginCrypte L(const QString& ATexte) {
  TypeLoginCrypte l;
  l.SetValeur(ATexte);
  return l;
}
TypeMotDePasseCrypte M(const QString& ATexte) {
  TypeMotDePasseCrypte m;
  m.SetValeur(ATexte);
  return m;
}

class THorlogeEssaiPoigneeMainServeur : public THorloge {
 public:
  QDateTime Maintenant() const override { return FDebut.addMSecs(FMs); }
  int64_t MillisecondesMonotones() const override { return FMs; }
  void Avancer(int64_t AMs) { FMs += AMs; }

 private:
  QDateTime FDebut = QDateTime(QDate(2026, 3, 1), QTime(8, 0));
  int64_t FMs = 1000;
};

// A frame received by the peer: its outer format and its order (nullopt when it did not open).
struct TypeTrameRecue {
  uint8_t Format = 0;
  std::optional<TypeOrdreDecode> Ordre;
};

// The peer: one TCP connection to the server.
class TPairEssai {
 public:
  explicit TPairEssai(uint16_t APort) {
    FSocket.connectToHost(QStringLiteral("127.0.0.1"), APort);
    InitialiserInfosFlux(FFlux);
  }
  ~TPairEssai() { FSocket.abort(); }
  // The connection cut at once, whatever the server has not read or answered yet.
  void Couper() { FSocket.abort(); }

  bool Connecter() {
    TypeTrameRecue t;
    if (!AttendreOrdre(CM_REPONDRE_IDENT_CONNEXION, t) || t.Ordre->Donnees.size() < 8) return false;
    std::memcpy(&FIdent, t.Ordre->Donnees.constData() + 4, 4);
    return FIdent != 0;
  }
  int32_t Ident() const { return FIdent; }
  bool Ouvert() { return FSocket.state() == QAbstractSocket::ConnectedState; }

  // AOrigine: a peer this one carries as an intermediary (0: itself).
  void Envoyer(uint32_t ACode, const QByteArray& ADonnees, int32_t AOrigine = 0) {
    const QByteArray record = ConstruireOrdre(ACode, TypeInfosEchange{AOrigine ? AOrigine : FIdent, GE_Unique},
                                              ADonnees.constData(), uint32_t(ADonnees.size()));
    QByteArray clair, trame;
    ASSERT_TRUE(CompresserTrame(record, clair));
    ChiffrerTrame(FFlux.Format[IndiceFluxEnvoi], clair, trame);
    if (Retenir) {
      FRetenu += trame;
      return;
    }
    FSocket.write(trame);
    FSocket.flush();
  }
  // While set, frames are kept and then written together (Lacher): they reach the server in one read.
  bool Retenir = false;
  QByteArray FRetenu;
  void Lacher() {
    Retenir = false;
    FSocket.write(FRetenu);
    FSocket.flush();
    FRetenu.clear();
  }

  // Waits for an order of that code, keeping the others; every frame's outer format is noted.
  bool AttendreOrdre(uint32_t ACode, TypeTrameRecue& ATrame, int ADelai = 5000) {
    const auto trouve = [&] {
      Lire();
      for (auto it = FRecues.begin(); it != FRecues.end(); ++it)
        if (it->Ordre && it->Ordre->OrdreID == ACode) {
          ATrame = *it;
          FRecues.erase(it);
          return true;
        }
      return false;
    };
    return Attendre(trouve, ADelai);
  }
  // Whether nothing of that code arrives within the delay.
  bool RienDe(uint32_t ACode, int ADelai = 300) {
    TypeTrameRecue t;
    return !AttendreOrdre(ACode, t, ADelai);
  }

  void AnnoncerHote(TypeGenreProcess AGenre, int32_t AOrigine = 0) {
    TypeEnvoiHostClient host;
    host.GenreProcess = uint8_t(AGenre);
    host.Host = QStringLiteral("poste-essai");
    Envoyer(CM_ENVOYER_HOST, host.EnOctets(), AOrigine);
  }

  TypeInfosFluxDonnees FFlux{};
  std::vector<uint8_t> FFormats;  // the outer format of every frame received, in order

 private:
  void Lire() {
    FEntree += FSocket.readAll();
    while (FEntree.size() >= 6) {
      uint32_t taille = 0;
      std::memcpy(&taille, FEntree.constData() + 2, 4);
      if (FEntree.size() < 6 + qsizetype(taille)) break;
      const QByteArray trame = FEntree.left(6 + qsizetype(taille));
      FEntree.remove(0, 6 + qsizetype(taille));
      TypeTrameRecue recue;
      recue.Format = uint8_t(trame[1]);
      FFormats.push_back(recue.Format);
      TBufferDynamique* tampon = new TBufferDynamique();
      tampon->Put(trame.constData(), trame.size());
      const TypeResultatDecodage r = FDecodeur.DecoderOrdre(*tampon, FFlux.Format[IndiceFluxReception]);
      tampon->ReleaseRef();
      if (r.Etat == TypeEtatDecodage::Ordre && !(r.Ordre.OrdreID == 0 && r.Ordre.Donnees.isEmpty()))
        recue.Ordre = r.Ordre;
      FRecues.push_back(recue);
    }
  }

  QTcpSocket FSocket;
  QByteArray FEntree;
  TDecodeurTrames FDecodeur;
  std::deque<TypeTrameRecue> FRecues;
  int32_t FIdent = 0;
};

// Who the peer claims to be and what it knows.
struct TypeIdentiteEssai {
  TypeGenreProcess Genre = GP_Client;
  QString Login;
  QString MotDePasse;
};

TypeMasqueCryptage MasqueEssai() {
  TypeMasqueCryptage m{};
  for (int i = 0; i < 16; ++i) m[i] = uint8_t(i * 2 + 32 * (i % 3));  // distinct mod 32
  return m;
}

bool EstServeur(TypeGenreProcess AGenre) {
  return AGenre == GP_Serveur || AGenre == GP_ServeurHttp || AGenre == GP_Relais;
}

// The peer's side of identification and authentication.
struct TDeroulement {
  TDeroulement(TPairEssai& APair, TypeIdentiteEssai AIdentite) : Pair(APair), Identite(std::move(AIdentite)) {}

  TPairEssai& Pair;
  TypeIdentiteEssai Identite;
  TypeMasqueCryptage Masque = MasqueEssai();
  TypeChallenge Challenge{};
  std::array<uint8_t, 16> ContreChallenge{};
  uint8_t ResultatIdentification = 0xFF;
  uint8_t ResultatAuthentification = 0xFF;
  uint8_t FormatReponseAuthentification = 0;
  QString CleSession;
  // For a peer carried by Pair: its connection, and Pair's frames keep their own key.
  int32_t Origine = 0;
  TypeReponseIdentification DerniereIdentification;
  TypeReponseAuthentification DerniereAuthentification;

  // A client identified in another mode by the component's hook: its mode, and the extended pair
  // the hook names (the key is then made of the four texts).
  uint8_t Mode = 0;
  std::optional<std::pair<QString, QString>> Etendu;

  std::unique_ptr<TChiffreurClientServeur> CleFormeDeux() const {
    if (Etendu)
      return std::make_unique<TChiffreurClientServeur>(L(Identite.Login), M(Identite.MotDePasse), L(Etendu->first),
                                                       M(Etendu->second));
    if (EstServeur(Identite.Genre))
      return std::make_unique<TChiffreurClientServeur>(L(QString::fromUtf8(LoginInvite)), M(QString()), L(Identite.Login),
                                                       M(Identite.MotDePasse));
    return std::make_unique<TChiffreurClientServeur>(L(Identite.Login), M(Identite.MotDePasse), L(QString()), M(QString()));
  }

  QByteArray DemandeIdentification() const {
    if (Etendu) {
      QByteArray d(1, char(Mode));
      d += CleFormeDeux()->Chiffrer(QByteArray(reinterpret_cast<const char*>(Masque.data()), 16));
      return d;
    }
    TChiffreurClientServeur cle = EstServeur(Identite.Genre)
                                      ? TChiffreurClientServeur(L(QString::fromUtf8(LoginInvite)), L(Identite.Login))
                                      : TChiffreurClientServeur(L(Identite.Login), L(QString()));
    QByteArray d(1, char(0));
    d += cle.Chiffrer(QByteArray(reinterpret_cast<const char*>(Masque.data()), 16));
    return d;
  }

  bool Identifier() {
    Pair.Envoyer(CM_DEMANDER_IDENTIFICATION, DemandeIdentification(), Origine);
    TypeTrameRecue t;
    if (!Pair.AttendreOrdre(CM_REPONDRE_IDENTIFICATION, t)) return false;
    TypeReponseIdentification r;
    if (!TypeReponseIdentification::Lire(t.Ordre->Donnees, r)) return false;
    DerniereIdentification = r;
    ResultatIdentification = r.Resultat;
    if (r.Resultat == ResultatIdentificationOk) {
      // A peer that does not know the password cannot read the challenge.
      QByteArray clair;
      Challenge.fill(0);
      if (CleFormeDeux()->TryDechiffrer(QByteArray(reinterpret_cast<const char*>(r.Enveloppe.data()), 72), clair) &&
          clair.size() == 16)
        std::memcpy(Challenge.data(), clair.constData(), 16);
    }
    return true;
  }

  QByteArray DemandeAuthentification(bool AFausserChallenge = false) {
    std::array<uint8_t, 48> clair{};
    OctetsAleatoires(clair.data(), 48);
    for (int i = 0; i < 16; ++i) clair[Masque[i] % 32] = uint8_t(Challenge[i] ^ (AFausserChallenge && i == 7 ? 1 : 0));
    OctetsAleatoires(ContreChallenge.data(), 16);
    std::memcpy(clair.data() + 32, ContreChallenge.data(), 16);
    return CleFormeDeux()->Chiffrer(QByteArray(reinterpret_cast<const char*>(clair.data()), 48));
  }

  bool Authentifier(bool AFausserChallenge = false) {
    Pair.Envoyer(CM_DEMANDER_AUTHENTIFICATION, DemandeAuthentification(AFausserChallenge), Origine);
    TypeTrameRecue t;
    if (!Pair.AttendreOrdre(CM_REPONDRE_AUTHENTIFICATION, t)) return false;
    FormatReponseAuthentification = t.Format;
    EXPECT_EQ(t.Ordre->Donnees.size(), TypeReponseAuthentification::Taille);
    TypeReponseAuthentification r;
    if (!TypeReponseAuthentification::Lire(t.Ordre->Donnees, r)) return false;
    DerniereAuthentification = r;
    ResultatAuthentification = r.Resultat;
    if (r.Resultat != ResultatAuthentificationOk) return true;
    EXPECT_TRUE(VerifierDispersion(r.ContreChallenge.data(), Masque, ContreChallenge));
    QByteArray clair;
    if (!CleFormeDeux()->TryDechiffrer(QByteArray(reinterpret_cast<const char*>(r.Enveloppe.data()), 168), clair) ||
        clair.size() != TypeChaineCourte60::Taille)
      return false;
    CleSession = TypeChaineCourte60::DepuisOctets(clair).Texte();
    EXPECT_EQ(CleSession.size(), LongueurCleSession);
    if (Origine != 0) return true;
    // A direct peer gets a decoy in clear, never the key.
    EXPECT_NE(r.CleEnClair.Texte(), CleSession);
    for (TypeFormatFlux& f : Pair.FFlux.Format) {
      f.Genre = FormatFluxChiffre;
      f.Cle = CleSession;
    }
    return true;
  }

  // [status, code] of the login answer; nullopt without an answer.
  std::optional<std::pair<int, int>> Loguer(uint32_t AProfil, uint8_t AStatut, uint8_t* AFormat = nullptr) {
    TypeDemandeLogin d;
    d.IdentProfilServeur = AProfil;
    d.Statut = AStatut;
    Pair.Envoyer(CM_DEMANDER_LOGIN, d.EnOctets());
    TypeTrameRecue t;
    if (!Pair.AttendreOrdre(CM_REPONDRE_LOGIN, t) || t.Ordre->Donnees.size() != 2) return std::nullopt;
    if (AFormat) *AFormat = t.Format;
    return std::make_pair(int(uint8_t(t.Ordre->Donnees[0])), int(uint8_t(t.Ordre->Donnees[1])));
  }
};

class PoigneeMainServeur : public EnvironnementBaseUtilisateurs {
 protected:
  void SetUp() override {
    EnvironnementBaseUtilisateurs::SetUp();
    FGestion = NouveauGestionnaire();
    FGestion->Instancier();
    ASSERT_TRUE(FGestion->Ouvrir(true));
    FBase = FGestion->GetBaseXi();
    PreparerArticles();

    FTransport = std::make_unique<TCommunicationTcpServeur>();
    FTransport->SetAdresseLocale(QStringLiteral("127.0.0.1"));
    FTransport->SetPortLocal(QStringLiteral("0"));
    FTransport->SurNouvelleConnexion = [this](int32_t ADemande, int32_t ANouveau) {
      FTransport->EnvoyerReponseIdentConnexion(ADemande, ANouveau);
    };
    FPoignee = std::make_unique<TPoigneeMainServeur>(FTransport.get(), FBase);
    ASSERT_TRUE(FPoignee->Declarer());
  }
  void TearDown() override {
    FPairs.clear();
    FPoignee.reset();
    FTransport.reset();
    Patienter(0);
    FGestion = nullptr;
    EnvironnementBaseUtilisateurs::TearDown();
  }

  // A blacklist that counts the handshake's events by address and never bans in these tests.
  static void PreparerListeComptable(TClassBlackListageClientServeur& AListe) {
    AListe.SetBLackListageUniquementParIP(true);
    AListe.SetLimiteBlackListage(EntiteIP, 100000);
    AListe.SetLimiteBlackListage(EntiteMachine, 100000);
    AListe.SetLimiteNombreEnregistrementBlackList(1000);
    AListe.DeclarerEvenement(QStringLiteral("Identification"), true, true, 100, 0);
    AListe.DeclarerEvenement(QStringLiteral("Authentification"), true, true, 100, 20);
  }
  void Activer() {
    ASSERT_TRUE(FTransport->Activer(true));
    ASSERT_NE(FTransport->GetPortServeur(), 0);
  }

  uint32_t CreerUtilisateur(const QString& ALogin, const QString& AMotDePasse, TypeGenreUtilisateur AGenre,
                            bool AAdminPotentiel) {
    return CreerUtilisateurEssai(FBase, ALogin, AMotDePasse, [&](TypeUtilisateur& u) {
      u.GenreUtilisateur = AGenre;
      u.AdminPotentiel = AAdminPotentiel;
    });
  }
  // A standard user without AdminPotentiel, created in a transaction of his own, then announced;
  // his number.
  uint32_t CreerUtilisateurAnnonce(const QString& ALogin, const QString& AMotDePasse) {
    uint32_t numero = 0;
    {
      TRef<ITransactionBase> t;
      FBase->CreerTransaction(false, t);
      numero = CreerUtilisateur(ALogin, AMotDePasse, GU_Standard, false);
      t->Valider();
    }
    TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
    NotifierChangementUtilisateurs(utilisateurs, GM_Creation, utilisateurs->IdentParNumero(numero), FBase);
    return numero;
  }
  // User ANumero's record changed by AChangement, written, then announced; false when it cannot be
  // read.
  bool ModifierUtilisateurAnnonce(uint32_t ANumero, const std::function<void(TypeUtilisateur&)>& AChangement) {
    TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
    TypeUtilisateur u;
    if (!utilisateurs->Lire(ANumero, &u)) return false;
    AChangement(u);
    utilisateurs->Modifier(ANumero, u);
    NotifierChangementUtilisateurs(utilisateurs, GM_Modification, u.Ident, FBase);
    return true;
  }
  uint32_t CreerGroupe(const QString& ANom, TypeGenreAutorisation AAutorisation) {
    TXiGroupeUtilisateurs* groupes = FBase->GetTableGroupeUtilisateurs();
    TypeGroupeUtilisateurs g;
    groupes->RemplirParDefaut(&g);
    g.Nom = ANom;
    g.Autorisations = AAutorisation;
    return groupes->Creer(&g);
  }
  void Affecter(uint32_t AUtilisateur, uint32_t AGroupe) {
    ASSERT_NE(AffecterUtilisateur(FBase, AUtilisateur, AGroupe, FProfil), 0u);
  }

  void PreparerArticles() {
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
    if (utilisateurs->NumeroSuperUtilisateur() == 0) {
      const uint32_t spr = CreerUtilisateur(QStringLiteral("SPR"), QStringLiteral("maitre"), GU_SuperUtilisateur, true);
      utilisateurs->SetNumeroSuperUtilisateur(spr);
    }
    if (utilisateurs->NumeroInvite() == 0) {
      const uint32_t inv = CreerUtilisateur(QStringLiteral("INV"), QString(), GU_Invite, false);
      utilisateurs->SetNumeroInvite(inv);
    }
    TXiGroupeUtilisateurs* groupes = FBase->GetTableGroupeUtilisateurs();
    uint32_t admin = groupes->NumeroGroupeAdministration();
    if (admin == 0) {
      admin = CreerGroupe(QStringLiteral("Administrateurs"), GA_Admin);
      groupes->SetNumeroGroupeAdministration(admin);
    }
    const uint32_t modif = CreerGroupe(QStringLiteral("Modification"), GA_Modif);
    const uint32_t consult = CreerGroupe(QStringLiteral("Consultation"), GA_Consult);
    const uint32_t restreint = CreerGroupe(QStringLiteral("Restreint"), GA_ModifRestreinte);
    FProfil = CreerProfil(FBase, QStringLiteral("Planning"), QStringLiteral("49400"));
    FIdentProfil = FBase->GetTableProfilServeur()->IdentParNumero(FProfil);
    FAdm = CreerUtilisateur(QStringLiteral("ADM"), QStringLiteral("adm-secret"), GU_Standard, true);
    FStd = CreerUtilisateur(QStringLiteral("STD"), QStringLiteral("std-secret"), GU_Standard, false);
    FCon = CreerUtilisateur(QStringLiteral("CON"), QStringLiteral("con-secret"), GU_Standard, false);
    FRes = CreerUtilisateur(QStringLiteral("RES"), QStringLiteral("res-secret"), GU_Standard, false);
    FVis = CreerUtilisateur(QStringLiteral("VIS"), QStringLiteral("vis-secret"), GU_Invite, false);
    Affecter(FAdm, admin);
    Affecter(FStd, modif);
    Affecter(FCon, consult);
    Affecter(FRes, restreint);
    Affecter(FVis, modif);
    t->Valider();
  }

  TPairEssai& NouveauPair(TypeGenreProcess AGenre) {
    FPairs.push_back(std::make_unique<TPairEssai>(FTransport->GetPortServeur()));
    TPairEssai& p = *FPairs.back();
    EXPECT_TRUE(p.Connecter());
    p.AnnoncerHote(AGenre);
    if (AGenre >= GP_Serveur && AGenre <= GP_ServiceWeb)
      EXPECT_TRUE(Attendre([&] { return Client(p.Ident()).GenreClient == AGenre; }));
    else
      Patienter(100);
    return p;
  }
  TypeClientIP Client(int32_t AIdent) {
    uint32_t article = 0;
    TypeClientIP c;
    FTransport->LireClient(AIdent, article, c);
    return c;
  }

  TRef<IGestionNetBaseUtilisateurs> FGestion;
  TBaseXiUtilisateurs* FBase = nullptr;
  std::unique_ptr<TCommunicationTcpServeur> FTransport;
  std::unique_ptr<TPoigneeMainServeur> FPoignee;
  std::vector<std::unique_ptr<TPairEssai>> FPairs;
  uint32_t FProfil = 0, FIdentProfil = 0, FAdm = 0, FStd = 0, FCon = 0, FRes = 0, FVis = 0;
};

// ---------------------------------------------------------------------------------------------

TEST(PoigneeMainServeurEnregistrements, TaillesPositionsEtRelecture) {
  TypeReponseIdentification ri;
  ri.GenreUtilisateur = 0;
  ri.IdentUtilisateur = 0x01020304;
  ri.IdentEtendu = 0x0A0B0C0D;
  ri.Resultat = ResultatIdentificationOk;
  ri.Enveloppe.fill(0xEE);
  std::memset(ri.Login.FValeurCryptee, 0x55, sizeof ri.Login.FValeurCryptee);
  const QByteArray oi = ri.EnOctets();
  ASSERT_EQ(oi.size(), 154);
  EXPECT_EQ(oi.mid(4, 4), QByteArray::fromHex("04030201"));
  EXPECT_EQ(oi.mid(8, 68), QByteArray(68, char(0x55)));
  EXPECT_EQ(oi.mid(76, 4), QByteArray::fromHex("0d0c0b0a"));
  EXPECT_EQ(oi[80], char(0));
  EXPECT_EQ(oi.mid(82), QByteArray(72, char(0xEE)));
  TypeReponseIdentification ri2;
  EXPECT_TRUE(TypeReponseIdentification::Lire(oi, ri2));
  EXPECT_EQ(ri2.IdentEtendu, ri.IdentEtendu);
  EXPECT_FALSE(TypeReponseIdentification::Lire(oi.left(153), ri2));

  TypeReponseAuthentification ra;
  ra.Resultat = 0;
  ra.GenreUtilisateur = 1;
  ra.IdentUtilisateur = 7;
  ra.IdentEtendu = 9;
  ra.ContreChallenge.fill(0x11);
  ra.CleEnClair = QStringLiteral("AB");
  ra.Enveloppe.fill(0x22);
  const QByteArray oa = ra.EnOctets();
  ASSERT_EQ(oa.size(), 342);
  EXPECT_EQ(oa.left(12), QByteArray::fromHex("000100000700000009000000"));
  EXPECT_EQ(oa.mid(12, 32), QByteArray(32, char(0x11)));
  EXPECT_EQ(oa.mid(44, 6), QByteArray::fromHex("020041004200"));
  EXPECT_EQ(oa.mid(166, 6), QByteArray::fromHex("0000a8000000"));
  EXPECT_EQ(oa.mid(172, 168), QByteArray(168, char(0x22)));
  EXPECT_EQ(oa.mid(340), QByteArray(2, '\0'));
  TypeReponseAuthentification ra2;
  EXPECT_TRUE(TypeReponseAuthentification::Lire(oa.left(340), ra2));
  EXPECT_EQ(ra2.CleEnClair.Texte(), QStringLiteral("AB"));
  EXPECT_FALSE(TypeReponseAuthentification::Lire(oa.left(339), ra2));

  TypeDemandeLogin dl;
  dl.IdentProfilServeur = 0x11223344;
  dl.Statut = DemandeConsult;
  EXPECT_EQ(dl.EnOctets(), QByteArray::fromHex("4433221105000000"));
  TypeDemandeLogin dl2;
  EXPECT_TRUE(TypeDemandeLogin::Lire(QByteArray::fromHex("0100000009ffffff"), dl2));
  EXPECT_EQ(dl2.IdentProfilServeur, 1u);
  EXPECT_EQ(dl2.Statut, DemandeAutomatique);
}

TEST(PoigneeMainServeurEnregistrements, DispersionSelonLeMasque) {
  const TypeMasqueCryptage masque = MasqueEssai();
  std::array<uint8_t, 16> valeurs{};
  for (int i = 0; i < 16; ++i) valeurs[i] = uint8_t(0xA0 + i);
  const auto bloc = DisperserSelonMasque(masque, valeurs);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bloc[masque[i] % 32], valeurs[i]);
  EXPECT_TRUE(VerifierDispersion(bloc.data(), masque, valeurs));
  auto faux = bloc;
  faux[masque[15] % 32] ^= 0x80;
  EXPECT_FALSE(VerifierDispersion(faux.data(), masque, valeurs));
}

// The cached keys are the envelope's own, and follow the announced changes of the users.
TEST_F(PoigneeMainServeur, CacheDesClesSuitLesUtilisateurs) {
  const TCacheClesIdentification& cache = FPoignee->CacheCles();
  TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
  // Every user but the guest.
  EXPECT_EQ(cache.Nombre(), utilisateurs->NombreArticles() - 1);
  EXPECT_EQ(cache.Chercher(utilisateurs->NumeroInvite()), nullptr);

  const QByteArray masque(16, char(3));
  const auto enveloppe = [&](const QString& ALogin, bool AServeur) {
    TChiffreurClientServeur c = AServeur ? TChiffreurClientServeur(L(QStringLiteral("INV")), L(ALogin))
                                         : TChiffreurClientServeur(L(ALogin), L(QString()));
    return c.Chiffrer(masque);
  };
  // Both ways of testing the keys give the same answer.
  const auto candidats = [&](const QString& ALogin, bool AServeur) {
    const QByteArray e = enveloppe(ALogin, AServeur);
    const auto* octets = reinterpret_cast<const uint8_t*>(e.constData());
    const std::vector<uint32_t> r = cache.CandidatsPossibles(octets, AServeur);
    EXPECT_EQ(r, cache.CandidatsPossiblesPortable(octets, AServeur)) << ALogin.toStdString();
    return r;
  };
  EXPECT_EQ(candidats(QStringLiteral("std"), false), std::vector<uint32_t>{FStd});
  EXPECT_EQ(candidats(QStringLiteral("ADM"), true), std::vector<uint32_t>{FAdm});
  // A key of the other form opens nothing.
  const QByteArray formeServeur = enveloppe(QStringLiteral("ADM"), true);
  EXPECT_TRUE(cache.CandidatsPossibles(reinterpret_cast<const uint8_t*>(formeServeur.constData()), false).empty());
  EXPECT_TRUE(candidats(QStringLiteral("INCONNU"), false).empty());

  // A renamed user: announced, the cache follows.
  ASSERT_TRUE(
      ModifierUtilisateurAnnonce(FStd, [](TypeUtilisateur& u) { u.LoginUtilisateur.SetValeur(QStringLiteral("STD2")); }));
  EXPECT_TRUE(candidats(QStringLiteral("STD"), false).empty());
  EXPECT_EQ(candidats(QStringLiteral("STD2"), false), std::vector<uint32_t>{FStd});

  // A deleted one leaves it; the others are still found under their own keys.
  TypeUtilisateur u;
  ASSERT_TRUE(utilisateurs->Lire(FCon, &u));
  NotifierChangementUtilisateurs(utilisateurs, GM_Suppression, u.Ident, FBase);
  EXPECT_EQ(cache.Chercher(FCon), nullptr);
  EXPECT_EQ(cache.Nombre(), utilisateurs->NombreArticles() - 2);
  EXPECT_TRUE(candidats(QStringLiteral("CON"), false).empty());
  EXPECT_EQ(candidats(QStringLiteral("RES"), false), std::vector<uint32_t>{FRes});
  EXPECT_EQ(candidats(QStringLiteral("VIS"), true), std::vector<uint32_t>{FVis});
  // A new one is found once announced.
  const uint32_t nouveau = CreerUtilisateurAnnonce(QStringLiteral("NOUVEAU"), QStringLiteral("n"));
  EXPECT_EQ(candidats(QStringLiteral("NOUVEAU"), false), std::vector<uint32_t>{nouveau});
  EXPECT_EQ(candidats(QStringLiteral("ADM"), true), std::vector<uint32_t>{FAdm});
  EXPECT_EQ(cache.NombreIdents(), cache.Nombre());

  // A user deleted whose deletion is announced only after a new user took his number (the table
  // gives the smallest free number first): the new user's keys take the place, and the late notice
  // of the deletion, by the former Ident, leaves them there.
  const uint32_t passager = CreerUtilisateurAnnonce(QStringLiteral("PASSAGER"), QStringLiteral("p"));
  const uint32_t identPassager = utilisateurs->IdentParNumero(passager);
  uint32_t remplacant = 0;
  EXPECT_EQ(candidats(QStringLiteral("PASSAGER"), false), std::vector<uint32_t>{passager});
  {
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    utilisateurs->Supprimer(passager);
    remplacant = CreerUtilisateur(QStringLiteral("REMPLACANT"), QStringLiteral("r"), GU_Standard, false);
    t->Valider();
  }
  ASSERT_EQ(remplacant, passager);
  NotifierChangementUtilisateurs(utilisateurs, GM_Creation, utilisateurs->IdentParNumero(remplacant), FBase);
  EXPECT_TRUE(candidats(QStringLiteral("PASSAGER"), false).empty());
  EXPECT_EQ(candidats(QStringLiteral("REMPLACANT"), false), std::vector<uint32_t>{remplacant});
  NotifierChangementUtilisateurs(utilisateurs, GM_Suppression, identPassager, FBase);
  EXPECT_EQ(candidats(QStringLiteral("REMPLACANT"), false), std::vector<uint32_t>{remplacant});
  EXPECT_EQ(cache.Nombre(), utilisateurs->NombreArticles() - 2);
  EXPECT_EQ(cache.NombreIdents(), cache.Nombre());
}

// Every user of a larger base is found under each of its two keys, and only there, whichever way
// the keys are tried; envelopes of no user's key find nobody.
TEST_F(PoigneeMainServeur, CandidatsIdentiquesSurUneBasePlusGrande) {
  TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
  {
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    // An odd count, so that users fall outside the groups of four as well.
    for (int i = 0; i < 37; ++i) CreerUtilisateur(QStringLiteral("U%1").arg(i), QStringLiteral("m"), GU_Standard, i % 2);
    t->Valider();
  }
  FPoignee->RechargerCles();
  const TCacheClesIdentification& cache = FPoignee->CacheCles();
  ASSERT_EQ(cache.Nombre(), utilisateurs->NombreArticles() - 1);
  const QByteArray masque(16, char(0x5A));
  int essais = 0;
  for (const uint32_t numero : utilisateurs->GetNumerosArticles()) {
    if (numero == utilisateurs->NumeroInvite()) continue;
    const TypeLoginCrypte login = utilisateurs->GetLoginParNumero(numero);
    for (const bool serveur : {false, true}) {
      TChiffreurClientServeur c =
          serveur ? TChiffreurClientServeur(L(QStringLiteral("INV")), login) : TChiffreurClientServeur(login, L(QString()));
      const QByteArray e = c.Chiffrer(masque);
      const auto* octets = reinterpret_cast<const uint8_t*>(e.constData());
      EXPECT_EQ(cache.CandidatsPossibles(octets, serveur), std::vector<uint32_t>{numero}) << login.GetValeur().toStdString();
      EXPECT_EQ(cache.CandidatsPossiblesPortable(octets, serveur), std::vector<uint32_t>{numero});
      ++essais;
    }
  }
  EXPECT_EQ(essais, 2 * cache.Nombre());
  for (int i = 0; i < 50; ++i) {
    QByteArray e(72, '\0');
    OctetsAleatoires(reinterpret_cast<uint8_t*>(e.data()), 72);
    const auto* octets = reinterpret_cast<const uint8_t*>(e.constData());
    EXPECT_TRUE(cache.CandidatsPossibles(octets, i % 2).empty());
    EXPECT_TRUE(cache.CandidatsPossiblesPortable(octets, i % 2).empty());
  }
}

// The search a connection loop makes for the main thread finds what the main thread's own search
// finds, every candidate opened whole with the plaintext it gives, at the keys' version it read.
TEST_F(PoigneeMainServeur, OuverturesDUneBoucleCommeLaRechercheDuFilPrincipal) {
  TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
  {
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    // An odd count, so that users fall outside the groups of keys a pass takes as well.
    for (int i = 0; i < 37; ++i) CreerUtilisateur(QStringLiteral("B%1").arg(i), QStringLiteral("m"), GU_Standard, i % 2);
    t->Valider();
  }
  FPoignee->RechargerCles();
  const TCacheClesIdentification& cache = FPoignee->CacheCles();
  TypeMasqueCryptage masque{};
  for (size_t i = 0; i < masque.size(); ++i) masque[i] = uint8_t(40 + 3 * i);
  const auto verifier = [&](const QByteArray& AEnveloppe, bool AServeur, const std::vector<uint32_t>& AAttendus) {
    const auto* octets = reinterpret_cast<const uint8_t*>(AEnveloppe.constData());
    TCacheClesIdentification::TypeOuvertures o;
    ASSERT_TRUE(cache.OuvrirDepuisAutreFil(octets, AServeur, o));
    EXPECT_EQ(o.Version, cache.Version());
    EXPECT_EQ(o.FormeServeur, AServeur);
    EXPECT_EQ(std::memcmp(o.Enveloppe.data(), octets, o.Enveloppe.size()), 0);
    std::vector<uint32_t> numeros;
    for (const auto& c : o.Candidats) {
      numeros.push_back(c.Numero);
      EXPECT_EQ(c.Masque, masque);
    }
    EXPECT_EQ(numeros, AAttendus);
    EXPECT_EQ(cache.CandidatsPossibles(octets, AServeur), AAttendus);
  };
  const auto enveloppe = [&](const TypeLoginCrypte& ALogin, bool AServeur) {
    TChiffreurClientServeur c =
        AServeur ? TChiffreurClientServeur(L(QStringLiteral("INV")), ALogin) : TChiffreurClientServeur(ALogin, L(QString()));
    return c.Chiffrer(QByteArray(reinterpret_cast<const char*>(masque.data()), int(masque.size())));
  };
  for (const uint32_t numero : utilisateurs->GetNumerosArticles()) {
    if (numero == utilisateurs->NumeroInvite()) continue;
    const TypeLoginCrypte login = utilisateurs->GetLoginParNumero(numero);
    verifier(enveloppe(login, false), false, {numero});
    verifier(enveloppe(login, true), true, {numero});
  }
  // Nobody's key: nothing; a key of the other form: nothing.
  verifier(enveloppe(L(QStringLiteral("PERSONNE")), false), false, {});
  verifier(enveloppe(utilisateurs->GetLoginParNumero(FAdm), true), false, {});
  // A change of a user changes the version.
  const uint64_t avant = cache.Version();
  NotifierChangementUtilisateurs(utilisateurs, GM_Modification, utilisateurs->IdentParNumero(FCon), FBase);
  EXPECT_NE(cache.Version(), avant);
}

// The main thread takes what a loop opened only while it holds: the keys unchanged since, the form
// it needs, the very envelope; otherwise it searches itself. Which candidates count stays its own.
TEST_F(PoigneeMainServeur, IdentificationNePrendQueDesOuverturesValables) {
  TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
  const TCacheClesIdentification& cache = FPoignee->CacheCles();
  TypeMasqueCryptage masque{};
  for (size_t i = 0; i < masque.size(); ++i) masque[i] = uint8_t(7 * i + 1);
  TChiffreurClientServeur chiffreur(L(QStringLiteral("STD")), L(QString()));
  const QByteArray e = chiffreur.Chiffrer(QByteArray(reinterpret_cast<const char*>(masque.data()), int(masque.size())));
  const auto* octets = reinterpret_cast<const uint8_t*>(e.constData());
  const uint32_t identStd = utilisateurs->IdentParNumero(FStd);
  const uint32_t identCon = utilisateurs->IdentParNumero(FCon);
  const auto identifier = [&](TypeGenreProcess AGenre, const TCacheClesIdentification::TypeOuvertures* AOuvertures) {
    return FPoignee->IdentifierClient(AGenre, 0, ML_ModeAdministratif, octets, uint32_t(e.size()), AOuvertures);
  };
  // What a loop opened: the same identity as the main thread's own search.
  TCacheClesIdentification::TypeOuvertures vraies;
  ASSERT_TRUE(cache.OuvrirDepuisAutreFil(octets, false, vraies));
  const auto seul = identifier(GP_Client, nullptr);
  const auto pretraite = identifier(GP_Client, &vraies);
  ASSERT_TRUE(seul.Identifie);
  EXPECT_EQ(seul.IdentUtilisateur, identStd);
  EXPECT_EQ(pretraite.IdentUtilisateur, identStd);
  EXPECT_EQ(pretraite.Masque, masque);

  // A list that names another user, as a list worked out before a change would: taken while it
  // holds, ignored once anything made it stale.
  TCacheClesIdentification::TypeOuvertures autre = vraies;
  autre.Candidats = {{FCon, masque}};
  EXPECT_EQ(identifier(GP_Client, &autre).IdentUtilisateur, identCon);
  struct Cas {
    const char* Nom;
    std::function<void(TCacheClesIdentification::TypeOuvertures&)> Changer;
  };
  const std::vector<Cas> perimes = {
      {"version", [&](auto& O) { O.Version = cache.Version() - 1; }},
      {"forme", [&](auto& O) { O.FormeServeur = true; }},
      {"enveloppe", [&](auto& O) { O.Enveloppe[50] ^= 1; }},
  };
  for (const Cas& c : perimes) {
    TCacheClesIdentification::TypeOuvertures o = autre;
    c.Changer(o);
    const auto r = identifier(GP_Client, &o);
    EXPECT_TRUE(r.Identifie) << c.Nom;
    EXPECT_EQ(r.IdentUtilisateur, identStd) << c.Nom;
  }
  // The kind's filter and the guest apply to what a loop opened: a data server needs a potential
  // administrator (CON is none), the guest is never identified this way, and two users make none.
  EXPECT_FALSE(identifier(GP_Serveur, &autre).Identifie);
  autre.Candidats = {{utilisateurs->NumeroInvite(), masque}};
  EXPECT_FALSE(identifier(GP_Client, &autre).Identifie);
  autre.Candidats = {{FStd, masque}, {FCon, masque}};
  EXPECT_FALSE(identifier(GP_Client, &autre).Identifie);
  // A change of any user after the search: the main thread searches again.
  NotifierChangementUtilisateurs(utilisateurs, GM_Modification, identCon, FBase);
  autre.Candidats = {{FCon, masque}};
  EXPECT_EQ(identifier(GP_Client, &autre).IdentUtilisateur, identStd);

  // A list another cache worked out (a handshake made before this one on the same transport, its
  // list still on the way) is never taken, whatever count of changes that cache has seen.
  TCacheClesIdentification ancienne;
  ancienne.Charger(utilisateurs);
  for (int i = 0; i < 1000 && ancienne.Version() < cache.Version(); ++i) ancienne.Charger(utilisateurs);
  EXPECT_NE(ancienne.Version(), cache.Version());
  TCacheClesIdentification::TypeOuvertures etrangere;
  ASSERT_TRUE(ancienne.OuvrirDepuisAutreFil(octets, false, etrangere));
  etrangere.Candidats = {{FCon, masque}};
  EXPECT_EQ(identifier(GP_Client, &etrangere).IdentUtilisateur, identStd);
}

// A loop's searches run beside the main thread's changes of the keys: a search sees the keys of
// one version whole, never a change half made, and a change waits for the searches under way.
TEST_F(PoigneeMainServeur, RecherchesDesBouclesPendantLesChangementsDeCles) {
  TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
  {
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    for (int i = 0; i < 300; ++i) CreerUtilisateur(QStringLiteral("R%1").arg(i), QStringLiteral("m"), GU_Standard, false);
    t->Valider();
  }
  FPoignee->RechargerCles();
  const TCacheClesIdentification& cache = FPoignee->CacheCles();
  TChiffreurClientServeur chiffreur(L(QStringLiteral("ALTERNE")), L(QString()));
  const QByteArray e = chiffreur.Chiffrer(QByteArray(16, char(9)));
  const auto* octets = reinterpret_cast<const uint8_t*>(e.constData());
  // STD's login goes from STD to ALTERNE and back, one announced change at a time: at a version
  // an odd number of changes after the first, the envelope opens under STD's key.
  const uint64_t depart = cache.Version();
  std::atomic<bool> fin{false};
  std::atomic<int> recherches{0}, incoherences{0};
  std::thread boucle([&] {
    while (!fin.load()) {
      TCacheClesIdentification::TypeOuvertures o;
      if (!cache.OuvrirDepuisAutreFil(octets, false, o)) continue;
      ++recherches;
      const bool attendu = (o.Version - depart) % 2 == 1;
      const bool trouve = o.Candidats.size() == 1 && o.Candidats[0].Numero == FStd;
      if (trouve != attendu || o.Candidats.size() > 1) ++incoherences;
    }
  });
  TypeUtilisateur u;
  ASSERT_TRUE(utilisateurs->Lire(FStd, &u));
  for (int i = 0; i < 400 || recherches.load() < 50; ++i) {
    u.LoginUtilisateur.SetValeur(i % 2 == 0 ? QStringLiteral("ALTERNE") : QStringLiteral("STD"));
    utilisateurs->Modifier(FStd, u);
    NotifierChangementUtilisateurs(utilisateurs, GM_Modification, u.Ident, FBase);
    if (i > 100000) break;
  }
  fin.store(true);
  boucle.join();
  EXPECT_GT(recherches.load(), 0);
  EXPECT_EQ(incoherences.load(), 0);
}

// The whole handshake by kind of peer, user and request.
TEST_F(PoigneeMainServeur, PoigneeDeMainParGenreEtDemande) {
  Activer();
  struct Cas {
    const char* Nom;
    TypeGenreProcess Genre;
    const char* Login;
    const char* MotDePasse;
    int Profil;  // 0 none, 1 the planning, 2 an unknown planning
    uint8_t Statut;
    int Identification;     // expected result
    int Authentification;   // expected result, -1 not tried
    int StatutObtenu, Code;  // expected login answer, -1 not tried
  };
  const Cas cas[] = {
      {"client sans planning", GP_Client, "STD", "std-secret", 0, DemandeModif, 0, 0, AutoriseModif, LoginOk},
      {"client modification", GP_Client, "std", "STD-SECRET", 1, DemandeModif, 0, 0, AutoriseModif, LoginOk},
      {"client consultation demande 3", GP_Client, "CON", "con-secret", 1, DemandeModif, 0, 0, NonAutorise,
       MotDePasseIncorrect},
      {"client consultation automatique", GP_Client, "CON", "con-secret", 1, DemandeAutomatique, 0, 0, AutoriseConsult,
       LoginOk},
      {"client consultation demande 5", GP_Client, "CON", "con-secret", 1, DemandeConsult, 0, 0, AutoriseConsult, LoginOk},
      {"consultation sans planning", GP_Client, "STD", "std-secret", 0, DemandeConsult, 0, 0, AutoriseConsult, LoginOk},
      {"restreint sans planning", GP_Client, "STD", "std-secret", 0, DemandeModifRestreinte, 0, 0, NonAutorise,
       ConnexionRefusee},
      {"groupe restreint", GP_Client, "RES", "res-secret", 1, DemandeModif, 0, 0, NonAutorise, ConnexionRefusee},
      {"planning inconnu", GP_Client, "STD", "std-secret", 2, DemandeModif, 0, 0, NonAutorise, GroupeInconnu},
      {"demande admin", GP_Client, "STD", "std-secret", 1, DemandeAdmin, 0, 0, DemandeAdmin, LoginOk},
      {"deja logue", GP_Client, "STD", "std-secret", 1, AutoriseConsult, 0, 0, NonAutorise, UtilisateurDejaLogue},
      {"super utilisateur", GP_Client, "SPR", "maitre", 1, DemandeModif, 0, 0, AutoriseModif, LoginOk},
      {"mauvais mot de passe", GP_Client, "STD", "faux", 0, DemandeModif, 0, 3, NonAutorise, ConnexionRefusee},
      {"login inconnu", GP_Client, "PERSONNE", "x", 0, DemandeModif, 4, -1, -1, -1},
      {"invite jamais identifie", GP_Client, "INV", "", 0, DemandeModif, 4, -1, -1, -1},
      {"serveur de donnees", GP_Serveur, "ADM", "adm-secret", 0, DemandeInvite, 0, 0, AutoriseModif, LoginOk},
      {"serveur sans AdminPotentiel", GP_Serveur, "STD", "std-secret", 0, DemandeInvite, 4, -1, -1, -1},
      {"serveur demande 3 en invite", GP_Serveur, "ADM", "adm-secret", 0, DemandeModif, 0, 0, NonAutorise,
       MotDePasseIncorrect},
      {"relais", GP_Relais, "SPR", "maitre", 0, DemandeInvite, 0, 0, AutoriseModif, LoginOk},
      {"client demande 7 sous son login", GP_Client, "STD", "std-secret", 0, DemandeInvite, 0, 0, DemandeInvite, LoginOk},
      {"service web consultation", GP_ServiceWeb, "CON", "con-secret", 1, DemandeModif, 0, 0, AutoriseConsult, LoginOk},
      {"service web modification", GP_ServiceWeb, "STD", "std-secret", 1, DemandeModif, 0, 0, AutoriseModif, LoginOk},
      {"genre inconnu", GP_Controleur, "STD", "std-secret", 0, DemandeModif, 4, -1, -1, -1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    TPairEssai& pair = NouveauPair(c.Genre);
    TDeroulement d{pair, {c.Genre, QString::fromUtf8(c.Login), QString::fromUtf8(c.MotDePasse)}};
    ASSERT_TRUE(d.Identifier());
    EXPECT_EQ(d.ResultatIdentification, c.Identification);
    TypeClientIP client = Client(pair.Ident());
    if (c.Identification != 0) {
      EXPECT_EQ(client.NbEchecsConnexionConsecutifs, 1u);
      EXPECT_TRUE(client.Login.GetValeur().isEmpty());
      continue;
    }
    EXPECT_EQ(client.StrIdentiteClient.endsWith(QStringLiteral("(") + QString::fromUtf8(c.Login).toUpper() + ")"), true);
    ASSERT_TRUE(d.Authentifier());
    EXPECT_EQ(d.ResultatAuthentification, c.Authentification);
    // The answer itself still leaves in clear.
    EXPECT_EQ(d.FormatReponseAuthentification, FormatFluxClair);
    client = Client(pair.Ident());
    EXPECT_EQ(client.Authentifie, c.Authentification == 0);
    const uint32_t profil = c.Profil == 0 ? 0 : c.Profil == 1 ? FIdentProfil : 987654;
    uint8_t format = 0;
    const auto reponse = d.Loguer(profil, c.Statut, &format);
    ASSERT_TRUE(reponse.has_value());
    EXPECT_EQ(reponse->first, c.StatutObtenu);
    EXPECT_EQ(reponse->second, c.Code);
    // After a successful authentication the server sends nothing in clear; before, nothing else.
    EXPECT_EQ(format, c.Authentification == 0 ? FormatFluxChiffre : FormatFluxClair);
    client = Client(pair.Ident());
    EXPECT_EQ(int(client.Statut), c.StatutObtenu);
    EXPECT_EQ(client.Login.GetValeur().isEmpty(), c.StatutObtenu >= DemandeModif);
    if (c.Genre == GP_Relais) {
      EXPECT_EQ(client.GenreBaseDemandee, GBD_BasePubliee);
    }
    if (c.Authentification == 0) {
      // No password stays in the record once it served.
      EXPECT_TRUE(client.MotDePasse.GetValeur().isEmpty());
      EXPECT_TRUE(client.MotDePasseEtendu.GetValeur().isEmpty());
      EXPECT_EQ(client.InfosFluxDonnees.Format[IndiceFluxEnvoi].Cle.Texte(), d.CleSession);
    }
  }
}

// Each step needs the one before; the challenge serves once; sizes are checked.
TEST_F(PoigneeMainServeur, EtapesDansLOrdre) {
  Activer();
  TPairEssai& pair = NouveauPair(GP_Client);
  TDeroulement d{pair, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};

  // Login before anything.
  auto r = d.Loguer(0, DemandeModif);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(NonAutorise), int(ConnexionRefusee)));
  // Authentication before identification: refused, counted.
  ASSERT_TRUE(d.Authentifier());
  EXPECT_EQ(d.ResultatAuthentification, ResultatAuthentificationRefusee);
  EXPECT_EQ(Client(pair.Ident()).NbEchecsConnexionConsecutifs, 1u);

  // An envelope whose size fields contradict each other: no answer.
  QByteArray abime = d.DemandeIdentification();
  abime[1 + 32] = char(abime[1 + 32] + 1);
  pair.Envoyer(CM_DEMANDER_IDENTIFICATION, abime);
  EXPECT_TRUE(pair.RienDe(CM_REPONDRE_IDENTIFICATION));
  // A plaintext of another size than 16: refused.
  {
    TChiffreurClientServeur cle(L(QStringLiteral("STD")), L(QString()));
    pair.Envoyer(CM_DEMANDER_IDENTIFICATION, QByteArray(1, '\0') + cle.Chiffrer(QByteArray(17, 'm')));
    TypeTrameRecue t;
    ASSERT_TRUE(pair.AttendreOrdre(CM_REPONDRE_IDENTIFICATION, t));
    EXPECT_EQ(uint8_t(t.Ordre->Donnees[80]), ResultatIdentificationRefusee);
  }

  ASSERT_TRUE(d.Identifier());
  ASSERT_EQ(d.ResultatIdentification, ResultatIdentificationOk);
  // An authentication envelope of another plaintext size: no answer.
  pair.Envoyer(CM_DEMANDER_AUTHENTIFICATION, d.CleFormeDeux()->Chiffrer(QByteArray(47, 'x')));
  EXPECT_TRUE(pair.RienDe(CM_REPONDRE_AUTHENTIFICATION));
  // A wrong challenge: refused, and the connection stays clear.
  ASSERT_TRUE(d.Authentifier(true));
  EXPECT_EQ(d.ResultatAuthentification, ResultatAuthentificationRefusee);
  EXPECT_EQ(Client(pair.Ident()).InfosFluxDonnees.Format[IndiceFluxEnvoi].Genre, FormatFluxClair);
  // The right one then succeeds and resets the counter.
  ASSERT_TRUE(d.Authentifier());
  EXPECT_EQ(d.ResultatAuthentification, ResultatAuthentificationOk);
  EXPECT_EQ(Client(pair.Ident()).NbEchecsConnexionConsecutifs, 0u);
  // The challenge is spent: the same answer again is refused (sent encrypted now).
  TypeFormatFlux chiffre = pair.FFlux.Format[IndiceFluxEnvoi];
  ASSERT_TRUE(d.Authentifier());
  EXPECT_EQ(d.ResultatAuthentification, ResultatAuthentificationRefusee);
  pair.FFlux.Format[IndiceFluxEnvoi] = chiffre;
  pair.FFlux.Format[IndiceFluxReception] = chiffre;

  r = d.Loguer(0, DemandeModif);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(AutoriseModif), int(LoginOk)));
  EXPECT_TRUE(Client(pair.Ident()).EstLogue());

  // Cancelling: back to the start, clear frames, the login refused until a new handshake.
  pair.Envoyer(CM_ANNULER_LOGIN, QByteArray());
  ASSERT_TRUE(Attendre([&] { return Client(pair.Ident()).Statut == NonAutorise; }));
  TypeClientIP c = Client(pair.Ident());
  EXPECT_FALSE(c.Authentifie);
  EXPECT_FALSE(c.EnService);
  EXPECT_EQ(c.InfosFluxDonnees.Format[IndiceFluxEnvoi].Genre, FormatFluxClair);
  EXPECT_EQ(c.InfosFluxDonnees.Format[IndiceFluxReception].Genre, FormatFluxClair);
  EXPECT_TRUE(c.Login.GetValeur().isEmpty());
  InitialiserInfosFlux(pair.FFlux);
  r = d.Loguer(0, DemandeModif);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(NonAutorise), int(ConnexionRefusee)));
}

// A peer carried by a relay: the relay sees the found login and the session key, but only over its
// own encrypted frames.
TEST_F(PoigneeMainServeur, PairDerriereUnIntermediaire) {
  Activer();
  TPairEssai& relais = NouveauPair(GP_Relais);
  TDeroulement dr(relais, {GP_Relais, QStringLiteral("SPR"), QStringLiteral("maitre")});
  ASSERT_TRUE(dr.Identifier());
  ASSERT_TRUE(dr.Authentifier());
  ASSERT_EQ(dr.ResultatAuthentification, ResultatAuthentificationOk);
  relais.Envoyer(CM_DEMANDER_IDENT_CONNEXION, QByteArray::fromHex("4d000000"));
  TypeTrameRecue t;
  ASSERT_TRUE(relais.AttendreOrdre(CM_REPONDRE_IDENT_CONNEXION, t));
  ASSERT_GE(t.Ordre->Donnees.size(), 8);
  int32_t fille = 0;
  std::memcpy(&fille, t.Ordre->Donnees.constData() + 4, 4);
  ASSERT_NE(fille, 0);
  relais.AnnoncerHote(GP_Client, fille);
  ASSERT_TRUE(Attendre([&] { return Client(fille).GenreClient == GP_Client; }));

  TDeroulement dc(relais, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")});
  dc.Origine = fille;
  ASSERT_TRUE(dc.Identifier());
  ASSERT_EQ(dc.ResultatIdentification, ResultatIdentificationOk);
  EXPECT_EQ(dc.DerniereIdentification.Login.GetValeur(), QStringLiteral("STD"));
  ASSERT_TRUE(dc.Authentifier());
  ASSERT_EQ(dc.ResultatAuthentification, ResultatAuthentificationOk);
  EXPECT_EQ(dc.DerniereAuthentification.CleEnClair.Texte(), dc.CleSession);
  EXPECT_TRUE(Client(fille).Authentifie);

  // The relay goes back to clear frames: its peers no longer get a key.
  relais.Envoyer(CM_ANNULER_LOGIN, QByteArray());
  ASSERT_TRUE(Attendre([&] { return !Client(relais.Ident()).Authentifie; }));
  InitialiserInfosFlux(relais.FFlux);
  ASSERT_TRUE(dc.Identifier());
  ASSERT_EQ(dc.ResultatIdentification, ResultatIdentificationOk);
  ASSERT_TRUE(dc.Authentifier());
  EXPECT_EQ(dc.ResultatAuthentification, ResultatAuthentificationRefusee);
}

// The component's hooks: the restricted access, a server's guest access, the last word on a login.
TEST_F(PoigneeMainServeur, CrochetsDuComposant) {
  struct TIntervention : IInterventionAutoriseLogin {
    void AutoriseLogin(TypeGenreProcess, uint8_t, TypeStatutConnection& AStatut, TypeResultatReponseLogin&) override {
      ++Appels;
      if (Degrader) AStatut = AutoriseConsult;
    }
    int Appels = 0;
    bool Degrader = false;
  } intervention;
  FPoignee->InterventionAutoriseLogin = &intervention;
  FPoignee->SurVerifierAccesRestreint = [](TypeProduitVelmora, uint32_t, const TypeLoginCrypte&,
                                           TypeResultatReponseLogin&) { return true; };
  FPoignee->SurVerifierAccesServeur = [](uint32_t, TypeResultatReponseLogin& ACode) {
    ACode = ConnexionInternetInterdite;
    return false;
  };
  Activer();
  const auto loguer = [&](TypeGenreProcess AGenre, const char* ALogin, const char* AMotDePasse, uint32_t AProfil,
                          uint8_t AStatut) {
    TPairEssai& pair = NouveauPair(AGenre);
    TDeroulement d(pair, {AGenre, QString::fromLatin1(ALogin), QString::fromLatin1(AMotDePasse)});
    EXPECT_TRUE(d.Identifier());
    EXPECT_TRUE(d.Authentifier());
    EXPECT_EQ(d.ResultatAuthentification, ResultatAuthentificationOk);
    return d.Loguer(AProfil, AStatut).value_or(std::make_pair(-1, -1));
  };
  // A restricted request: only a user of the guest kind, and only when the hook allows.
  EXPECT_EQ(loguer(GP_Client, "VIS", "vis-secret", FIdentProfil, DemandeModifRestreinte),
            std::make_pair(int(AutoriseModifRestreinte), int(LoginOk)));
  EXPECT_EQ(intervention.Appels, 1);
  EXPECT_EQ(loguer(GP_Client, "STD", "std-secret", FIdentProfil, DemandeModifRestreinte),
            std::make_pair(int(NonAutorise), int(ConnexionRefusee)));
  // A server's guest request refused by its hook carries the hook's code; no intervention.
  EXPECT_EQ(loguer(GP_Serveur, "ADM", "adm-secret", 0, DemandeInvite),
            std::make_pair(int(NonAutorise), int(ConnexionInternetInterdite)));
  EXPECT_EQ(intervention.Appels, 1);
  // The intervention has the last word on a granted login.
  intervention.Degrader = true;
  EXPECT_EQ(loguer(GP_Client, "STD", "std-secret", 0, DemandeModif), std::make_pair(int(AutoriseConsult), int(LoginOk)));
  EXPECT_EQ(intervention.Appels, 2);
  FPoignee->InterventionAutoriseLogin = nullptr;
}

// Ten refusals in a row: the eleventh identification is refused without trying any user.
TEST_F(PoigneeMainServeur, OnzeIdentificationsApresDixRefus) {
  Activer();
  TPairEssai& pair = NouveauPair(GP_Client);
  TDeroulement mauvais{pair, {GP_Client, QStringLiteral("PERSONNE"), QString()}};
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(mauvais.Identifier());
    EXPECT_EQ(mauvais.ResultatIdentification, ResultatIdentificationRefusee);
  }
  EXPECT_EQ(Client(pair.Ident()).NbEchecsConnexionConsecutifs, 10u);
  TDeroulement bon{pair, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};
  ASSERT_TRUE(bon.Identifier());
  EXPECT_EQ(bon.ResultatIdentification, ResultatIdentificationRefusee);
  EXPECT_EQ(Client(pair.Ident()).NbEchecsConnexionConsecutifs, 10u);
  // Another connection of the same user is not affected.
  TPairEssai& autre = NouveauPair(GP_Client);
  TDeroulement ailleurs{autre, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};
  ASSERT_TRUE(ailleurs.Identifier());
  EXPECT_EQ(ailleurs.ResultatIdentification, ResultatIdentificationOk);
}

// Wrong passwords cost points to the address until it is blacklisted; the ban ends with time.
TEST_F(PoigneeMainServeur, MauvaisMotsDePasseJusquALaListeNoire) {
  THorlogeEssaiPoigneeMainServeur horloge;
  TClassBlackListageClientServeur liste(&horloge);
  const double seconde = 1.0 / 86400.0;
  liste.SetBLackListageUniquementParIP(true);
  liste.SetLimiteBlackListage(EntiteIP, 300);
  liste.SetLimiteBlackListage(EntiteMachine, 300);
  liste.SetValeurSortieBlacklistage(EntiteIP, 200);
  liste.SetValeurSortieBlacklistage(EntiteMachine, 200);
  liste.SetDelaiSortieBlackList(EntiteIP, 59 * seconde);
  liste.SetDelaiSortieBlackList(EntiteMachine, 59 * seconde);
  liste.SetDelaiDePermanenceDansLaBlackListe(31 * 60 * seconde);
  liste.SetLimiteNombreEnregistrementBlackList(1000);
  liste.DeclarerEvenement(QStringLiteral("Identification"), true, true, 100, 0);
  liste.DeclarerEvenement(QStringLiteral("Authentification"), true, true, 100, 20);
  liste.DeclarerEvenement(QString::fromUtf8("EchangeDonnées"), true, true, 500, 0);
  FTransport->SetBlackListe(&liste);
  Activer();

  double delai = 0;
  int essais = 0;
  while (liste.AutoriserEvenement(QStringLiteral("127.0.0.1"), QString(), delai) && essais < 10) {
    TPairEssai& pair = NouveauPair(GP_Client);
    TDeroulement d{pair, {GP_Client, QStringLiteral("STD"), QStringLiteral("devine")}};
    ASSERT_TRUE(d.Identifier());
    ASSERT_EQ(d.ResultatIdentification, ResultatIdentificationOk);
    ASSERT_TRUE(d.Authentifier());
    EXPECT_EQ(d.ResultatAuthentification, ResultatAuthentificationRefusee);
    ++essais;
  }
  EXPECT_EQ(essais, 3);
  TypeBlackListageCSIP article;
  ASSERT_TRUE(liste.LireEnregistrement(QStringLiteral("127.0.0.1"), QString(), article));
  EXPECT_TRUE(article.EnBlacklist);
  // The next frame from that address closes its connection.
  TPairEssai& dernier = *FPairs.back();
  TDeroulement d{dernier, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};
  dernier.Envoyer(CM_DEMANDER_IDENTIFICATION, d.DemandeIdentification());
  EXPECT_TRUE(Attendre([&] { return !dernier.Ouvert(); }));

  horloge.Avancer(60 * 1000);
  EXPECT_TRUE(liste.AutoriserEvenement(QStringLiteral("127.0.0.1"), QString(), delai));
  FTransport->Desactiver(MDA_Aucun, true);
  FTransport->SetBlackListe(nullptr);
}

// A password changed in a batch written but not committed yet (the window's import serves peers
// between its records): a peer that proved the former password is not logged in on it, and must
// identify again; once the change is rolled back, the former password serves again.
TEST_F(PoigneeMainServeur, LoginRefuseSurUnMotDePasseChangeNonValide) {
  Activer();
  TPairEssai& pair = NouveauPair(GP_Client);
  TDeroulement d{pair, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};
  ASSERT_TRUE(d.Identifier());
  ASSERT_EQ(d.ResultatIdentification, ResultatIdentificationOk);
  ASSERT_TRUE(d.Authentifier());
  ASSERT_EQ(d.ResultatAuthentification, ResultatAuthentificationOk);
  TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
  TRef<ITransactionBase> lot;
  FBase->CreerTransaction(false, lot);
  TypeUtilisateur u;
  ASSERT_TRUE(utilisateurs->Lire(FStd, &u));
  u.MotDePasse.SetValeur(QStringLiteral("nouveau-secret"));
  utilisateurs->Modifier(FStd, u);
  auto r = d.Loguer(0, DemandeModif);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(NonAutorise), int(MotDePasseIncorrect)));
  EXPECT_FALSE(Client(pair.Ident()).EstLogue());
  lot->Annuler();

  // Its frames stay enciphered with the key it holds.
  ASSERT_TRUE(d.Identifier());
  ASSERT_TRUE(d.Authentifier());
  ASSERT_EQ(d.ResultatAuthentification, ResultatAuthentificationOk);
  r = d.Loguer(0, DemandeModif);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(AutoriseModif), int(LoginOk)));
}

// A client of another mode, identified by the component's hook on the guest account (its starting
// values kept) with an extended login and password of its own: what it proves is that extended pair,
// which the guest's record never holds. Its guest login must still be granted.
TEST_F(PoigneeMainServeur, ClientEtenduSurLeCompteInviteLogue) {
  const QString loginEtendu = QStringLiteral("PROF-EXT"), motDePasseEtendu = QStringLiteral("ext-secret");
  int appels = 0;
  FPoignee->SurIdentifierClientEtendu = [&](const void*, uint32_t, TypeMasqueCryptage& AMasque, TypeModeDeLogin,
                                            TypeLoginCrypte&, uint8_t&, uint32_t&, TypeLoginCrypte& ALoginEtendu,
                                            TypeMotDePasseCrypte& AMotDePasseEtendu, uint32_t& AIdentEtendu,
                                            QString& AIdentite) {
    ++appels;
    AMasque = MasqueEssai();
    ALoginEtendu = L(loginEtendu);
    AMotDePasseEtendu = M(motDePasseEtendu);
    AIdentEtendu = 4242;
    AIdentite = QStringLiteral("professeur (extension)");
    return true;
  };
  FPoignee->SurVerifierAccesEtendu = [](TypeProduitVelmora, uint32_t AIdentEtendu, const TypeLoginCrypte&,
                                        TypeResultatReponseLogin&) { return AIdentEtendu == 4242; };
  Activer();
  TPairEssai& pair = NouveauPair(GP_Client);
  TDeroulement d{pair, {GP_Client, QStringLiteral("INV"), QString()}};
  d.Mode = ML_ModeEnseignant;
  d.Etendu = std::make_pair(loginEtendu, motDePasseEtendu);
  ASSERT_TRUE(d.Identifier());
  ASSERT_EQ(appels, 1);
  ASSERT_EQ(d.ResultatIdentification, ResultatIdentificationOk);
  ASSERT_TRUE(d.Authentifier());
  ASSERT_EQ(d.ResultatAuthentification, ResultatAuthentificationOk);
  ASSERT_TRUE(Client(pair.Ident()).LoginInvite);
  const auto r = d.Loguer(0, DemandeInvite);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(AutoriseModif), int(LoginOk)));
  EXPECT_TRUE(Client(pair.Ident()).EstLogue());
}

// The guest login asking for modification is refused and counted against the address.
TEST_F(PoigneeMainServeur, InviteDemandantLaModificationCompte) {
  THorlogeEssaiPoigneeMainServeur horloge;
  TClassBlackListageClientServeur liste(&horloge);
  PreparerListeComptable(liste);
  FTransport->SetBlackListe(&liste);
  Activer();
  TPairEssai& pair = NouveauPair(GP_Serveur);
  TDeroulement d{pair, {GP_Serveur, QStringLiteral("ADM"), QStringLiteral("adm-secret")}};
  ASSERT_TRUE(d.Identifier());
  ASSERT_TRUE(d.Authentifier());
  TypeBlackListageCSIP lu;
  const uint32_t avant = liste.LireEnregistrement(QStringLiteral("127.0.0.1"), QString(), lu) ? lu.PointBlackList : 0;
  const auto r = d.Loguer(0, DemandeModif);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(NonAutorise), int(MotDePasseIncorrect)));
  ASSERT_TRUE(liste.LireEnregistrement(QStringLiteral("127.0.0.1"), QString(), lu));
  EXPECT_EQ(lu.PointBlackList, avant + 100);
  FTransport->Desactiver(MDA_Aucun, true);
  FTransport->SetBlackListe(nullptr);
}


// A cancel and the identification that follows it, arriving in one read: the identification is read
// in the format the cancel restored.
TEST_F(PoigneeMainServeur, AnnulationPuisIdentificationDansUneLecture) {
  Activer();
  TPairEssai& pair = NouveauPair(GP_Client);
  TDeroulement d{pair, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};
  ASSERT_TRUE(d.Identifier());
  ASSERT_TRUE(d.Authentifier());
  ASSERT_EQ(d.ResultatAuthentification, 0);
  auto r = d.Loguer(0, DemandeModif);
  ASSERT_TRUE(r.has_value());
  pair.Retenir = true;
  pair.Envoyer(CM_ANNULER_LOGIN, QByteArray());
  InitialiserInfosFlux(pair.FFlux);
  pair.Envoyer(CM_DEMANDER_IDENTIFICATION, d.DemandeIdentification());
  pair.Lacher();
  TypeTrameRecue t;
  EXPECT_TRUE(pair.AttendreOrdre(CM_REPONDRE_IDENTIFICATION, t, 2000))
      << "identification after cancel in the same read not answered";
}

// A clear login frame right behind a successful authentication, in the same read, does not run.
TEST_F(PoigneeMainServeur, TrameClaireDerriereAuthentificationDansUneLecture) {
  Activer();
  TPairEssai& pair = NouveauPair(GP_Client);
  TDeroulement d{pair, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};
  ASSERT_TRUE(d.Identifier());
  pair.Retenir = true;
  pair.Envoyer(CM_DEMANDER_AUTHENTIFICATION, d.DemandeAuthentification());
  TypeDemandeLogin dl;
  dl.IdentProfilServeur = 0;
  dl.Statut = DemandeModif;
  pair.Envoyer(CM_DEMANDER_LOGIN, dl.EnOctets());
  pair.Lacher();
  Patienter(500);
  TypeClientIP c = Client(pair.Ident());
  EXPECT_TRUE(c.Authentifie);
  EXPECT_NE(int(c.Statut), int(AutoriseModif)) << "a clear login frame after authentication was run";
}

// A logged-in connection that identifies again as another user keeps nothing of the first login.
TEST_F(PoigneeMainServeur, ReidentificationEffaceLeStatut) {
  Activer();
  TPairEssai& pair = NouveauPair(GP_Client);
  TDeroulement a{pair, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};
  ASSERT_TRUE(a.Identifier());
  ASSERT_TRUE(a.Authentifier());
  auto r = a.Loguer(FIdentProfil, DemandeModif);
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->first, int(AutoriseModif));
  TDeroulement b{pair, {GP_Client, QStringLiteral("CON"), QStringLiteral("con-secret")}};
  ASSERT_TRUE(b.Identifier());
  ASSERT_TRUE(b.Authentifier());
  ASSERT_EQ(b.ResultatAuthentification, 0);
  TypeClientIP c = Client(pair.Ident());
  EXPECT_TRUE(c.Authentifie);
  EXPECT_EQ(c.IdentUtilisateur, FBase->GetTableUtilisateur()->IdentParNumero(FCon));
  EXPECT_NE(int(c.Statut), int(AutoriseModif)) 
      << "CON (consultation only) holds STD's modification status without a login";
}

// HTTP servers and relays working for a planning: only that planning's administrators (the super
// user always, others by GA_Admin there, whatever AdminPotentiel says); a planning that does not
// resolve leaves the super user alone.
TEST_F(PoigneeMainServeur, AdministrateursDuProfilDeLaConnexion) {
  uint32_t sansAdminPotentiel = 0, adminAilleurs = 0;
  {
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    sansAdminPotentiel = CreerUtilisateur(QStringLiteral("ADP"), QStringLiteral("adp-secret"), GU_Standard, false);
    Affecter(sansAdminPotentiel, FBase->GetTableGroupeUtilisateurs()->NumeroGroupeAdministration());
    adminAilleurs = CreerUtilisateur(QStringLiteral("ADX"), QStringLiteral("adx-secret"), GU_Standard, true);
    t->Valider();
  }
  ASSERT_NE(adminAilleurs, 0u);
  FPoignee->RechargerCles();
  Activer();
  struct Cas {
    const char* Nom;
    TypeGenreProcess Genre;
    const char* Login;
    const char* MotDePasse;
    int ProfilConnexion;  // 0 none, 1 the planning, 2 an ident that resolves to nothing
    int Identification;
  };
  const Cas cas[] = {
      {"http administrateur du planning", GP_ServeurHttp, "ADM", "adm-secret", 1, 0},
      {"http super utilisateur", GP_ServeurHttp, "SPR", "maitre", 1, 0},
      {"http GA_Admin sans AdminPotentiel", GP_ServeurHttp, "ADP", "adp-secret", 1, 0},
      {"http AdminPotentiel sans affectation", GP_ServeurHttp, "ADX", "adx-secret", 1, 4},
      {"http modification", GP_ServeurHttp, "STD", "std-secret", 1, 4},
      {"relais administrateur du planning", GP_Relais, "ADM", "adm-secret", 1, 0},
      {"relais consultation", GP_Relais, "CON", "con-secret", 1, 4},
      {"http sans planning AdminPotentiel", GP_ServeurHttp, "ADX", "adx-secret", 0, 0},
      {"http sans planning ni AdminPotentiel", GP_ServeurHttp, "ADP", "adp-secret", 0, 4},
      {"http planning perdu super utilisateur", GP_ServeurHttp, "SPR", "maitre", 2, 0},
      {"http planning perdu administrateur", GP_ServeurHttp, "ADM", "adm-secret", 2, 4},
      {"relais planning perdu super utilisateur", GP_Relais, "SPR", "maitre", 2, 0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    TPairEssai& pair = NouveauPair(c.Genre);
    uint32_t article = 0;
    TypeClientIP client;
    ASSERT_TRUE(FTransport->LireClient(pair.Ident(), article, client));
    client.IdentProfilServeur = c.ProfilConnexion == 0 ? 0 : c.ProfilConnexion == 1 ? FIdentProfil : 987654;
    ASSERT_TRUE(FTransport->ModifierClient(article, client));
    TDeroulement d{pair, {c.Genre, QString::fromUtf8(c.Login), QString::fromUtf8(c.MotDePasse)}};
    ASSERT_TRUE(d.Identifier());
    EXPECT_EQ(d.ResultatIdentification, c.Identification);
    if (c.Identification != 0) continue;
    EXPECT_EQ(d.DerniereIdentification.IdentUtilisateur,
              FBase->GetTableUtilisateur()->IdentParNumero(
                  FBase->GetTableUtilisateur()->RechercherParLogin(L(QString::fromUtf8(c.Login)))));
    ASSERT_TRUE(d.Authentifier());
    EXPECT_EQ(d.ResultatAuthentification, ResultatAuthentificationOk);
  }
}

// A login request reaches a linked component only from a connection that authenticated itself.
TEST_F(PoigneeMainServeur, LoginTransmisApresAuthentificationSeulement) {
  std::vector<std::pair<int32_t, QByteArray>> transmis;
  FPoignee->IdentProfilServeurPropre = 0x01020304;
  FPoignee->SurTransmettreLogin = [&](int32_t AConnexionServeur, const QByteArray& ADemande) {
    transmis.emplace_back(AConnexionServeur, ADemande);
    return true;
  };
  Activer();
  TPairEssai& pair = NouveauPair(GP_Client);
  TDeroulement d{pair, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};
  auto r = d.Loguer(FIdentProfil, DemandeModif);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(NonAutorise), int(ConnexionRefusee)));
  EXPECT_TRUE(transmis.empty());
  // Identified only: still refused here.
  ASSERT_TRUE(d.Identifier());
  r = d.Loguer(FIdentProfil, DemandeModif);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(NonAutorise), int(ConnexionRefusee)));
  EXPECT_TRUE(transmis.empty());

  // (A refused login clears the login of the record: identify again.)
  ASSERT_TRUE(d.Identifier());
  ASSERT_TRUE(d.Authentifier());
  ASSERT_EQ(d.ResultatAuthentification, ResultatAuthentificationOk);
  TypeDemandeLogin demande;
  demande.IdentProfilServeur = FIdentProfil;
  demande.Statut = DemandeConsult;
  pair.Envoyer(CM_DEMANDER_LOGIN, demande.EnOctets());
  ASSERT_TRUE(Attendre([&] { return !transmis.empty(); }));
  EXPECT_EQ(transmis.front().second, QByteArray::fromHex("0403020105000000"));
  // Taken by the linked component: no answer from here, the record unchanged.
  EXPECT_TRUE(pair.RienDe(CM_REPONDRE_LOGIN));
  EXPECT_EQ(Client(pair.Ident()).Statut, NonAutorise);
  FPoignee->SurTransmettreLogin = nullptr;
}

// A refused identification after a successful one: the first one's challenge and credentials no
// longer authenticate anybody.
TEST_F(PoigneeMainServeur, IdentificationRefuseeApresUneBonne) {
  Activer();
  TPairEssai& pair = NouveauPair(GP_Client);
  TDeroulement bon{pair, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};
  ASSERT_TRUE(bon.Identifier());
  ASSERT_EQ(bon.ResultatIdentification, ResultatIdentificationOk);
  TDeroulement mauvais{pair, {GP_Client, QStringLiteral("PERSONNE"), QString()}};
  ASSERT_TRUE(mauvais.Identifier());
  ASSERT_EQ(mauvais.ResultatIdentification, ResultatIdentificationRefusee);
  ASSERT_TRUE(bon.Authentifier());
  EXPECT_EQ(bon.ResultatAuthentification, ResultatAuthentificationRefusee);
  const TypeClientIP c = Client(pair.Ident());
  EXPECT_FALSE(c.Authentifie);
  EXPECT_EQ(c.InfosFluxDonnees.Format[IndiceFluxReception].Genre, FormatFluxClair);
}

// A logged-in connection asking again: its status first takes the request (the change is
// signalled), then the decision of the new request stands, a refusal included.
TEST_F(PoigneeMainServeur, ConnexionLogueeDemandantDeNouveau) {
  Activer();
  TPairEssai& pair = NouveauPair(GP_Client);
  std::vector<int> statuts;
  FTransport->SurChangementClientsConnectes = [&](uint32_t, TypeGenreChangementClientsConnectes AChangement,
                                                  uint32_t AIdent) {
    if (AChangement == GCCC_Modification && int32_t(AIdent) == pair.Ident()) statuts.push_back(Client(pair.Ident()).Statut);
  };
  TDeroulement d{pair, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};
  ASSERT_TRUE(d.Identifier());
  ASSERT_TRUE(d.Authentifier());
  auto r = d.Loguer(FIdentProfil, DemandeModif);
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(*r, std::make_pair(int(AutoriseModif), int(LoginOk)));

  statuts.clear();
  r = d.Loguer(FIdentProfil, DemandeConsult);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(AutoriseConsult), int(LoginOk)));
  EXPECT_EQ(statuts, (std::vector<int>{DemandeConsult, AutoriseConsult}));

  statuts.clear();
  r = d.Loguer(987654, DemandeModif);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(NonAutorise), int(GroupeInconnu)));
  EXPECT_EQ(statuts, (std::vector<int>{DemandeModif, NonAutorise}));
  EXPECT_FALSE(Client(pair.Ident()).EstLogue());
  FTransport->SurChangementClientsConnectes = nullptr;
}

// The points of the handshake's other events: a malformed authentication costs the data-exchange
// malus; a success gives the authentication bonus back once when the record asks for it.
TEST_F(PoigneeMainServeur, PointsEchangeDonneesEtPointsRendus) {
  THorlogeEssaiPoigneeMainServeur horloge;
  TClassBlackListageClientServeur liste(&horloge);
  PreparerListeComptable(liste);
  liste.DeclarerEvenement(QString::fromUtf8("EchangeDonnées"), true, true, 50, 0);
  FTransport->SetBlackListe(&liste);
  Activer();
  const auto points = [&] {
    TypeBlackListageCSIP lu;
    return liste.LireEnregistrement(QStringLiteral("127.0.0.1"), QString(), lu) ? lu.PointBlackList : 0u;
  };
  TPairEssai& pair = NouveauPair(GP_Client);
  TDeroulement d{pair, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};
  ASSERT_TRUE(d.Identifier());
  ASSERT_EQ(d.ResultatIdentification, ResultatIdentificationOk);
  const uint32_t depart = points();

  pair.Envoyer(CM_DEMANDER_AUTHENTIFICATION, d.CleFormeDeux()->Chiffrer(QByteArray(47, 'x')));
  EXPECT_TRUE(pair.RienDe(CM_REPONDRE_AUTHENTIFICATION));
  EXPECT_EQ(points(), depart + 50);

  // A wrong answer, then a right one from a record that asks for its points back (as every
  // connection admitted under a blacklist does).
  ASSERT_TRUE(d.Authentifier(true));
  ASSERT_EQ(d.ResultatAuthentification, ResultatAuthentificationRefusee);
  EXPECT_EQ(points(), depart + 150);
  EXPECT_TRUE(Client(pair.Ident()).PointsBlackListageConnexionARecuperer);
  ASSERT_TRUE(d.Authentifier());
  ASSERT_EQ(d.ResultatAuthentification, ResultatAuthentificationOk);
  EXPECT_EQ(points(), depart + 130);
  EXPECT_FALSE(Client(pair.Ident()).PointsBlackListageConnexionARecuperer);

  // Without the flag a success gives nothing back.
  TPairEssai& autre = NouveauPair(GP_Client);
  uint32_t article = 0;
  TypeClientIP client;
  ASSERT_TRUE(FTransport->LireClient(autre.Ident(), article, client));
  client.PointsBlackListageConnexionARecuperer = false;
  ASSERT_TRUE(FTransport->ModifierClient(article, client));
  TDeroulement e{autre, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};
  ASSERT_TRUE(e.Identifier());
  const uint32_t avant = points();
  ASSERT_TRUE(e.Authentifier());
  ASSERT_EQ(e.ResultatAuthentification, ResultatAuthentificationOk);
  EXPECT_EQ(points(), avant);
  FTransport->Desactiver(MDA_Aucun, true);
  FTransport->SetBlackListe(nullptr);
}

}  // namespace

// A password changed (or the user deleted) between a connection's identification and its
// authentication: the old password no longer opens the session; a new identification, with the
// new password, does.
TEST_F(PoigneeMainServeur, MotDePasseChangeEntreIdentificationEtAuthentification) {
  Activer();
  TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
  for (const bool supprimer : {false, true}) {
    SCOPED_TRACE(supprimer ? "suppression" : "nouveau mot de passe");
    const QString login = supprimer ? QStringLiteral("CON") : QStringLiteral("STD");
    const QString ancien = supprimer ? QStringLiteral("con-secret") : QStringLiteral("std-secret");
    const uint32_t numero = supprimer ? FCon : FStd;
    TPairEssai& pair = NouveauPair(GP_Client);
    TDeroulement d{pair, {GP_Client, login, ancien}};
    ASSERT_TRUE(d.Identifier());
    ASSERT_EQ(d.ResultatIdentification, ResultatIdentificationOk);

    TypeUtilisateur u;
    ASSERT_TRUE(utilisateurs->Lire(numero, &u));
    if (supprimer) {
      NotifierChangementUtilisateurs(utilisateurs, GM_Suppression, u.Ident, FBase);
    } else {
      u.MotDePasse = M(QStringLiteral("NOUVEAU"));
      utilisateurs->Modifier(numero, u);
      NotifierChangementUtilisateurs(utilisateurs, GM_Modification, u.Ident, FBase);
    }

    ASSERT_TRUE(d.Authentifier());
    EXPECT_EQ(d.ResultatAuthentification, ResultatAuthentificationRefusee);
    EXPECT_FALSE(Client(pair.Ident()).Authentifie);
    if (supprimer) continue;
    TDeroulement nouveau{pair, {GP_Client, login, QStringLiteral("NOUVEAU")}};
    ASSERT_TRUE(nouveau.Identifier());
    ASSERT_TRUE(nouveau.Authentifier());
    EXPECT_EQ(nouveau.ResultatAuthentification, ResultatAuthentificationOk);
  }
}

// A login is decided for the account the connection proved, by number, never for whoever holds its
// login's text now: a user without a place on the planning authenticates, then the administrator
// gives his login to an administrator of the planning (his own renamed first). His login request is
// refused as for a wrong password (the identification no longer holds: its user changed) and the
// connection must identify again; identified again under his new login, he is still himself, with
// no place on the planning. A change of his record after he logged in leaves his status, but a new
// login request needs a new identification too.
TEST_F(PoigneeMainServeur, LoginDuCompteProuveEtNonDuTexteDeSonLogin) {
  Activer();
  TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
  const uint32_t sansPlace = CreerUtilisateurAnnonce(QStringLiteral("PLN"), QStringLiteral("pln-secret"));
  const auto renommer = [&](uint32_t ANumero, const QString& ALogin) {
    ASSERT_TRUE(ModifierUtilisateurAnnonce(ANumero, [&](TypeUtilisateur& u) { u.LoginUtilisateur = L(ALogin); }));
  };
  TPairEssai& pair = NouveauPair(GP_Client);
  TDeroulement d{pair, {GP_Client, QStringLiteral("PLN"), QStringLiteral("pln-secret")}};
  ASSERT_TRUE(d.Identifier());
  ASSERT_TRUE(d.Authentifier());
  ASSERT_EQ(d.ResultatAuthentification, ResultatAuthentificationOk);
  renommer(sansPlace, QStringLiteral("PLNX"));
  renommer(FAdm, QStringLiteral("PLN"));
  auto r = d.Loguer(FIdentProfil, DemandeModif);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(NonAutorise), int(MotDePasseIncorrect)));
  EXPECT_FALSE(Client(pair.Ident()).Authentifie);
  EXPECT_EQ(Client(pair.Ident()).IdentUtilisateur, 0u);
  // Asked again without identifying: still refused, never the administrator's level.
  r = d.Loguer(FIdentProfil, DemandeModif);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(NonAutorise), int(ConnexionRefusee)));
  // His old login now opens the administrator's key, but his password does not authenticate it.
  ASSERT_TRUE(d.Identifier());
  ASSERT_TRUE(d.Authentifier());
  EXPECT_EQ(d.ResultatAuthentification, ResultatAuthentificationRefusee);
  // Under his new login: himself, with no place on the planning.
  TDeroulement lui{pair, {GP_Client, QStringLiteral("PLNX"), QStringLiteral("pln-secret")}};
  ASSERT_TRUE(lui.Identifier());
  ASSERT_TRUE(lui.Authentifier());
  ASSERT_EQ(lui.ResultatAuthentification, ResultatAuthentificationOk);
  r = lui.Loguer(FIdentProfil, DemandeModif);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(NonAutorise), int(GroupeInconnu)));
  EXPECT_EQ(Client(pair.Ident()).IdentUtilisateur, utilisateurs->IdentParNumero(sansPlace));

  // Logged in without a planning; his password then changes: he stays logged in as himself, but
  // asks in vain for another status until he identifies again.
  r = lui.Loguer(0, DemandeModif);
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(*r, std::make_pair(int(AutoriseModif), int(LoginOk)));
  ASSERT_TRUE(ModifierUtilisateurAnnonce(sansPlace, [](TypeUtilisateur& u) { u.MotDePasse = M(QStringLiteral("AUTRE")); }));
  EXPECT_TRUE(Client(pair.Ident()).EstLogue());
  r = lui.Loguer(0, DemandeConsult);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(NonAutorise), int(MotDePasseIncorrect)));
  EXPECT_FALSE(Client(pair.Ident()).EstLogue());

  // A data server of the administrator (the guest's key form): its guest request is its account's,
  // whoever holds the guest's login meanwhile.
  TPairEssai& serveur = NouveauPair(GP_Serveur);
  TDeroulement s{serveur, {GP_Serveur, QStringLiteral("PLN"), QStringLiteral("adm-secret")}};
  ASSERT_TRUE(s.Identifier());
  ASSERT_TRUE(s.Authentifier());
  ASSERT_EQ(s.ResultatAuthentification, ResultatAuthentificationOk);
  EXPECT_TRUE(Client(serveur.Ident()).LoginInvite);
  renommer(utilisateurs->NumeroInvite(), QStringLiteral("ANCIENINV"));
  renommer(FStd, QString::fromUtf8(LoginInvite));
  r = s.Loguer(0, DemandeInvite);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::make_pair(int(AutoriseModif), int(LoginOk)));
  EXPECT_EQ(NumeroUtilisateurDuLogin(Client(serveur.Ident()), utilisateurs), utilisateurs->NumeroInvite());
}

// What a connection's handshake kept (the cipher made from a user's password) goes with the
// connection, however many or few connections come after it.
TEST_F(PoigneeMainServeur, EtatDeLaPoigneeSuitLaConnexion) {
  Activer();
  std::vector<int32_t> idents;
  for (int i = 0; i < 3; ++i) {
    TPairEssai& pair = NouveauPair(GP_Client);
    TDeroulement d{pair, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};
    ASSERT_TRUE(d.Identifier());
    ASSERT_EQ(d.ResultatIdentification, ResultatIdentificationOk);
    idents.push_back(pair.Ident());
  }
  EXPECT_EQ(FPoignee->NombreEtatsConserves(), 3u);
  FPairs.clear();
  ASSERT_TRUE(Attendre([&] {
    for (const int32_t ident : idents)
      if (FTransport->ConnexionExiste(ident)) return false;
    return true;
  }));
  EXPECT_EQ(FPoignee->NombreEtatsConserves(), 0u);
}

// A transport replaced while its handshake lives (the component's SetTransportTcp frees the old
// one first): the handshake then goes without touching it, and a record removed from a transport
// whose handshake went touches nothing either.
TEST_F(PoigneeMainServeur, TransportEtPoigneeLiberesDansLesDeuxOrdres) {
  {
    auto transport = std::make_unique<TCommunicationTcpServeur>();
    auto poignee = std::make_unique<TPoigneeMainServeur>(transport.get(), FBase);
    transport.reset();
    poignee.reset();
  }
  Activer();
  TPairEssai& pair = NouveauPair(GP_Client);
  TDeroulement d{pair, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};
  ASSERT_TRUE(d.Identifier());
  const int32_t ident = pair.Ident();
  FPoignee.reset();
  FPairs.clear();
  EXPECT_TRUE(Attendre([&] { return !FTransport->ConnexionExiste(ident); }));
}

// ---------------------------------------------------------------------------------------------
// The handshake of the program: the user base is the registered manager's (no base of its own),
// which the restore may replace under it.

class PoigneeMainServeurBaseDuGestionnaire : public EnvironnementBaseControleur {
 protected:
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    FTransport = std::make_unique<TCommunicationTcpServeur>();
    FTransport->SetAdresseLocale(QStringLiteral("127.0.0.1"));
    FTransport->SetPortLocal(QStringLiteral("0"));
    // Worker loops, whatever the machine: the identification's search runs there.
    FTransport->SetNombreFils(2);
    FTransport->SurNouvelleConnexion = [this](int32_t ADemande, int32_t ANouveau) {
      FTransport->EnvoyerReponseIdentConnexion(ADemande, ANouveau);
    };
  }
  void TearDown() override {
    FPairs.clear();
    FPoignee.reset();
    FTransport.reset();
    Patienter(0);
    EnvironnementBaseControleur::TearDown();
  }
  void Demarrer() {
    FPoignee = std::make_unique<TPoigneeMainServeur>(FTransport.get());
    ASSERT_TRUE(FPoignee->Declarer());
    ASSERT_TRUE(FTransport->Activer(true));
    ASSERT_NE(FTransport->GetPortServeur(), 0);
  }
  // The login of AGenre's key: accepted or refused by the server, through a fresh connection.
  uint8_t Identification(const QString& ALogin, TypeGenreProcess AGenre = GP_Client) {
    FPairs.push_back(std::make_unique<TPairEssai>(FTransport->GetPortServeur()));
    TPairEssai& p = *FPairs.back();
    EXPECT_TRUE(p.Connecter());
    p.AnnoncerHote(AGenre);
    EXPECT_TRUE(Attendre([&] {
      uint32_t article = 0;
      TypeClientIP c;
      return FTransport->LireClient(p.Ident(), article, c) && c.GenreClient == AGenre;
    }));
    TDeroulement d{p, {AGenre, ALogin, QString()}};
    EXPECT_TRUE(d.Identifier());
    return d.ResultatIdentification;
  }

  std::unique_ptr<TCommunicationTcpServeur> FTransport;
  std::unique_ptr<TPoigneeMainServeur> FPoignee;
  std::vector<std::unique_ptr<TPairEssai>> FPairs;
};

// A restored base replaces every table: the keys are those of its users, whatever address its
// tables were given. A login only the former base knew identifies nobody, even where the restored
// base holds another user under the same number; the restored base's own logins identify.
TEST_F(PoigneeMainServeurBaseDuGestionnaire, BaseRemplaceeParUneCopie) {
  uint32_t numero = 0;
  {
    TRef<ITransactionBase> t;
    B->CreerTransaction(false, t);
    numero = CreerUtilisateurTable(QStringLiteral("ANCIEN"), [](TypeUtilisateur& u) { u.Nom = QStringLiteral("Ancien"); });
    for (int i = 0; i < 5; ++i)
      CreerUtilisateurTable(QStringLiteral("AUTRE%1").arg(i), [i](TypeUtilisateur& u) { u.Nom = QStringLiteral("Autre %1").arg(i); });
    t->Valider();
  }
  ASSERT_NE(numero, 0u);
  ASSERT_TRUE(FGestion->Enregistrer());
  // The copy to restore: the same base, but the user of that number is now called NOUVEAU.
  const QString copie = Chemin("copie/ZevUdaOb2012.profils");
  ASSERT_TRUE(QDir().mkpath(Chemin("copie")));
  ASSERT_TRUE(QFile::copy(FGestion->GetNomFichier(), copie));
  {
    TRef<IGestionNetBaseUtilisateurs> g(Creer<TGestionBaseUtilisateurs>(FControleur.get(), QString(), nullptr));
    g->SetNomFichier(copie);
    g->Instancier();
    ASSERT_TRUE(g->Ouvrir(false));
    TXiUtilisateur* table = g->GetBaseXi()->GetTableUtilisateur();
    TypeUtilisateur u;
    ASSERT_TRUE(table->EssayerLire(numero, u));
    u.LoginUtilisateur.SetValeur(QStringLiteral("NOUVEAU"));
    TRef<ITransactionBase> t;
    g->GetBaseXi()->CreerTransaction(false, t);
    table->Modifier(numero, u);
    t->Valider();
    ASSERT_TRUE(g->Enregistrer());
    g->Fermer();
  }
  QFile::setPermissions(copie, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

  Demarrer();
  EXPECT_EQ(Identification(QStringLiteral("ANCIEN")), ResultatIdentificationOk);
  EXPECT_EQ(Identification(QStringLiteral("NOUVEAU")), ResultatIdentificationRefusee);

  ASSERT_TRUE(FGestion->Remplacer(copie));
  B = FGestion->GetBaseXi();
  ASSERT_EQ(B->GetTableUtilisateur()->GetLoginParNumero(numero).GetValeur(), QStringLiteral("NOUVEAU"));

  EXPECT_EQ(Identification(QStringLiteral("ANCIEN")), ResultatIdentificationRefusee);
  EXPECT_EQ(Identification(QStringLiteral("NOUVEAU")), ResultatIdentificationOk);
  EXPECT_EQ(Identification(QStringLiteral("AUTRE3")), ResultatIdentificationOk);
}

// Every change the services make to what identifies a user reaches the keys once committed, and
// only then: a login changed, a user deleted or created, a potential administrator no longer one.
// A change rolled back leaves the keys as they were. The guest's login never identifies.
TEST_F(PoigneeMainServeurBaseDuGestionnaire, ChangementsDesServicesEtRetoursArriere) {
  uint32_t numero = 0;
  {
    TRef<ITransactionBase> t;
    B->CreerTransaction(false, t);
    numero = CreerUtilisateurTable(QStringLiteral("MARTIN"), [](TypeUtilisateur& u) {
      u.Nom = QStringLiteral("Martin");
      u.AdminPotentiel = true;
    });
    t->Valider();
  }
  Agir(B->GetTableUtilisateur()->NumeroSuperUtilisateur());
  Demarrer();
  const QString invite = QString::fromUtf8(LoginInvite);
  EXPECT_EQ(Identification(QStringLiteral("MARTIN")), ResultatIdentificationOk);
  EXPECT_EQ(Identification(QStringLiteral("MARTIN"), GP_Serveur), ResultatIdentificationOk);
  EXPECT_EQ(Identification(invite), ResultatIdentificationRefusee);
  EXPECT_EQ(Identification(invite, GP_Serveur), ResultatIdentificationRefusee);

  // A login change rolled back (its transaction, or the batch that held it): nothing changes.
  {
    TRef<ITransactionBase> t;
    B->CreerTransaction(false, t);
    ASSERT_TRUE(ModifierLoginUtilisateur(numero, QStringLiteral("DUPONT")).Succes);
    t->Annuler();
  }
  {
    TLotTransactions lot(B);
    lot.Element([&] { ASSERT_TRUE(ModifierLoginUtilisateur(numero, QStringLiteral("DUPONT")).Succes); });
    lot.Annuler();
  }
  ASSERT_EQ(B->GetTableUtilisateur()->GetLoginParNumero(numero).GetValeur(), QStringLiteral("MARTIN"));
  EXPECT_EQ(Identification(QStringLiteral("MARTIN")), ResultatIdentificationOk);
  EXPECT_EQ(Identification(QStringLiteral("DUPONT")), ResultatIdentificationRefusee);

  // Committed: the old login no longer identifies, in either form; the new one does.
  ASSERT_TRUE(ModifierLoginUtilisateur(numero, QStringLiteral("DUPONT")).Succes);
  EXPECT_EQ(Identification(QStringLiteral("MARTIN")), ResultatIdentificationRefusee);
  EXPECT_EQ(Identification(QStringLiteral("MARTIN"), GP_Serveur), ResultatIdentificationRefusee);
  EXPECT_EQ(Identification(QStringLiteral("DUPONT")), ResultatIdentificationOk);
  EXPECT_EQ(Identification(QStringLiteral("DUPONT"), GP_Serveur), ResultatIdentificationOk);

  // No longer a potential administrator: a data server's key of his no longer identifies.
  ASSERT_TRUE(ModifierAdminPotentielUtilisateur(numero, false).Succes);
  EXPECT_EQ(Identification(QStringLiteral("DUPONT"), GP_Serveur), ResultatIdentificationRefusee);
  EXPECT_EQ(Identification(QStringLiteral("DUPONT")), ResultatIdentificationOk);

  // Created in a batch: not before the batch's commit, nor ever when it is rolled back.
  {
    TLotTransactions lot(B);
    uint32_t cree = 0;
    lot.Element([&] {
      ASSERT_TRUE(CreerUtilisateurStandard(QStringLiteral("Petit"), QString(), L(QStringLiteral("PETIT")), cree).Succes);
    });
    EXPECT_EQ(Identification(QStringLiteral("PETIT")), ResultatIdentificationRefusee);
    lot.Annuler();
  }
  EXPECT_EQ(Identification(QStringLiteral("PETIT")), ResultatIdentificationRefusee);
  {
    TLotTransactions lot(B);
    uint32_t cree = 0;
    lot.Element([&] {
      ASSERT_TRUE(CreerUtilisateurStandard(QStringLiteral("Petit"), QString(), L(QStringLiteral("PETIT")), cree).Succes);
    });
    lot.Valider();
  }
  EXPECT_EQ(Identification(QStringLiteral("PETIT")), ResultatIdentificationOk);

  // Deleted: refused; a deletion rolled back: still there.
  {
    TRef<ITransactionBase> t;
    B->CreerTransaction(false, t);
    ASSERT_TRUE(SupprimerUtilisateur(numero).Succes);
    t->Annuler();
  }
  EXPECT_EQ(Identification(QStringLiteral("DUPONT")), ResultatIdentificationOk);
  ASSERT_TRUE(SupprimerUtilisateur(numero).Succes);
  EXPECT_EQ(Identification(QStringLiteral("DUPONT")), ResultatIdentificationRefusee);
}

// The deletion by batches, served between its batches, with a disk that fills up at the second
// batch's commit: what a committed batch deleted no longer identifies, what the open batch deleted
// neither (the table no longer has it), and the batch rolled back gives its users back their keys.
TEST_F(PoigneeMainServeurBaseDuGestionnaire, SuppressionParLotsEtLotAnnule) {
  std::vector<uint32_t> idents;
  {
    TRef<ITransactionBase> t;
    B->CreerTransaction(false, t);
    for (int i = 0; i < 12; ++i)
      idents.push_back(B->GetTableUtilisateur()->IdentParNumero(CreerUtilisateurTable(
          QStringLiteral("ELV%1").arg(i, 2, 10, QLatin1Char('0')), [i](TypeUtilisateur& u) { u.Nom = QStringLiteral("Eleve%1").arg(i); })));
    t->Valider();
  }
  Agir(B->GetTableUtilisateur()->NumeroSuperUtilisateur());
  Demarrer();
  TDisquePleinEssai disque;

  TSuiviSuppressionUtilisateurs suivi;
  suivi.MaxUtilisateursLot = 4;
  suivi.DureeMaxLot = std::chrono::hours(1);
  std::vector<std::pair<QString, uint8_t>> vus;
  const auto voir = [&](const QString& ALogin) { vus.emplace_back(ALogin, Identification(ALogin)); };
  suivi.Progression = [&](int32_t AFaits, int32_t) {
    // The second batch open, two of its users deleted.
    if (AFaits == 6) {
      voir(QStringLiteral("ELV05"));
      voir(QStringLiteral("ELV06"));
    }
    return true;
  };
  suivi.EntreLots = [&] {
    voir(QStringLiteral("ELV00"));
    voir(QStringLiteral("ELV04"));
    disque.Remplir();
    return true;
  };
  const TypeBilanSuppressionUtilisateurs bilan = SupprimerUtilisateursParLots(idents, suivi);
  disque.Vider();
  EXPECT_FALSE(bilan.Echec.isEmpty());
  EXPECT_EQ(bilan.Supprimes, 4);
  const std::vector<std::pair<QString, uint8_t>> attendus = {
      {QStringLiteral("ELV00"), ResultatIdentificationRefusee},
      {QStringLiteral("ELV04"), ResultatIdentificationOk},
      {QStringLiteral("ELV05"), ResultatIdentificationRefusee},
      {QStringLiteral("ELV06"), ResultatIdentificationOk},
  };
  EXPECT_EQ(vus, attendus);
  for (int i = 0; i < 12; ++i) {
    const QString login = QStringLiteral("ELV%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(Identification(login), i < 4 ? ResultatIdentificationRefusee : ResultatIdentificationOk) << qPrintable(login);
  }
}

// Hostile peers against a base whose search takes a while: many connections at once, each
// pipelining its own user's envelope behind envelopes of keys nobody has and of plaintexts of the
// wrong size, half of them cut while their searches run, then random bytes of every size (size
// fields that contradict each other included); and peers that change their kind right before the
// envelope. Every answer is its own connection's, in order; the server stays whole and a peer then
// goes through the whole handshake.
TEST_F(PoigneeMainServeur, PairsHostilesPendantLesRecherchesDesBoucles) {
  TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
  constexpr int KUtilisateurs = 3000;
  constexpr int KPairs = 24;
  {
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    for (int i = 0; i < KUtilisateurs; ++i) CreerUtilisateur(QStringLiteral("H%1").arg(i), QStringLiteral("m"), GU_Standard, false);
    t->Valider();
  }
  FPoignee->RechargerCles();
  FTransport->SetNombreFils(2);
  Activer();

  const auto aleatoire = [](int ATaille) {
    QByteArray r(ATaille, '\0');
    OctetsAleatoires(reinterpret_cast<uint8_t*>(r.data()), size_t(ATaille));
    return r;
  };
  // An envelope whose size fields hold, under a key nobody has, of a plaintext of ATaille bytes.
  const auto etrangere = [&](int ATaille) {
    TChiffreurClientServeur c(L(QString::fromLatin1(aleatoire(12).toHex())), L(QString()));
    return QByteArray(1, '\0') + c.Chiffrer(aleatoire(ATaille));
  };
  struct TypeHostile {
    TPairEssai* Pair = nullptr;
    uint32_t IdentAttendu = 0;
    bool Coupe = false;
  };
  std::vector<TypeHostile> hostiles;
  constexpr int KEtrangeres = 9;
  for (int i = 0; i < KPairs; ++i) {
    TPairEssai& p = NouveauPair(GP_Client);
    const QString login = QStringLiteral("H%1").arg(i * 97 % KUtilisateurs);
    TDeroulement d{p, {GP_Client, login, QStringLiteral("m")}};
    TypeHostile h;
    h.Pair = &p;
    h.IdentAttendu = utilisateurs->IdentParNumero(utilisateurs->RechercherParLogin(QStringView(login)));
    h.Coupe = i % 2 == 1;
    p.Retenir = true;
    for (int k = 0; k < KEtrangeres; ++k) p.Envoyer(CM_DEMANDER_IDENTIFICATION, etrangere(k % 3 == 0 ? 16 : 15 + k));
    p.Envoyer(CM_DEMANDER_IDENTIFICATION, d.DemandeIdentification());
    // A login request last: its answer comes after every identification answer.
    p.Envoyer(CM_DEMANDER_LOGIN, TypeDemandeLogin().EnOctets());
    p.Lacher();
    if (h.Coupe) p.Couper();
    hostiles.push_back(h);
  }
  for (const TypeHostile& h : hostiles) {
    if (h.Coupe) continue;
    TypeTrameRecue t;
    ASSERT_TRUE(h.Pair->AttendreOrdre(CM_REPONDRE_LOGIN, t, 60000));
    std::vector<uint8_t> resultats;
    TypeReponseIdentification r;
    while (h.Pair->AttendreOrdre(CM_REPONDRE_IDENTIFICATION, t, 0)) {
      ASSERT_TRUE(TypeReponseIdentification::Lire(t.Ordre->Donnees, r));
      resultats.push_back(r.Resultat);
    }
    std::vector<uint8_t> attendus(KEtrangeres, ResultatIdentificationRefusee);
    attendus.push_back(ResultatIdentificationOk);
    EXPECT_EQ(resultats, attendus);
    EXPECT_EQ(r.IdentUtilisateur, h.IdentAttendu);
    // Random bytes of every size: refused, or dropped unanswered; the connection goes on.
    for (const int taille : {1, 2, 40, 72, 73, 150, 500}) h.Pair->Envoyer(CM_DEMANDER_IDENTIFICATION, aleatoire(taille));
    EXPECT_TRUE(Attendre([&] {
      h.Pair->Envoyer(CM_DEMANDER_LOGIN, TypeDemandeLogin().EnOctets());
      return h.Pair->AttendreOrdre(CM_REPONDRE_LOGIN, t, 20);
    }));
  }

  // A kind changed right before the envelope, in the same write: the envelope is judged by the
  // kind it follows.
  struct TypeCas {
    TypeGenreProcess Avant, Apres, Cle;
    const char* Login;
    uint8_t Attendu;
  };
  const TypeCas cas[] = {
      {GP_Client, GP_Serveur, GP_Serveur, "ADM", ResultatIdentificationOk},
      {GP_Client, GP_Serveur, GP_Client, "ADM", ResultatIdentificationRefusee},
      {GP_Serveur, GP_Client, GP_Serveur, "ADM", ResultatIdentificationRefusee},
      {GP_Serveur, GP_Client, GP_Client, "STD", ResultatIdentificationOk},
  };
  for (const TypeCas& c : cas) {
    TPairEssai& p = NouveauPair(c.Avant);
    TDeroulement d{p, {c.Cle, QString::fromLatin1(c.Login), QString()}};
    p.Retenir = true;
    p.AnnoncerHote(c.Apres);
    p.Envoyer(CM_DEMANDER_IDENTIFICATION, d.DemandeIdentification());
    p.Lacher();
    TypeTrameRecue t;
    ASSERT_TRUE(p.AttendreOrdre(CM_REPONDRE_IDENTIFICATION, t, 30000));
    TypeReponseIdentification r;
    ASSERT_TRUE(TypeReponseIdentification::Lire(t.Ordre->Donnees, r));
    EXPECT_EQ(r.Resultat, c.Attendu) << c.Login << " " << int(c.Avant) << "->" << int(c.Apres);
  }

  // The cut connections went; the server serves a whole handshake.
  for (const TypeHostile& h : hostiles) {
    if (h.Coupe) {
      EXPECT_TRUE(Attendre([&] { return !FTransport->ConnexionExiste(h.Pair->Ident()); }));
    }
  }
  TPairEssai& p = NouveauPair(GP_Client);
  TDeroulement d{p, {GP_Client, QStringLiteral("STD"), QStringLiteral("std-secret")}};
  ASSERT_TRUE(d.Identifier());
  ASSERT_EQ(d.ResultatIdentification, ResultatIdentificationOk);
  ASSERT_TRUE(d.Authentifier());
  EXPECT_EQ(d.ResultatAuthentification, ResultatAuthentificationOk);
}
