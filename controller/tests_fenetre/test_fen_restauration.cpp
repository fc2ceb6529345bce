// The users screen's restore inside the real main window, over the controller's user-base manager in
// a temporary folder and a real server on loopback: the supervisor connected, the users display
// current, the server running. The screen's "Valider" button is clicked with the file dialog, the
// confirmation and the messages scripted on the screen the window made; the rest is the window's own
// wiring (server stop and restart, logout). The logout locks the window, which releases the screen
// while its button's handler still runs: the screen must stay whole until the handler returned and
// go with the next deferred deletions.

#include "../../userbase/tests/aide_gestionnaire_utilisateurs.h"
#include "controles_pack.h"
#include "ecran_utilisateurs.h"
#include "fenetre_commandes.h"
#include "fenetre_serveur_licences.h"
#include "information_controleur_essai.h"
#include "messages_scriptes.h"
#include "noyau_connexion.h"
#include "noyau_information.h"
#include "serveur_controleur.h"
#include "serveur_essai_fenetre.h"
#include "variable_environnement_essai.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

class FenRestauration_ : public EnvironnementBaseControleur {
 protected:
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    if (qEnvironmentVariableIsEmpty("ORB_SYSTEMCTL")) FSystemctl = std::make_unique<TVariableEnvironnementEssai>("ORB_SYSTEMCTL", "/bin/true");
    FRegistreU = std::make_unique<TVariableEnvironnementEssai>("ORB_REGISTRE_UTILISATEUR",
                                                               Chemin(QStringLiteral("registre_u")).toUtf8());
    InstallerInformationControleurEssai();

    // The live base: SPR, INV and two users of today.
    TXiUtilisateur* t = B->GetTableUtilisateur();
    for (const char* login : {"ALICE", "BRUNO"})
      CreerUtilisateurTable(QString::fromLatin1(login), [&](TypeUtilisateur& u) {
        u.GenreUtilisateur = GU_Standard;
        u.Nom = QString::fromLatin1(login).toLower();
      });
    ASSERT_TRUE(FGestion->Enregistrer());
    FIdentSuperviseur = t->IdentParNumero(t->NumeroSuperUtilisateur());

    // The older version's file, with users of its own.
    ASSERT_TRUE(QDir().mkpath(Chemin(QStringLiteral("ORBALIS 2011"))));
    FBon = Chemin(QStringLiteral("ORBALIS 2011/ZevUdaOb2011.Profils"));
    {
      TRef<IGestionNetBaseUtilisateurs> g(Creer<TGestionBaseUtilisateurs>(FInstanciateur.get(), QString(), nullptr));
      g->SetNomFichier(Chemin(QStringLiteral("ORBALIS 2011/ZevUdaOb2011.profils")));
      g->Instancier();
      ASSERT_TRUE(g->Ouvrir(true));
      TXiUtilisateur* ancienne = g->GetBaseXi()->GetTableUtilisateur();
      for (const char* login : {"VIEUX1", "VIEUX2", "VIEUX3"}) {
        TypeUtilisateur u;
        ancienne->RemplirParDefaut(&u);
        u.GenreUtilisateur = GU_Standard;
        u.LoginUtilisateur.SetValeur(QString::fromLatin1(login));
        u.Nom = QString::fromLatin1(login).toLower();
        ASSERT_NE(ancienne->Creer(&u), 0u);
      }
      ASSERT_TRUE(g->Enregistrer());
    }
    ASSERT_TRUE(QFile::rename(Chemin(QStringLiteral("ORBALIS 2011/ZevUdaOb2011.profils")), FBon));
    FMauvais = Chemin(QStringLiteral("ORBALIS 2011/Abime.Prs"));
    Ecrire(FMauvais, QByteArray(700, '\x5a'));

    // The supervisor connected; the server's vetoes as the program wires them for a window.
    FNoyau.SetLectureDroits([this](uint32_t AIdent, uint32_t) {
      return TypeDroitsOperateur{true, AIdent == FIdentSuperviseur, true, true};
    });
    FNoyau.SetConfirmationIdentite([this](TypeModeConfirmation, uint32_t) {
      ++FDemandesMotDePasse;
      return uint32_t(0);
    });
    FNoyau.SetUtilisateurConnecte(FIdentSuperviseur);
    FServeur = CreerServeurEssaiFenetre(FNoyau);
    FFenetre = std::make_unique<TFormServeurLicences>(FNoyau, FServeur);
    FFenetre->Initialiser();
    InstallerCommandesFenetreControleur(FFenetre.get(), [] { return nullptr; });
    FServeur->ActiverSelonOptions();
    ASSERT_TRUE(FServeur->EstActif());
    ASSERT_TRUE(FFenetre->ActiverAffichage(QStringLiteral("UTLS"), QStringLiteral("LST_UTIL"), false));
    Ecran = dynamic_cast<TFicheListeUtilisateurs*>(FFenetre->EcranCourant());
    ASSERT_TRUE(Ecran);
    ASSERT_TRUE(Ecran->EstSuperviseur());
  }
  void TearDown() override {
    FFenetre.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LibererServeurEssaiFenetre(FServeur);
    RetirerCommandesFenetreControleur();
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
    FRegistreU.reset();
    FSystemctl.reset();
    EnvironnementBaseControleur::TearDown();
  }

  // The logins of the live base, guest and supervisor left out.
  std::set<QString> Logins() const {
    std::set<QString> r;
    TXiUtilisateur* t = FGestion->GetBaseXi()->GetTableUtilisateur();
    for (uint32_t n : t->GetNumerosArticles()) {
      TypeUtilisateur u;
      if (t->EssayerLire(n, u) && u.GenreUtilisateur == GU_Standard) r.insert(u.LoginUtilisateur.GetValeur());
    }
    return r;
  }
  // The dated copies the replacement keeps beside the base's file.
  QStringList CopiesDatees() const {
    const QFileInfo base(FGestion->GetNomFichier());
    // The copy of the base kept before a restore.
    const QRegularExpression nom(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(base.fileName()) + QStringLiteral("\\.copie-\\d{8}-\\d{6}-\\d{3}\\.avant-restauration\\.bak")));
    QStringList r;
    for (const QString& f : base.dir().entryList(QDir::Files))
      if (nom.match(f).hasMatch()) r << f;
    return r;
  }
  bool LogoVisible() const { return FFenetre->Logo()->isVisibleTo(FFenetre.get()); }

  // What the restore's last steps see: the screen still whole, the window locked.
  struct TypeObservation {
    bool Appele = false;
    bool EcranVivant = false;
    bool FenetreVerrouillee = false;
    bool EcranCourantVide = false;
  };
  // Scripts the screen's dialogs and wraps the window's restart to watch the screen meanwhile.
  void Scripter(const QString& AFichier, TypeObservation& AObservation) {
    QPointer<TFicheListeUtilisateurs> ecran(Ecran);
    Ecran->Restauration.ChoisirFichier = [AFichier](const QString&, const QString&, const QString&) { return AFichier; };
    Ecran->Restauration.Confirmer = [this](const QString& AQuestion) {
      Questions << AQuestion;
      return true;
    };
    Ecran->Restauration.Message = [this](const QString& AMessage, const QString&) { Messages << AMessage; };
    const auto redemarrer = Ecran->Restauration.RedemarrerServeur;
    ASSERT_TRUE(redemarrer);
    Ecran->Restauration.RedemarrerServeur = [this, ecran, redemarrer, &AObservation] {
      AObservation.Appele = true;
      AObservation.EcranVivant = !ecran.isNull() && ecran->BtnValider && ecran->ListeUtilisateurs;
      AObservation.FenetreVerrouillee = FFenetre->EstVerrouille();
      AObservation.EcranCourantVide = FFenetre->EcranCourant() == nullptr;
      EXPECT_FALSE(FServeur->EstActif());
      redemarrer();
    };
  }
  void Valider() {
    auto* bouton = Ecran->findChild<TVmbsSkinButton*>(QStringLiteral("BtnValider"));
    ASSERT_TRUE(bouton);
    bouton->click();
  }

  std::unique_ptr<TVariableEnvironnementEssai> FSystemctl;
  std::unique_ptr<TVariableEnvironnementEssai> FRegistreU;
  TMessagesScriptes FMessagesFenetre;
  TNoyauServeurLicences FNoyau;
  TVmServeurLicences* FServeur = nullptr;
  std::unique_ptr<TFormServeurLicences> FFenetre;
  TFicheListeUtilisateurs* Ecran = nullptr;
  uint32_t FIdentSuperviseur = 0;
  int FDemandesMotDePasse = 0;
  QString FBon, FMauvais;
  QStringList Questions, Messages;
};

TEST_F(FenRestauration_, FichierValideServeurRedemarreFenetreVerrouillee) {
  ASSERT_EQ(Logins(), (std::set<QString>{"ALICE", "BRUNO"}));
  ASSERT_TRUE(CopiesDatees().isEmpty());
  TypeObservation vu;
  Scripter(FBon, vu);
  QPointer<TFicheListeUtilisateurs> ecran(Ecran);
  Valider();

  // During the handler's last steps the screen was released but whole; the window was locked.
  EXPECT_TRUE(vu.Appele);
  EXPECT_TRUE(vu.EcranVivant);
  EXPECT_TRUE(vu.FenetreVerrouillee);
  EXPECT_TRUE(vu.EcranCourantVide);
  // Right after the click the released screen still waits for its deferred deletion.
  EXPECT_FALSE(ecran.isNull());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(ecran.isNull());

  ASSERT_EQ(Questions.size(), 1);
  EXPECT_TRUE(Questions[0].contains(QStringLiteral("ZevUdaOb2011.Profils")));
  EXPECT_TRUE(Questions[0].contains(QStringLiteral("Pour cela le contrôleur va être désactivé.")));
  EXPECT_TRUE(Messages.isEmpty()) << qPrintable(Messages.join(u'|'));
  EXPECT_TRUE(FServeur->EstActif());
  EXPECT_EQ(FFenetre->findChild<QLabel*>(QStringLiteral("LabelTitre"))->text(),
            QStringLiteral("Contrôleur ORBALIS activé"));
  // Locked, nobody asked for a password on the way, nothing connected.
  EXPECT_TRUE(FFenetre->EstVerrouille());
  EXPECT_EQ(FNoyau.GetUtilisateurConnecte(), 0u);
  EXPECT_EQ(FDemandesMotDePasse, 0);
  // The server's access check is back for the operator's own start and stop.
  EXPECT_TRUE(FServeur->SurDemandeActivationTcp);
  EXPECT_TRUE(LogoVisible());
  EXPECT_FALSE(FFenetre->EcranCourant());
  EXPECT_TRUE(FMessagesFenetre.Messages.empty()) << qPrintable(FMessagesFenetre.Textes().join(u'|'));
  // The base is the file's, and the former file kept under a dated name.
  EXPECT_EQ(Logins(), (std::set<QString>{"VIEUX1", "VIEUX2", "VIEUX3"}));
  EXPECT_EQ(CopiesDatees().size(), 1) << qPrintable(CopiesDatees().join(u'|'));
  // The refreshes the restart asked for find no screen and do no harm.
  QCoreApplication::processEvents();
  EXPECT_FALSE(FFenetre->EcranCourant());
}

TEST_F(FenRestauration_, FichierIllisibleBaseIntacteServeurRedemarre) {
  const QByteArray avant = Lire(FGestion->GetNomFichier());
  TypeObservation vu;
  Scripter(FMauvais, vu);
  QPointer<TFicheListeUtilisateurs> ecran(Ecran);
  Valider();

  EXPECT_TRUE(vu.Appele);
  EXPECT_TRUE(vu.EcranVivant);
  EXPECT_TRUE(vu.FenetreVerrouillee);
  EXPECT_FALSE(ecran.isNull());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(ecran.isNull());

  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].contains(QStringLiteral("Abime.Prs"))) << qPrintable(Messages[0]);
  EXPECT_EQ(Logins(), (std::set<QString>{"ALICE", "BRUNO"}));
  EXPECT_EQ(Lire(FGestion->GetNomFichier()), avant);
  EXPECT_TRUE(CopiesDatees().isEmpty());
  EXPECT_TRUE(FServeur->EstActif());
  EXPECT_TRUE(FFenetre->EstVerrouille());
  EXPECT_EQ(FDemandesMotDePasse, 0);
  EXPECT_TRUE(LogoVisible());
  QCoreApplication::processEvents();
  EXPECT_FALSE(FFenetre->EcranCourant());
}

}  // namespace
