// A peer is trusted no further than the user it logged in with, end to end: the real server
// component on loopback over the user base the controller builds, and client_controleur.py as the
// peers. A table of peer kinds and acting users against what each may fetch, call, carry and
// receive; a peer that announces another kind after it identified; and wrong passwords sent
// through carried peers, which count against the carrier's address as a direct peer's would.

#include "aide_serveur_local.h"

#include "articles_initiaux.h"
#include "commandes_utilisateurs.h"
#include "gestionnaire_utilisateurs.h"
#include "interlocuteur.h"
#include "interlocuteurs_reseau.h"
#include "liste_noire_ip.h"
#include "net_base_utilisateurs.h"
#include "ordres_services.h"
#include "parametres_securite.h"
#include "serveur_controleur.h"
#include "service_profils_serveur.h"
#include "services_utilisateurs.h"
#include "tables_utilisateurs.h"
#include "traitements_utilisateurs.h"

#include <gtest/gtest.h>

#include <QString>
#include <QUrl>

#include <vector>

namespace {

// Methods as a peer numbers them (the three every interface starts with come first): ModifierNom
// of the user service and of the server-profile service.
constexpr int MethodeNomUtilisateur = 5;
constexpr int MethodeNomProfil = 4;

class ConfiancePairs : public ServeurSurBoucleLocale {
 protected:
  // A planning; the super user with a password; an administrator (ADM, in the administration
  // group); a plain user (STD, in a modification group, with the AdminPotentiel every new user
  // has); the user whose name and password change (CIBLE, with a password of his own).
  void PreparerUtilisateurs() override {
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    CreerPlanning();
    const uint32_t groupeModif = CreerGroupeModification();
    FSuper = DonnerMotDePasseSuper(QStringLiteral("SPRSECRET"));
    FInvite = FBase->GetTableUtilisateur()->NumeroInvite();
    FAdmin = CreerUtilisateur(QStringLiteral("ADM"), QStringLiteral("ADMSECRET"));
    FStandard = CreerUtilisateur(QStringLiteral("STD"), QStringLiteral("STDSECRET"));
    FCible = CreerUtilisateur(QStringLiteral("CIBLE"), QStringLiteral("CIBLESECRET"));
    Affecter(FAdmin, FBase->GetTableGroupeUtilisateurs()->NumeroGroupeAdministration());
    Affecter(FStandard, groupeModif);
    t->Valider();
  }
  QString NomProfil() {
    TypeProfilServeur p;
    FBase->GetTableProfilServeur()->Lire(FProfil, p);
    return p.Nom;
  }
  QString PorteurCible() {
    TypeUtilisateur u;
    FBase->GetTableUtilisateur()->Lire(FCible, u);
    return u.MotDePasse.GetValeurHexa();
  }

  static bool FormeClient(int AGenre) { return AGenre == GenreClient || AGenre == GenreServiceWeb; }
  // Every step up to the login, from address ASource: a client asks to modify the planning, a web
  // service to modify without a planning, the other server kinds log in as guest-login servers.
  // The connection number; 0 (and the answer that stopped it in AArret) when a step failed.
  int32_t Loguer(const QString& ANom, const QString& ALogin, const QString& AMotDePasse, int AGenre,
                 const QString& ASource, QString* AArret = nullptr) {
    const auto arret = [&](const QString& AReponse) {
      if (AArret) *AArret = AReponse;
      return 0;
    };
    const QString r = Cmd(QStringLiteral("connecter %1 %2 source=%3").arg(ANom).arg(FPortTcp).arg(ASource));
    if (!r.startsWith(QLatin1String("IDENT "))) return arret(r);
    const int32_t ident = r.mid(6).toInt();
    const QString hote = Cmd(QStringLiteral("hote %1 genre=%2").arg(ANom).arg(AGenre));
    if (!hote.startsWith(QLatin1String("HOTE "))) return arret(hote);
    const QString identifie = Cmd(QStringLiteral("identifier %1 %2 %3 genre=%4")
                                      .arg(ANom, ALogin, AMotDePasse,
                                           FormeClient(AGenre) ? QStringLiteral("client") : QStringLiteral("serveur")));
    if (!identifie.startsWith(QLatin1String("IDENTIFIE "))) return arret(identifie);
    const QString authentifie = Cmd(QStringLiteral("authentifier %1").arg(ANom));
    if (authentifie != QLatin1String("AUTHENTIFIE")) return arret(authentifie);
    const QString login =
        AGenre == GenreClient      ? Cmd(QStringLiteral("login %1 %2 %3").arg(ANom).arg(IdentProfil()).arg(int(DemandeModif)))
        : AGenre == GenreServiceWeb ? Cmd(QStringLiteral("login %1 0 %2").arg(ANom).arg(int(DemandeModif)))
                                    : Cmd(QStringLiteral("login %1 0 %2").arg(ANom).arg(int(DemandeInvite)));
    if (login != QLatin1String("LOGIN 0 0")) return arret(login);
    return ident;
  }
  // Sends an order of the user-base commands (interlocutor 8) and reads its answer's class.
  QString ClasseReponseCommande(const QString& ANom, TOrdreReseau* AOrdre) {
    const QByteArray requete = RequeteOrdre(AOrdre);
    const QString envoi = Cmd(QStringLiteral("ordre %1 %2 0 %3 %4")
                                  .arg(ANom, AOrdre->ClassType()->NomClasse().toUpper())
                                  .arg(TVmServeur::NumeroInterlocuteurDiffusion)
                                  .arg(Hex(requete)));
    if (envoi != QLatin1String("OK")) return envoi;
    const QString reponse = Cmd(QStringLiteral("reponse %1 delai=5").arg(ANom));
    return reponse.startsWith(QLatin1String("REPONSE ")) ? reponse.section(u' ', 1, 1) : reponse;
  }
  // ModifierNom of a service, by the Python client, and its answer.
  QString AppelerModifierNom(const QString& ANom, const TGUID& AService, int AMethode, uint32_t AIdentArticle,
                             const QString& ATexte) {
    const TGUID liste = GetGestionNetBaseUtilisateurs()->GetNetBase()->GetListeProxiesLocale()->GetIdentifiantReseau();
    const QString envoi = Cmd(QStringLiteral("appeler %1 %2 %3 %4 c:%5 s:%6")
                                  .arg(ANom, liste.VersTexte(), AService.VersTexte())
                                  .arg(AMethode)
                                  .arg(AIdentArticle)
                                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(ATexte))));
    if (envoi != QLatin1String("OK")) return envoi;
    return Cmd(QStringLiteral("resultat %1 delai=5").arg(ANom));
  }

  uint32_t FSuper = 0, FInvite = 0, FAdmin = 0, FStandard = 0, FCible = 0;
};

// Every kind of peer with every acting user: what it may fetch, call, carry and receive. The
// whole base and its file, and full user records, go only to a server kind whose user is the
// super user or an administrator (the administration group); a plain user, though AdminPotentiel
// lets him identify as any server kind, gets the refusal and records with an empty carrier, and
// his calls run as himself. The guest identifies as nobody. A call that the acting user may make
// is here asserted for the HTTP servers only (whether the other kinds reach the services at all is
// decided by the services' client masks).
TEST_F(ConfiancePairs, TableDesGenresEtDesUtilisateurs) {
  struct TypeGenre {
    const char* Nom;
    int Genre;
  };
  const TypeGenre genres[] = {{"client", GenreClient},
                              {"serveur de données", GenreServeur},
                              {"serveur HTTP", GenreServeurHttp},
                              {"relais", GenreRelais},
                              {"service web", GenreServiceWeb}};
  struct TypeActeur {
    const char* Nom;
    QString Login, MotDePasse;
    bool Administrateur;  // the super user or the administration group
    bool Invite;
  };
  const TypeActeur acteurs[] = {{"super utilisateur", QStringLiteral("SPR"), QStringLiteral("SPRSECRET"), true, false},
                                {"administrateur", QStringLiteral("ADM"), QStringLiteral("ADMSECRET"), true, false},
                                {"utilisateur simple", QStringLiteral("STD"), QStringLiteral("STDSECRET"), false, false},
                                {"invité", QStringLiteral("INV"), QString(), false, true}};

  struct TypePair {
    QString Nom;
    int Genre;
    bool Confiance;
  };
  std::vector<TypePair> logues;
  const QString porteurInitial = PorteurCible();
  int numero = 0;
  for (const TypeGenre& g : genres) {
    for (const TypeActeur& a : acteurs) {
      SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QString::fromUtf8(g.Nom), QString::fromUtf8(a.Nom)).toStdString());
      ++numero;
      const QString nom = QStringLiteral("p%1").arg(numero);
      QString arret;
      const int32_t ident =
          Loguer(nom, a.Login, a.MotDePasse, g.Genre, QStringLiteral("127.0.8.%1").arg(numero), &arret);
      if (a.Invite) {
        // The guest account opens no identification, whatever the kind.
        EXPECT_EQ(ident, 0);
        EXPECT_TRUE(arret.startsWith(QLatin1String("REFUSE "))) << arret.toStdString();
        continue;
      }
      ASSERT_NE(ident, 0) << arret.toStdString();
      const bool genreServeur = g.Genre != GenreClient;
      const bool confiance = genreServeur && a.Administrateur;

      // The whole base, and the file.
      auto base = CreerOrdre<TCommandeRecupererBaseUtilisateurs>(FInterlocuteur8.get(), false);
      const QString classeBase = ClasseReponseCommande(nom, base.get());
      EXPECT_EQ(classeBase.compare(QLatin1String("TCommandeRecupererBaseUtilisateurs"), Qt::CaseInsensitive) == 0,
                confiance)
          << classeBase.toStdString();
      auto fichier = CreerOrdre<TCommandeFichierProfils>(FInterlocuteur8.get());
      const QString classeFichier = ClasseReponseCommande(nom, fichier.get());
      EXPECT_EQ(classeFichier.compare(QLatin1String("TCommandeFichierProfils"), Qt::CaseInsensitive) == 0, confiance)
          << classeFichier.toStdString();

      // A change of the user base through the services runs as the acting user.
      const QString nomUtilisateur = QStringLiteral("Nom %1").arg(numero);
      const QString appelUtilisateur =
          AppelerModifierNom(nom, IServiceUtilisateur::IID, MethodeNomUtilisateur, IdentUtilisateur(FCible), nomUtilisateur);
      const QString nomProfil = QStringLiteral("Planning %1").arg(numero);
      const QString appelProfil =
          AppelerModifierNom(nom, IServiceProfilServeur::IID, MethodeNomProfil, IdentProfil(), nomProfil);
      if (!a.Administrateur) {
        EXPECT_NE(NomUtilisateur(FCible), nomUtilisateur) << appelUtilisateur.toStdString();
        EXPECT_NE(NomProfil(), nomProfil) << appelProfil.toStdString();
        EXPECT_FALSE(appelUtilisateur.startsWith(QLatin1String("RESULTAT"))) << appelUtilisateur.toStdString();
      } else if (g.Genre == GenreServeurHttp) {
        EXPECT_EQ(NomUtilisateur(FCible), nomUtilisateur) << appelUtilisateur.toStdString();
        EXPECT_EQ(NomProfil(), nomProfil) << appelProfil.toStdString();
      }

      logues.push_back({nom, g.Genre, confiance});
    }
  }

  // A password change reaches every logged-in peer; the carrier only the trusted ones.
  EXPECT_EQ(PorteurCible(), porteurInitial);
  {
    TPorteeUtilisateurActif super(TPorteeUtilisateurActif::SuperUtilisateur(FBase->GetTableUtilisateur()));
    ASSERT_TRUE(ModifierMotDePasseUtilisateur(FCible, QStringLiteral("NOUVEAU"), true).Succes);
  }
  const QString porteurNouveau = PorteurCible();
  ASSERT_NE(porteurNouveau, porteurInitial);
  for (const TypePair& p : logues) {
    SCOPED_TRACE(p.Nom.toStdString());
    bool nouveauRecu = false;
    bool porteurVu = false;
    int trames = 0;
    // Every change order this peer received (the name changes above included), until none comes.
    for (int i = 0; i < 40; ++i) {
      const QString recu = Cmd(QStringLiteral("attendre %1 70003 delai=%2").arg(p.Nom).arg(nouveauRecu || !p.Confiance ? 1 : 5));
      if (!recu.startsWith(QLatin1String("TRAME "))) break;
      ++trames;
      const QByteArray ordre = DonneesTrame(recu);
      for (const QString& porteur : {porteurInitial, porteurNouveau})
        if (ordre.contains(porteur.toUtf8()) || ordre.contains(porteur.toLower().toUtf8())) porteurVu = true;
      if (ordre.contains(porteurNouveau.toUtf8())) nouveauRecu = true;
      if (p.Confiance && nouveauRecu) break;
    }
    EXPECT_GT(trames, 0);
    EXPECT_EQ(porteurVu, p.Confiance);
    if (p.Confiance) {
      EXPECT_TRUE(nouveauRecu);
    }
  }

  // Carrying a peer: the relays and HTTP servers that identified as such, whoever their user (the
  // kind's identification rule chose him). Last: a refusal counts against the asker's address.
  int numeroPorte = 0;
  for (const TypePair& p : logues) {
    SCOPED_TRACE(p.Nom.toStdString());
    const QString porte = Cmd(QStringLiteral("porter %1 %1-porte numero=%2 delai=2").arg(p.Nom).arg(++numeroPorte));
    EXPECT_EQ(porte.startsWith(QLatin1String("IDENT ")), p.Genre == GenreRelais || p.Genre == GenreServeurHttp)
        << porte.toStdString();
  }
}

// Once a connection has identified, its kind is fixed: announcing another kind closes it and is
// journalled; announcing the same kind again still updates the host.
TEST_F(ConfiancePairs, LeGenreEstFixeALIdentification) {
  TJournalInstalle journal;
  // A client that has identified announces itself as an HTTP server.
  const QString r = Cmd(QStringLiteral("connecter a %1 source=127.0.6.1").arg(FPortTcp));
  ASSERT_TRUE(r.startsWith(QLatin1String("IDENT "))) << r.toStdString();
  const int32_t ident = r.mid(6).toInt();
  ASSERT_TRUE(Cmd(QStringLiteral("hote a genre=%1").arg(GenreClient)).startsWith(QLatin1String("HOTE ")));
  ASSERT_TRUE(Cmd(QStringLiteral("identifier a STD STDSECRET genre=client")).startsWith(QLatin1String("IDENTIFIE ")));
  const QString changement = Cmd(QStringLiteral("hote a genre=%1 delai=3").arg(GenreServeurHttp));
  EXPECT_FALSE(changement.startsWith(QLatin1String("HOTE "))) << changement.toStdString();
  EXPECT_TRUE(Attendre([&] {
    TypeClientIP client;
    return !FServeur->LireClient(ident, client);
  }));
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("changement de type de correspondant refusé")), 1)
      << journal.Journal->Lignes.join(u'\n').toStdString();
  EXPECT_EQ(journal.Journal->Lignes.filter(QStringLiteral("changement de type")).value(0).section(u'|', 0, 0),
            QStringLiteral("Sécurité"));

  // The same after the login, towards each server kind.
  int numero = 1;
  for (const int genre : {GenreServeur, GenreRelais, GenreServiceWeb}) {
    SCOPED_TRACE(genre);
    const QString nom = QStringLiteral("c%1").arg(genre);
    const int32_t c = Loguer(nom, QStringLiteral("STD"), QStringLiteral("STDSECRET"), GenreClient,
                             QStringLiteral("127.0.6.%1").arg(++numero));
    ASSERT_NE(c, 0);
    Cmd(QStringLiteral("hote %1 genre=%2 delai=3").arg(nom).arg(genre));
    EXPECT_TRUE(Attendre([&] {
      TypeClientIP client;
      return !FServeur->LireClient(c, client);
    }));
  }

  // An HTTP server announcing its own kind again, with another host name: accepted.
  const int32_t http = Loguer(QStringLiteral("h"), QStringLiteral("ADM"), QStringLiteral("ADMSECRET"), GenreServeurHttp,
                              QStringLiteral("127.0.6.9"));
  ASSERT_NE(http, 0);
  EXPECT_TRUE(Cmd(QStringLiteral("hote h genre=%1 host=autre-hote").arg(GenreServeurHttp)).startsWith(QLatin1String("HOTE ")));
  TypeClientIP client;
  ASSERT_TRUE(FServeur->LireClient(http, client));
  EXPECT_EQ(client.GenreClient, GP_ServeurHttp);
  EXPECT_EQ(client.Host, QStringLiteral("autre-hote"));
  EXPECT_TRUE(client.EstLogue());
}

// Wrong passwords sent through carried peers count against the carrier's address (and, the
// carrier being trusted, against the address it announced for its peers): the address ends
// blacklisted, and the right password is refused from it while it is.
// A carrier learns the session key of every peer it carries and speaks for them: a peer carried by
// a relay whose user is not trusted is trusted no further than that relay, whoever it logged in as.
TEST_F(ConfiancePairs, UnPairPorteNEstPasPlusDeConfianceQueSonPorteur) {
  struct TypeCas {
    const char* Relais;
    QString Login, MotDePasse;
    bool Confiance;
  };
  const TypeCas cas[] = {{"relais_adm", QStringLiteral("ADM"), QStringLiteral("ADMSECRET"), true},
                         {"relais_std", QStringLiteral("STD"), QStringLiteral("STDSECRET"), false}};
  int numero = 0;
  for (const TypeCas& c : cas) {
    ++numero;
    const QString relais = QString::fromLatin1(c.Relais);
    ASSERT_NE(Loguer(relais, c.Login, c.MotDePasse, GenreRelais, QStringLiteral("127.0.10.%1").arg(numero)), 0)
        << c.Relais;
    const QString porte = relais + QStringLiteral("_porte");
    ASSERT_TRUE(Cmd(QStringLiteral("porter %1 %2 numero=%3 adresse=127.0.11.%3").arg(relais, porte).arg(numero))
                    .startsWith(QLatin1String("IDENT ")));
    Cmd(QStringLiteral("hote %1 genre=%2 delai=1").arg(porte).arg(GenreServeur));
    ASSERT_TRUE(Cmd(QStringLiteral("identifier %1 ADM ADMSECRET genre=serveur").arg(porte)).startsWith(QLatin1String("IDENTIFIE ")));
    ASSERT_EQ(Cmd(QStringLiteral("authentifier %1").arg(porte)), QStringLiteral("AUTHENTIFIE"));
    ASSERT_EQ(Cmd(QStringLiteral("login %1 0 %2").arg(porte).arg(int(DemandeInvite))), QStringLiteral("LOGIN 0 0"));
    auto fichier = CreerOrdre<TCommandeFichierProfils>(FInterlocuteur8.get());
    const QString classeFichier = ClasseReponseCommande(porte, fichier.get());
    EXPECT_EQ(classeFichier.compare(QLatin1String("TCommandeFichierProfils"), Qt::CaseInsensitive) == 0, c.Confiance)
        << c.Relais << " " << classeFichier.toStdString();
    auto base = CreerOrdre<TCommandeRecupererBaseUtilisateurs>(FInterlocuteur8.get(), false);
    const QString classeBase = ClasseReponseCommande(porte, base.get());
    EXPECT_EQ(classeBase.compare(QLatin1String("TCommandeRecupererBaseUtilisateurs"), Qt::CaseInsensitive) == 0,
              c.Confiance)
        << c.Relais << " " << classeBase.toStdString();
  }
}

TEST_F(ConfiancePairs, MauvaisMotsDePasseParDesPairsPortes) {
  // A low limit, so that a few failures are enough whatever the security level gives.
  FServeur->GetBlackListe()->SetLimiteBlackListage(EntiteIP, 300);
  FServeur->GetBlackListe()->SetLimiteBlackListage(EntiteMachine, 300);
  const QString adresseRelais = QStringLiteral("127.0.9.1");
  const QString adressePortee = QStringLiteral("127.0.9.2");
  ASSERT_NE(Loguer(QStringLiteral("relais"), QStringLiteral("ADM"), QStringLiteral("ADMSECRET"), GenreRelais,
                   adresseRelais),
            0);
  int echecs = 0;
  bool coupe = false;
  QString arret;
  for (int i = 1; i <= 10 && !coupe; ++i) {
    const QString nom = QStringLiteral("porte%1").arg(i);
    const QString porte = Cmd(QStringLiteral("porter relais %1 numero=%2 adresse=%3 delai=3").arg(nom).arg(i).arg(adressePortee));
    if (!porte.startsWith(QLatin1String("IDENT "))) {
      coupe = true;
      arret = porte;
      break;
    }
    // Its host announce is taken without answer (its relay answers it).
    Cmd(QStringLiteral("hote %1 genre=%2 delai=1").arg(nom).arg(GenreClient));
    // The login is found (its key opens the envelope); the wrong password leaves the challenge
    // unreadable, and the proof is then wrong.
    const QString identifie = Cmd(QStringLiteral("identifier %1 STD FAUX%2 genre=client delai=3").arg(nom).arg(i));
    if (identifie == QLatin1String("FERME") || identifie == QLatin1String("AUCUNE") ||
        identifie.startsWith(QLatin1String("REFUSE"))) {
      coupe = true;
      arret = identifie;
      break;
    }
    const QString a = Cmd(QStringLiteral("authentifier %1 delai=3").arg(nom));
    if (a != QLatin1String("REFUSE 3")) {
      coupe = true;
      arret = a;
      break;
    }
    ++echecs;
  }
  EXPECT_GT(echecs, 0) << arret.toStdString();
  EXPECT_TRUE(coupe) << "le relais n'a jamais été coupé";
  double delai = 0;
  EXPECT_FALSE(FServeur->GetBlackListe()->AutoriserEvenement(adresseRelais, QString(), delai));
  TypeBlackListageCSIP portee;
  ASSERT_TRUE(FServeur->GetBlackListe()->LireEnregistrement(adressePortee, QString(), portee));
  EXPECT_GT(portee.PointBlackList + (portee.EnBlacklist ? 1u : 0u), 0u);

  // While the address is blacklisted, the right password does not get through from it.
  const QString r = Cmd(QStringLiteral("connecter fin %1 source=%2 delai=3").arg(FPortTcp).arg(adresseRelais));
  if (r.startsWith(QLatin1String("IDENT "))) {
    Cmd(QStringLiteral("hote fin genre=%1 delai=3").arg(GenreClient));
    const QString i = Cmd(QStringLiteral("identifier fin STD STDSECRET genre=client delai=3"));
    const QString a = i.startsWith(QLatin1String("IDENTIFIE")) ? Cmd(QStringLiteral("authentifier fin delai=3")) : i;
    EXPECT_NE(a, QStringLiteral("AUTHENTIFIE"));
  }
  // Another address is still served.
  EXPECT_NE(Loguer(QStringLiteral("autre"), QStringLiteral("STD"), QStringLiteral("STDSECRET"), GenreClient,
                   QStringLiteral("127.0.9.5")),
            0);
}

}  // namespace
