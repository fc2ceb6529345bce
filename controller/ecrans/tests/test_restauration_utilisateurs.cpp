// The restore of the user base from an older file, through the real user-base manager on files in a
// temporary folder: what the dialog is asked, what the operator is asked, the order of the server
// stop, the logout, the replacement and the restart, the result and the messages, for a cancel, a
// No, a Yes with the server running or stopped, and a Yes over a file that cannot be read.

#include "aide_captures_ecrans.h"
#include "fichiers_dialogues.h"
#include "restauration_utilisateurs.h"
#include "userbase/tests/aide_gestionnaire_utilisateurs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class RestaurationUtilisateurs : public EnvironnementBaseControleur {
 protected:
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    CreerProfil(FGestion->GetBaseXi(), QStringLiteral("Local"), QStringLiteral("49403"));
    ASSERT_TRUE(FGestion->Enregistrer());
    // The older version's file, in its own folder.
    ASSERT_TRUE(QDir().mkpath(Chemin("ORBALIS 2011")));
    FBon = Chemin("ORBALIS 2011/ZevUdaOb2011.Profils");
    TRef<IGestionNetBaseUtilisateurs> g(Creer<TGestionBaseUtilisateurs>(FInstanciateur.get(), QString(), nullptr));
    g->SetNomFichier(Chemin("ORBALIS 2011/ZevUdaOb2011.profils"));
    g->Instancier();
    ASSERT_TRUE(g->Ouvrir(true));
    CreerProfil(g->GetBaseXi(), QStringLiteral("Venu de 2011"), QStringLiteral("49402"));
    ASSERT_TRUE(g->Enregistrer());
    g = nullptr;
    ASSERT_TRUE(QFile::rename(Chemin("ORBALIS 2011/ZevUdaOb2011.profils"), FBon));
    FMauvais = Chemin("ORBALIS 2011/Abime.Prs");
    Ecrire(FMauvais, QByteArray(700, '\x5a'));
  }

  // Which base the manager holds at a call: "local", "2011", or "aucune" (none loaded).
  QString EtatBase() {
    TBaseXiUtilisateurs* b = FGestion->GetBaseXi();
    if (!b) return QStringLiteral("aucune");
    if (ProfilExiste(b, QStringLiteral("Venu de 2011"))) return QStringLiteral("2011");
    return ProfilExiste(b, QStringLiteral("Local")) ? QStringLiteral("local") : QStringLiteral("autre");
  }

  QString FBon;
  QString FMauvais;
};

struct CasRestauration {
  const char* Nom;
  enum { Annule, Non, Oui } Reponse;
  bool ServeurActif;
  bool FichierMauvais;
  bool Resultat;
  std::vector<const char*> Appels;  // in order, with the base loaded at each call
  const char* BaseApres;
  bool MessageAttendu;
};

TEST_F(RestaurationUtilisateurs, TableDesCas) {
  const std::vector<CasRestauration> cas = {
      {"annulation", CasRestauration::Annule, true, false, false, {}, "local", false},
      {"non", CasRestauration::Non, true, false, false, {}, "local", false},
      {"oui, serveur actif", CasRestauration::Oui, true, false, true,
       {"arret:local", "deconnexion:local", "redemarrage:2011"}, "2011", false},
      {"oui, serveur arrete", CasRestauration::Oui, false, false, true, {"deconnexion:local"}, "2011", false},
      {"oui, fichier illisible", CasRestauration::Oui, true, true, true,
       {"arret:local", "deconnexion:local", "redemarrage:local"}, "local", true},
  };
  const QByteArray fichierAvant = Lire(FGestion->GetNomFichier());
  for (const CasRestauration& c : cas) {
    SCOPED_TRACE(c.Nom);
    if (EtatBase() != QStringLiteral("local")) {
      // Back to the base of the start for the next case.
      Ecrire(FGestion->GetNomFichier(), fichierAvant);
      FGestion->Fermer();
      FGestion->Instancier();
      ASSERT_TRUE(FGestion->Ouvrir(false));
    }
    ASSERT_EQ(EtatBase(), QStringLiteral("local"));
    const QString choisi = c.FichierMauvais ? FMauvais : FBon;

    std::vector<QString> appels;
    QStringList dialogue, questions, messages;
    auto contexte = std::make_unique<TContexteRestauration>();
    contexte->ServeurActif = [&] { return c.ServeurActif; };
    contexte->ArreterServeur = [&] { appels.push_back(QStringLiteral("arret:") + EtatBase()); };
    contexte->RedemarrerServeur = [&] { appels.push_back(QStringLiteral("redemarrage:") + EtatBase()); };
    contexte->ChoisirFichier = [&](const QString& t, const QString& f, const QString& s) {
      dialogue << t << f << s;
      return c.Reponse == CasRestauration::Annule ? QString() : choisi;
    };
    contexte->Confirmer = [&](const QString& q) {
      questions << q;
      return c.Reponse == CasRestauration::Oui;
    };
    contexte->Message = [&](const QString& m, const QString&) { messages << m; };
    // The logout frees the screen that owns the context: nothing of it may be used afterwards.
    contexte->DeconnecterUtilisateur = [&] {
      appels.push_back(QStringLiteral("deconnexion:") + EtatBase());
      contexte.reset();
    };

    const QString suggere = FichierSuggereRestauration(QStringLiteral("2011"));
    EXPECT_EQ(RecupererProfilUtilisateurs(suggere, *contexte), c.Resultat);

    EXPECT_EQ(dialogue, (QStringList{QStringLiteral("Récupération des utilisateurs ..."),
                                     QStringLiteral("Fichier utilisateurs |*.Prs;*.Profils|Copies de la base utilisateurs |*.bak"), suggere}));
    std::vector<QString> attendus;
    for (const char* a : c.Appels) attendus.push_back(QString::fromUtf8(a));
    EXPECT_EQ(appels, attendus);
    EXPECT_EQ(EtatBase(), QString::fromUtf8(c.BaseApres));
    if (c.Reponse == CasRestauration::Annule) {
      EXPECT_TRUE(questions.isEmpty());
    } else {
      QString q = QStringLiteral("Tous les utilisateurs, profils et plannings déjà existants vont être remplacés par "
                                 "ceux définis dans le fichier ") +
                  QFileInfo(choisi).fileName() + QStringLiteral(".");
      if (c.ServeurActif) q += QStringLiteral("\nPour cela le contrôleur va être désactivé.");
      q += QStringLiteral("\nConfirmez-vous cette récupération ?");
      EXPECT_EQ(questions, QStringList{q});
    }
    if (c.MessageAttendu) {
      ASSERT_EQ(messages.size(), 1);
      EXPECT_TRUE(messages[0].contains(QStringLiteral("Abime.Prs"))) << qPrintable(messages[0]);
      // The live base and its file are as they were.
      EXPECT_EQ(Lire(FGestion->GetNomFichier()), fichierAvant);
    } else {
      EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'|'));
    }
  }
}

TEST(RestaurationUtilisateursFichier, FichierSuggere) {
  EXPECT_EQ(FichierSuggereRestauration(QStringLiteral("2011")),
            QDir::homePath() + QStringLiteral("/ORBALIS 2011/ZevUdaOb2011.Profils"));
  EXPECT_EQ(QFileInfo(FichierSuggereRestauration(QStringLiteral("2006"))).fileName(),
            QStringLiteral("ZevUdaOb2006.Profils"));
}

// Without a dialog of its own, the toolkit's file dialog is asked to open the suggested file in its
// folder when there is one, else in the data folder, where the copies of the base are kept (never
// the process's working folder), showing those copies; for an existing file only; its cancel ends
// the restore.
class ExecuteurDialogueEssai : public IExecuteurDialogueFichier {
 public:
  TypeReponseDialogueFichier Executer(const TypeDemandeDialogueFichier& ADemande, QWidget*) override {
    Demandes.push_back(ADemande);
    return {};
  }
  std::vector<TypeDemandeDialogueFichier> Demandes;
};

TEST(RestaurationUtilisateursFichier, DialogueDeLaBoiteAOutils) {
  QTemporaryDir donnees, ancienne;
  ASSERT_TRUE(donnees.isValid());
  ASSERT_TRUE(ancienne.isValid());
  const QByteArray dossierAvant = qgetenv("ORB_DOSSIER_DONNEES");
  qputenv("ORB_DOSSIER_DONNEES", donnees.path().toUtf8());
  const struct {
    const char* Cas;
    QString Suggere;
    QString Dossier;
  } cas[] = {
      {"dossier de l'ancienne version absent", QDir(donnees.path()).filePath(QStringLiteral("absent/ZevUdaOb2011.Profils")),
       QDir(donnees.path()).absolutePath()},
      {"dossier de l'ancienne version présent", QDir(ancienne.path()).filePath(QStringLiteral("ZevUdaOb2011.Profils")),
       QDir(ancienne.path()).absolutePath()},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Cas);
    auto executeur = std::make_shared<ExecuteurDialogueEssai>();
    TVmDialogueFichiers::DefinirExecuteur(executeur);
    bool appele = false;
    TContexteRestauration contexte;
    contexte.Confirmer = [&](const QString&) { return appele = true; };
    const bool resultat = RecupererProfilUtilisateurs(c.Suggere, contexte);
    TVmDialogueFichiers::DefinirExecuteur(nullptr);
    EXPECT_FALSE(resultat);
    EXPECT_FALSE(appele);
    ASSERT_EQ(executeur->Demandes.size(), 1u);
    const TypeDemandeDialogueFichier& d = executeur->Demandes[0];
    EXPECT_EQ(d.Type, TypeDemandeDialogueFichier::Genre::Ouvrir);
    EXPECT_EQ(d.Titre, QStringLiteral("Récupération des utilisateurs ..."));
    EXPECT_EQ(d.Filtre, QStringLiteral("Fichier utilisateurs |*.Prs;*.Profils|Copies de la base utilisateurs |*.bak"));
    EXPECT_EQ(d.RepertoireInitial, c.Dossier);
    EXPECT_EQ(d.FichierInitial, QStringLiteral("ZevUdaOb2011.Profils"));
    EXPECT_EQ(d.Options & (ofPathMustExist | ofFileMustExist), ofPathMustExist | ofFileMustExist);
    // The dialog the operator sees: the older versions' files first, the kept copies as the second
    // choice, in the folder asked.
    QFileDialog dialogue;
    TExecuteurDialogueFichierQt::Configurer(dialogue, d);
    EXPECT_EQ(dialogue.nameFilters(), (QStringList{QStringLiteral("Fichier utilisateurs (*.Prs *.Profils)"),
                                                  QStringLiteral("Copies de la base utilisateurs (*.bak)")}));
    EXPECT_EQ(dialogue.selectedNameFilter(), QStringLiteral("Fichier utilisateurs (*.Prs *.Profils)"));
    EXPECT_EQ(QDir(dialogue.directory()).absolutePath(), c.Dossier);
  }
  {
    // In the data folder, the copies kept beside the base, with the second choice of the dialog.
    const QString copie = QDir(donnees.path()).filePath(QStringLiteral("ZevUdaOb2012.profils.copie-20260105-101112-013.bak"));
    QFile f(copie);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("copie");
    f.close();
    auto executeur = std::make_shared<ExecuteurDialogueEssai>();
    TVmDialogueFichiers::DefinirExecuteur(executeur);
    TContexteRestauration contexte;
    RecupererProfilUtilisateurs(QDir(donnees.path()).filePath(QStringLiteral("absent/ZevUdaOb2011.Profils")), contexte);
    TVmDialogueFichiers::DefinirExecuteur(nullptr);
    ASSERT_EQ(executeur->Demandes.size(), 1u);
    QFileDialog dialogue;
    TExecuteurDialogueFichierQt::Configurer(dialogue, executeur->Demandes[0]);
    dialogue.selectNameFilter(QStringLiteral("Copies de la base utilisateurs (*.bak)"));
    dialogue.resize(640, 400);
    dialogue.show();
    QCoreApplication::processEvents();
    EnregistrerCaptureEcrans(&dialogue, QStringLiteral("restauration_dialogue_copies"));
    dialogue.hide();
  }
  if (dossierAvant.isNull()) qunsetenv("ORB_DOSSIER_DONNEES");
  else qputenv("ORB_DOSSIER_DONNEES", dossierAvant);
}

}  // namespace
