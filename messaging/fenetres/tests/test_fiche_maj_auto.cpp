// The update window: its two modes, the download's states and progress, and the manual command
// end to end against a stand-in of the update service on loopback (Python): a package signed with
// the test's key is kept and shown to the administrator, a package the server refuses leaves the
// reason on screen with "Fermer" enabled.

#include "../../tests/controleur_essai.h"
#include "../../tests/service_maj_essai.h"
#include "aide_fenetres.h"
#include "dictionnaire_extensions.h"
#include "exceptions.h"
#include "fiche_maj_auto.h"
#include "information_application.h"
#include "options_declarees.h"
#include "pile_gestion_message_simple.h"
#include "placement_fenetres.h"
#include "variable_environnement_essai.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<TFicheSkinMAJAuto> FicheMajEssai(bool ADisponible) {
  // The registry call returns a base pointer, so the cast relies on it building a
  // TFicheSkinMAJAuto; with no parent passed, the unique_ptr alone owns the window.
  std::unique_ptr<TFicheSkinMAJAuto> f(static_cast<TFicheSkinMAJAuto*>(ClasseFiche<TFicheSkinMAJAuto>()(nullptr)));
  TypeFicheMaj fiche;
  fiche.MiseAJourDisponible = ADisponible;
  // ADisponible picks both the mode and the version text. The date and link texts are filled
  // either way, so the hidden labels checked below come from the mode and not from empty fields.
  fiche.LabelVersionDisponible = ADisponible ? QStringLiteral("Nouvelle mise à jour disponible : Orbalis 2027  0.6.0")
                                             : QStringLiteral(
                                                   "Cette application est bien dans la même version que les "
                                                   "autres applications :  ORBALIS 2012  0.5.3.\r\nUne mise à jour "
                                                   "plus récente est peut-être disponible sur le site VELMORA.");
  fiche.LabelDateMaj =
      QStringLiteral("Une nouvelle mise à jour est disponible depuis le 01/02/2027 sur le site www.velmora.fr.");
  fiche.LienHypertexte = QStringLiteral("https://velmora.invalid/notes");
  // Remplir lays the window out from this description. Every later height, visibility and
  // button-position check depends on it having run.
  f->Remplir(fiche);
  return f;
}

TEST(FicheSkinMAJAuto, ModesEtEtatsDuTelechargement) {
  TSkinFenetresEssai skin;
  auto disponible = FicheMajEssai(true);
  auto meme = FicheMajEssai(false);
  EXPECT_EQ(meme->Mode(), TFicheSkinMAJAuto::ModeAucuneMiseAJour);
  // The window with an update is exactly 70 pixels taller than the one without.
  EXPECT_EQ(disponible->height() - meme->height(), 70);
  // isVisibleTo is used because neither window is shown yet. In the no-update mode the download
  // button is both hidden and disabled.
  EXPECT_FALSE(meme->BtnFermer->isVisibleTo(meme.get()));
  EXPECT_FALSE(meme->BtnFermer->isEnabled());
  EXPECT_FALSE(meme->LabelDateMaj->isVisibleTo(meme.get()));
  EXPECT_FALSE(meme->LienHypertexte->isVisibleTo(meme.get()));
  // In the no-update mode btnAnnuler takes the right edge that the download button has in the
  // update mode.
  EXPECT_EQ(meme->btnAnnuler->geometry().right(), disponible->BtnFermer->geometry().right());
  EXPECT_EQ(disponible->BtnFermer->text(), QStringLiteral("Télécharger la mise à jour"));
  EXPECT_EQ(disponible->btnAnnuler->text(), QStringLiteral("Fermer"));
  EXPECT_TRUE(disponible->LienHypertexte->isVisibleTo(disponible.get()));
  // The skin is applied and the windows are shown before capture. processEvents then lets layout
  // and painting finish so the images match what is on screen.
  for (TFicheSkinMAJAuto* f : {disponible.get(), meme.get()}) {
    skin.Appliquer(f);
    f->show();
  }
  QCoreApplication::processEvents();
  CapturerFenetreEssai(disponible.get(), QStringLiteral("maj_disponible"));
  CapturerFenetreEssai(meme.get(), QStringLiteral("maj_meme_version"));

  // Progress in percent; an unknown total gives 0.
  const struct {
    qint64 Fait, Total;
    int Jauge;
  } progression[] = {{50, 200, 25}, {1, 3, 33}, {2, 3, 67}, {10, 0, 0}, {10, -1, 0}, {300, 300, 100}};
  for (const auto& p : progression) {
    disponible->Progression(p.Fait, p.Total);
    EXPECT_EQ(disponible->VmbsSkinGauge->value(), p.Jauge) << p.Fait << "/" << p.Total;
  }

  // A download that succeeds: "Installer la mise à jour", the next click closes with Yes.
  bool enCours = false;
  // The click calls Telecharger synchronously, so the lambda sees the button states in the middle
  // of the download. The returned path is only text and no file is read from it.
  disponible->Telecharger = [&] {
    enCours = !disponible->BtnFermer->isEnabled() && !disponible->btnAnnuler->isEnabled();
    return QStringLiteral("/dossier/prive/Setup.deb");
  };
  // The first click starts the download. After success the same button turns into the install
  // button, and the second click below closes with mrYes.
  disponible->BtnFermer->Click();
  EXPECT_TRUE(enCours) << "both buttons are disabled while the download runs";
  EXPECT_TRUE(disponible->TelechargementOK());
  EXPECT_EQ(disponible->lbProgression->text(), QStringLiteral("Téléchargement terminé."));
  EXPECT_EQ(disponible->BtnFermer->text(), QStringLiteral("Installer la mise à jour"));
  EXPECT_TRUE(disponible->BtnFermer->isEnabled());
  // The alert checkbox is hidden once the package is downloaded.
  EXPECT_FALSE(disponible->CBAlerteMaj->isVisibleTo(disponible.get()));
  QCoreApplication::processEvents();
  CapturerFenetreEssai(disponible.get(), QStringLiteral("maj_telechargee"));
  disponible->BtnFermer->Click();
  EXPECT_EQ(disponible->result(), int(mrYes));

  // A download that fails: the reason shown, "Fermer" enabled, the window open.
  auto echec = FicheMajEssai(true);
  // A failing download throws EExceptionEchecTelech. The window keeps running, puts the message on
  // lbProgression, leaves BtnFermer disabled and enables only btnAnnuler, which closes with
  // mrCancel.
  echec->Telecharger = []() -> QString {
    throw EExceptionEchecTelech(QStringLiteral("Accès au serveur de mise à jour impossible!\r\nHTTP 404"));
  };
  skin.Appliquer(echec.get());
  echec->show();
  echec->BtnFermer->Click();
  EXPECT_TRUE(echec->isVisible());
  EXPECT_FALSE(echec->TelechargementOK());
  // startsWith is used because the reason continues with the HTTP detail after a line break.
  EXPECT_TRUE(echec->lbProgression->text().startsWith(QStringLiteral("Accès au serveur de mise à jour impossible!")));
  EXPECT_TRUE(echec->btnAnnuler->isEnabled());
  EXPECT_FALSE(echec->BtnFermer->isEnabled());
  QCoreApplication::processEvents();
  CapturerFenetreEssai(echec.get(), QStringLiteral("maj_echec"));
  echec->btnAnnuler->Click();
  EXPECT_EQ(echec->result(), int(mrCancel));
}

// Each test gets the test key as the update key and a declared controller at 10.0.5.3. The update
// options point at the local service, and the interlocutor records every message as "E:" or "I:"
// followed by title|text. TearDown puts back the options, the application-information extension
// and the previous key.
class LancerMiseAJourManuelleFenetre : public ::testing::Test {
 protected:
  void SetUp() override {
    // The key is installed before anything is downloaded. The options are copied into FOptions
    // before they are changed so TearDown can restore them.
    DefinirClePubliqueMiseAJour(FCle.Publique);
    DeclarerControleurEssai(TypeVersion{10, 0, 5, 3});
    FOptions = OptionsCommunProduits().majautoserviceweb;
    OptionsCommunProduits().majautoserviceweb.urltestactive = true;
    OptionsCommunProduits().majautoserviceweb.urltest = FService.Adresse(QStringLiteral("soapInfos.php"));
    FInterlocuteur = InterlocuteurMajFenetres([this](const QString& ATitre, const QString& ATexte, bool AErreur) {
      FMessages << (AErreur ? QStringLiteral("E:") : QStringLiteral("I:")) + ATitre + QStringLiteral("|") + ATexte;
    });
  }
  void TearDown() override {
    OptionsCommunProduits().majautoserviceweb = FOptions;
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
    DefinirClePubliqueMiseAJour(FClePrecedente);
  }

  TServiceMajEssai FService;
  TCleEssaiMaj FCle;
  // This initialiser runs when the fixture is built, before SetUp replaces the key, so it holds
  // the key that was in place before.
  QByteArray FClePrecedente = ClePubliqueMiseAJour();
  QTemporaryDir FDonnees, FRegistre;
  // Members are initialised in declaration order, so FDonnees and FRegistre exist before their
  // paths are read. Saved packages and registry values go into these temporary directories.
  TVariableEnvironnementEssai FXdg{"XDG_DATA_HOME", FDonnees.path().toUtf8()};
  TVariableEnvironnementEssai FRacine{"ORB_REGISTRE_UTILISATEUR", FRegistre.filePath(QStringLiteral("u")).toUtf8()};
  TVariableEnvironnementEssai FRacineMachine{"ORB_REGISTRE_MACHINE", FRegistre.filePath(QStringLiteral("m")).toUtf8()};
  decltype(TypeOptionsCommunProduits::majautoserviceweb) FOptions;
  TypeInterlocuteurMaj FInterlocuteur;
  QStringList FMessages;
};

TEST_F(LancerMiseAJourManuelleFenetre, PaquetVerifieRemisOuRefusAffiche) {
  const QByteArray paquet("paquet 10.0.6.0");
  FService.Ecrire(QStringLiteral("fichiers/p.deb"), paquet);
  FService.Ecrire(QStringLiteral("fichiers/p.deb.sig"), FCle.Signer(paquet));
  FService.Offrir(TypeVersion{10, 0, 6, 0}, QStringLiteral("p.deb"));
  QString etiquette;
  // The last argument is an immediately invoked lambda that copies the interlocutor and wraps its
  // Fiche. It queues clicks on the modal window, then calls the original Fiche so the real window
  // opens and the queued actions run inside its modal loop.
  bool ok = LancerMiseAJourManuelle(nullptr, TypeVersion{10, 0, 5, 3}, 5, [&] {
    TypeInterlocuteurMaj i = FInterlocuteur;
    const auto fiche = i.Fiche;
    i.Fiche = [&, fiche](TypeFicheMaj& AFiche, const std::function<QString()>& ATelecharger) {
      AgirSurFenetreModale<TFicheSkinMAJAuto>([&](TFicheSkinMAJAuto* f) {
        f->BtnFermer->Click();  // download
        // The label is read between the two clicks to capture the state right after the download.
        etiquette = f->lbProgression->text();
        f->BtnFermer->Click();  // hand it over
      });
      return fiche(AFiche, ATelecharger);
    };
    return i;
  }());
  EXPECT_TRUE(ok);
  EXPECT_EQ(etiquette, QStringLiteral("Téléchargement terminé."));
  ASSERT_FALSE(FMessages.isEmpty());
  // The configuration warning of the test address, then the package for the administrator.
  EXPECT_TRUE(FMessages.last().startsWith(QStringLiteral("I:Mise à jour automatique|La mise à jour téléchargée a été "
                                                         "vérifiée et enregistrée dans le fichier :\r\n") +
                                          FDonnees.path()))
      << FMessages.join(u'\n').toStdString();
  // Section 1 of the text split on "\r\n" is the saved file's path, the part after the message's
  // first line.
  const QString fichier = FMessages.last().section(QStringLiteral("\r\n"), 1, 1);
  QFile f(fichier);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), paquet);
  // The saved package must not be executable.
  EXPECT_FALSE(QFileInfo(fichier).isExecutable()) << "never run, never made runnable";

  // Refused by the server: the reason on screen, "Fermer" enabled, nothing handed over.
  FMessages.clear();
  // The new offer names a file the service does not hold. The download is therefore refused, and
  // the reason must appear on lbProgression.
  FService.Offrir(TypeVersion{10, 0, 6, 0}, QStringLiteral("absent.deb"));
  bool fermerActif = false, ouverte = false;
  ok = LancerMiseAJourManuelle(nullptr, TypeVersion{10, 0, 5, 3}, 5, [&] {
    TypeInterlocuteurMaj i = FInterlocuteur;
    const auto fiche = i.Fiche;
    i.Fiche = [&, fiche](TypeFicheMaj& AFiche, const std::function<QString()>& ATelecharger) {
      AgirSurFenetreModale<TFicheSkinMAJAuto>([&](TFicheSkinMAJAuto* f) {
        f->BtnFermer->Click();
        etiquette = f->lbProgression->text();
        // Both button states are captured while the window is still open, before btnAnnuler closes
        // it.
        fermerActif = f->btnAnnuler->isEnabled() && !f->BtnFermer->isEnabled();
        ouverte = f->isVisible();
        f->btnAnnuler->Click();
      });
      return fiche(AFiche, ATelecharger);
    };
    return i;
  }());
  EXPECT_FALSE(ok);
  EXPECT_TRUE(etiquette.startsWith(QStringLiteral("Accès au serveur de mise à jour impossible!")))
      << etiquette.toStdString();
  EXPECT_TRUE(fermerActif);
  EXPECT_TRUE(ouverte);
  // No message may announce a saved file after a refusal.
  for (const QString& m : FMessages) EXPECT_FALSE(m.contains(QStringLiteral("enregistrée dans le fichier")));
}

// The switch is the Session value the toolkit reads and writes for the application.
TEST(LancerMiseAJourManuelle, InterrupteurParmiLesValeursDeSession) {
  QTemporaryDir registre;
  TVariableEnvironnementEssai utilisateur("ORB_REGISTRE_UTILISATEUR", registre.filePath(QStringLiteral("u")).toUtf8());
  TVariableEnvironnementEssai machine("ORB_REGISTRE_MACHINE", registre.filePath(QStringLiteral("m")).toUtf8());
  DeclarerControleurEssai(TypeVersion{10, 0, 5, 3});
  // The session values are only reachable once the application registry is initialised with the
  // declared version.
  Registre::InitialiserRegistreApplication(GetInformationApplication()->GetVersion(), 10);
  const QString app = QStringLiteral("Orbalis Contrôleur");
  const QString nom = QStringLiteral("MAJ Automatique");
  // SetMAJAutoActive(false) is expected to store "0" under the session name "MAJ Automatique".
  SetMAJAutoActive(app, false);
  EXPECT_EQ(Registre::LireValeurSession(nom), QStringLiteral("0"));
  // Values written directly to the session are read back by EstMAJAutoActive, so both sides share
  // the one value.
  Registre::EcrireValeurSession(nom, QStringLiteral("1"));
  EXPECT_TRUE(EstMAJAutoActive(app));
  Registre::EcrireValeurSession(nom, QStringLiteral("0"));
  EXPECT_FALSE(EstMAJAutoActive(app));
  // Toggling from "0" stores "1".
  BasculerMAJAuto(app);
  EXPECT_EQ(Registre::LireValeurSession(nom), QStringLiteral("1"));
  Registre::LibererRegistreApplication();
  TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
}

TEST(LancerMiseAJourManuelle, GenresSansMiseAJour) {
  TypeInterlocuteurMaj rien;
  int fiches = 0;
  // The comma operator counts the call and then returns false. The counter staying at 0 proves
  // that none of these kinds opens a window.
  rien.Fiche = [&](TypeFicheMaj&, const std::function<QString()>&) { return ++fiches, false; };
  // For each of these kinds LancerMiseAJourManuelle returns false without calling Fiche.
  for (int genre : {3, 7, 64, 127})
    EXPECT_FALSE(LancerMiseAJourManuelle(nullptr, TypeVersion{10}, genre, rien)) << genre;
  EXPECT_EQ(fiches, 0);
}

}  // namespace
