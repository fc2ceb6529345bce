// The support question form's file panel, shown on demand (the controller keeps it hidden): the
// file dialog scripted, the check when the file field is left, the check on "Envoyer", and the
// chosen file attached to the mail received by a real SMTP server (aiosmtpd) on loopback.

#include "../../tests/serveur_smtp_essai.h"
#include "aide_fenetres.h"
#include "dictionnaire_extensions.h"
#include "fiche_courrier_assistance.h"
#include "fichiers_dialogues.h"
#include "information_application.h"
#include "resultat.h"
#include "stockage_parametres_smtp.h"
#include "variable_environnement_essai.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers the file dialogs from a script and keeps what each was asked.
class TExecuteurFichierAssistanceEssai : public IExecuteurDialogueFichier {
 public:
  // Each request is recorded, then the next scripted answer is taken. With the script empty, a
  // default-constructed answer is returned, the same one the test queues to stand for a cancel.
  TypeReponseDialogueFichier Executer(const TypeDemandeDialogueFichier& ADemande, QWidget*) override {
    Demandes << ADemande;
    return Reponses.isEmpty() ? TypeReponseDialogueFichier{} : Reponses.takeFirst();
  }
  QList<TypeDemandeDialogueFichier> Demandes;
  QList<TypeReponseDialogueFichier> Reponses;
};

// Counts the refreshes of the database's version.
class TCourrierAssistanceFichierEssai : public TCourrierAssistanceOb {
 public:
  // The refresh is counted instead of done, so the tests can tell when choosing a file triggers
  // it.
  void ActualiserVersionBase() override { ++Actualisations; }
  int Actualisations = 0;
};

class FicheCourrierAssistanceFichier : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application information is registered directly with its version and names, cast to the
    // interface type before being wrapped, so Creer's object is held under that IID.
    TSingletonDictionnaireExtensions::AjouterExtension(
        {IInformationApplication::IID},
        TRef<IInterface>(static_cast<IInformationApplication*>(Creer<TInformationApplication>(
            TypeVersion({10, 0, 5, 3}, QStringLiteral("Orbalis Contrôleur")), QStringLiteral("Orbalis Contrôleur"),
            QStringLiteral("ORBALIS"), QStringLiteral("CONTROLEUR")))));
    // The scripted executor replaces the real file dialogs for the whole test; TearDown removes
    // it.
    TVmDialogueFichiers::DefinirExecuteur(Executeur);
    Base = Dossier.filePath(QStringLiteral("planning.orb"));
    QFile f(Base);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Byte n is n*7 mod 256; 7 is odd, so the first 256 bytes take every value, zero included,
    // before the pattern repeats (n 37 gives 259 mod 256, that is 3). The later byte-for-byte
    // comparison thus covers every possible byte.
    for (int n = 0; n < 3000; ++n) f.write(QByteArray(1, char(n * 7 % 256)));
  }
  void TearDown() override {
    TVmDialogueFichiers::DefinirExecuteur(nullptr);
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  }
  // A form with its file panel shown, bound to the object, shown and active.
  std::unique_ptr<TFicheEnvoiCourrierAssistance> Fiche(TCourrierAssistance& ACourrier, bool AFixe = false) {
    std::unique_ptr<TFicheEnvoiCourrierAssistance> f(
        static_cast<TFicheEnvoiCourrierAssistance*>(ClasseFiche<TFicheEnvoiCourrierAssistance>()(nullptr)));
    f->OnMessage = [this](const QString& ATitre, const QString& ATexte, bool) {
      Messages << ATitre + QStringLiteral("|") + ATexte;
    };
    // The file panel is requested before Lier, since by default the form keeps it hidden.
    f->PanelFichierVisible = true;
    // AFixe true binds a fixed file: the field holds its name only, read-only, with no browse
    // button.
    f->Lier(&ACourrier, AFixe);
    f->show();
    QApplication::setActiveWindow(f.get());
    // Processing events lets showing and activation take effect, so the focus tests that follow
    // see a real focus.
    QCoreApplication::processEvents();
    return f;
  }
  void Remplir(TFicheEnvoiCourrierAssistance* AFiche) {
    AFiche->EditNomExpediteur->setText(QStringLiteral("M. Martin"));
    AFiche->EditTelephone->setText(QStringLiteral("0478123456"));
    AFiche->MemoDescription->setPlainText(QStringLiteral("La base jointe ne s'ouvre plus"));
  }

  QTemporaryDir Dossier;
  QString Base;
  QStringList Messages;
  std::shared_ptr<TExecuteurFichierAssistanceEssai> Executeur = std::make_shared<TExecuteurFichierAssistanceEssai>();
};

TEST_F(FicheCourrierAssistanceFichier, ParcourirOuvreLeDialogueEtRetientLaBase) {
  TCourrierAssistanceFichierEssai courrier;
  courrier.Init();
  courrier.ExtensionBase = QStringLiteral("orb");
  courrier.FiltreRecherche = QStringLiteral("Bases ORBALIS|*.orb");
  auto f = Fiche(courrier);
  EXPECT_TRUE(f->PanelFichier->isVisible());
  EXPECT_TRUE(f->BtnParcourir->isVisible());
  // With no database named, the box that attaches it cannot be checked.
  EXPECT_FALSE(f->CBAvecBase->isEnabled());  // no database yet

  // A file typed: the dialog opens in its folder, on its name. Cancelled: nothing changes.
  f->EditNomFichier->setText(Dossier.filePath(QStringLiteral("autre.orb")));
  Executeur->Reponses << TypeReponseDialogueFichier{};
  f->BtnParcourir->Click();
  ASSERT_EQ(Executeur->Demandes.size(), 1);
  EXPECT_EQ(Executeur->Demandes[0].Type, TypeDemandeDialogueFichier::Genre::Ouvrir);
  EXPECT_EQ(Executeur->Demandes[0].Filtre, QStringLiteral("Bases ORBALIS|*.orb"));
  EXPECT_EQ(QDir(Executeur->Demandes[0].RepertoireInitial), QDir(Dossier.path()));
  EXPECT_EQ(Executeur->Demandes[0].FichierInitial, QStringLiteral("autre.orb"));
  EXPECT_TRUE(courrier.NomBase.isEmpty());
  EXPECT_EQ(courrier.Actualisations, 0);

  // A file chosen becomes the database; its box can be checked now.
  TypeReponseDialogueFichier choix;
  // A chosen file becomes the object's database and the field's text. It triggers one refresh,
  // enables the box and gives no message.
  choix.Ok = true;
  choix.Fichiers << Base;
  Executeur->Reponses << choix;
  f->BtnParcourir->Click();
  EXPECT_EQ(courrier.NomBase, Base);
  EXPECT_EQ(f->EditNomFichier->text(), Base);
  EXPECT_EQ(courrier.Actualisations, 1);
  EXPECT_TRUE(f->CBAvecBase->isEnabled());
  EXPECT_TRUE(Messages.isEmpty());

  Remplir(f.get());
  TSkinFenetresEssai skin;
  skin.Appliquer(f.get());
  QCoreApplication::processEvents();
  CapturerFenetreEssai(f.get(), QStringLiteral("courrier_assistance_fichier"));
}

TEST_F(FicheCourrierAssistanceFichier, SortieDuChampFichier) {
  const QString absente = Dossier.filePath(QStringLiteral("absente.orb"));
  const struct {
    const char* Cas;
    QString Tape;
    bool VersAnnuler;
    QString NomBaseAttendu;  // what the object and the field hold afterwards
    bool Message;
    bool CaseActive;
  } cas[] = {
      {"existante", Base, false, Base, false, true},
      {"vide", QString(), false, QString(), false, false},
      {"absente", absente, false, Base, true, false},
      {"absente vers Annuler", absente, true, Base, false, false},
  };
  for (const auto& c : cas) {
    TCourrierAssistanceFichierEssai courrier;
    courrier.Init();
    courrier.NomBase = Base;
    auto f = Fiche(courrier);
    Messages.clear();
    f->EditNomFichier->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(f->EditNomFichier->hasFocus()) << c.Cas;
    f->EditNomFichier->setText(c.Tape);
    (c.VersAnnuler ? static_cast<QWidget*>(f->BtnAnnuler) : f->EditContact)->setFocus();
    // Processing events delivers the focus change, which is when the field is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(courrier.NomBase, c.NomBaseAttendu) << c.Cas;
    EXPECT_EQ(f->EditNomFichier->text(), c.NomBaseAttendu) << c.Cas;
    EXPECT_EQ(Messages, c.Message ? QStringList{QStringLiteral(
                                        "Base de données inexistante !|Vérifier le nom et le chemin d'accès de la base.")}
                                  : QStringList())
        << c.Cas;
    EXPECT_EQ(f->CBAvecBase->isEnabled(), c.CaseActive) << c.Cas;
    if (c.Tape == absente) {
      EXPECT_TRUE(f->EditNomFichier->hasFocus()) << c.Cas;
    }
    // A refresh happens only when the typed name is an existing database, even though here it
    // equals the name already held.
    EXPECT_EQ(courrier.Actualisations, c.Tape == Base ? 1 : 0) << c.Cas;
  }
}

TEST_F(FicheCourrierAssistanceFichier, EnvoyerVerifieLaBase) {
  const QString absente = Dossier.filePath(QStringLiteral("absente.orb"));
  {
    // A missing database keeps the form open, the file field focused.
    TCourrierAssistanceOb courrier;
    courrier.Init();
    auto f = Fiche(courrier);
    Remplir(f.get());
    f->EditNomFichier->setText(absente);
    // When a typed database is missing, sending is refused with its message, the result stays 0,
    // and the focus goes back to the file field.
    f->BtnValider->Click();
    EXPECT_EQ(Messages, QStringList{QStringLiteral(
                            "Envoi impossible !|La base de données n'existe pas ou le chemin d'accès n'est pas correct.")});
    EXPECT_EQ(f->result(), 0);
    EXPECT_EQ(f->focusWidget(), f->EditNomFichier);
  }
  {
    // A fixed file: its name only, no browsing, and the form closes all the same.
    Messages.clear();
    TCourrierAssistanceOb courrier;
    courrier.Init();
    courrier.NomBase = absente;
    // A fixed file that does not exist still gives one message on validation, yet the form closes
    // with mrOk.
    auto f = Fiche(courrier, true);
    EXPECT_EQ(f->EditNomFichier->text(), QStringLiteral("absente.orb"));
    EXPECT_TRUE(f->EditNomFichier->isReadOnly());
    EXPECT_FALSE(f->BtnParcourir->isVisible());
    Remplir(f.get());
    f->BtnValider->Click();
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_EQ(f->result(), int(mrOk));
  }
  // An existing database goes with the mail only when its box is checked.
  for (const bool joindre : {true, false}) {
    TCourrierAssistanceOb courrier;
    courrier.Init();
    courrier.NomBase = Base;
    auto f = Fiche(courrier);
    Remplir(f.get());
    // When the database exists, its box starts checked; the zip name is the database only while
    // the box stays checked, empty otherwise.
    EXPECT_TRUE(f->CBAvecBase->Checked());
    if (!joindre) f->CBAvecBase->Click();
    f->BtnValider->Click();
    EXPECT_EQ(f->result(), int(mrOk)) << joindre;
    EXPECT_EQ(courrier.NomFichierZip, joindre ? Base : QString()) << joindre;
  }
}

TEST_F(FicheCourrierAssistanceFichier, BaseJointeAuCourrierRecu) {
  QTemporaryDir registre;
  TVariableEnvironnementEssai racine("ORB_REGISTRE_UTILISATEUR", registre.path().toUtf8());
  TServeurSmtpEssai serveur(QStringLiteral("plain"));
  // The settings are written in full: loopback, the test server's port, StartTLS ignored, and
  // confirmed, so the send goes straight to the test server.
  TypeParametresSmtp p;
  p.Confirmes = true;
  p.NomServeur = QStringLiteral("127.0.0.1");
  p.PortIpServeur = serveur.Port();
  p.NomExpediteur = QStringLiteral("Contrôleur");
  p.AdresseExpediteur = QStringLiteral("controleur@exemple.fr");
  p.IgnorerStartTls = true;
  p.TimeOut = 20000;
  EcrireParametresSmtp(p);

  TCourrierAssistanceOb courrier;
  courrier.Init();
  auto f = Fiche(courrier);
  f->EditEmailDest->setText(QStringLiteral("support@exemple.fr"));
  Remplir(f.get());
  TypeReponseDialogueFichier choix;
  choix.Ok = true;
  choix.Fichiers << Base;
  Executeur->Reponses << choix;
  f->BtnParcourir->Click();
  // Browsing picks the database and validation closes the form; the send is then called directly,
  // outside the command.
  f->BtnValider->Click();
  ASSERT_EQ(f->result(), int(mrOk));
  TRef<IResultat> resultat;
  ASSERT_TRUE(courrier.EnvoyerMailAssistance(resultat)) << (resultat ? resultat->GetMessage().toStdString() : "");

  const auto courriers = serveur.Courriers();
  ASSERT_EQ(courriers.size(), 1);
  EXPECT_EQ(courriers[0].A, QStringList{QStringLiteral("support@exemple.fr")});
  // Python's mail parser, as an independent reader: the HTML part, then the file, byte for byte.
  const QString eml = Dossier.filePath(QStringLiteral("recu.eml"));
  {
    QFile sortie(eml);
    ASSERT_TRUE(sortie.open(QIODevice::WriteOnly));
    sortie.write(courriers[0].Contenu);
  }
  QProcess python;
  // Python's email package decodes the received mail. It prints the decoded subject, the HTML
  // part's charset and each attachment's file name, and writes the attachment's decoded content to
  // the second path.
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import email,email.policy,sys\n"
                               "m=email.message_from_binary_file(open(sys.argv[1],'rb'),policy=email.policy.default)\n"
                               "print(m['Subject'])\n"
                               "for p in m.walk():\n"
                               "  if p.get_filename():\n"
                               "    print(p.get_filename()); open(sys.argv[2],'wb').write(p.get_content())\n"
                               "  elif p.get_content_type()=='text/html': print(p.get_content_charset())\n"),
                eml, Dossier.filePath(QStringLiteral("extrait.bin"))});
  ASSERT_TRUE(python.waitForFinished(30000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  const QStringList lignes = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  // The expected output, in order: the decoded subject, the HTML charset, then the attachment's
  // name.
  EXPECT_EQ(lignes, (QStringList{QStringLiteral("Orbalis Contrôleur - SAV"), QStringLiteral("us-ascii"),
                                 QStringLiteral("planning.orb")}));
  QFile original(Base), extrait(Dossier.filePath(QStringLiteral("extrait.bin")));
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  ASSERT_TRUE(extrait.open(QIODevice::ReadOnly));
  // The extracted attachment must equal the database file byte for byte.
  EXPECT_EQ(extrait.readAll(), original.readAll());
}

}  // namespace
