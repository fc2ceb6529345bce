// Config.lng, the two-phase language change with its notifiables, and the French module made from
// the compiled strings.

#include "changement_de_langue.h"
#include "dictionnaire_extensions.h"
#include "journaux_essai.h"
#include "table_traductions.h"
#include "hooks_traduction.h"
#include "objet_interfacable.h"
#include "traduction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test runs in a temporary folder that ORB_REPERTOIRE_LANGUES points to for its duration. It
// writes Config.lng and module files there, then asks TChangementDeLangue which module a locale
// selects, or loads one. EcrireModulesLangue is true only when the file opens and every byte is
// written. Notifiables log into a shared vector, so the order of the accept phase and the change
// phase can be compared. Tests that use the translation dictionary finalise and reopen the
// singleton around their work, so the next test finds it reopened.
bool EcrireModulesLangue(const QString& AChemin, const QByteArray& AOctets) {
  QFile f(AChemin);
  return f.open(QIODevice::WriteOnly) && f.write(AOctets) == AOctets.size();
}

// Keeps both the previous value and whether the variable was set at all, so TearDown can restore
// it or unset it rather than leaving it empty.
class FixtureLangues : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    FAncien = qgetenv("ORB_REPERTOIRE_LANGUES");
    FAvait = qEnvironmentVariableIsSet("ORB_REPERTOIRE_LANGUES");
    qputenv("ORB_REPERTOIRE_LANGUES", FDossier.path().toUtf8());
    // Drops any configuration read from an earlier folder, so the first query reads this test's
    // Config.lng.
    TChangementDeLangue::OublierConfiguration();
  }
  void TearDown() override {
    if (FAvait) qputenv("ORB_REPERTOIRE_LANGUES", FAncien);
    else qunsetenv("ORB_REPERTOIRE_LANGUES");
    TChangementDeLangue::OublierConfiguration();
    TModulesRessources::Finaliser();
  }
  void Config(const QByteArray& ATexte) {
    ASSERT_TRUE(EcrireModulesLangue(FDossier.filePath("Config.lng"), ATexte));
    // The tests rewrite Config.lng many times; forgetting the cached configuration after each
    // write is what makes the next query see the new text.
    TChangementDeLangue::OublierConfiguration();
  }
  // Built with '/' so it compares equal to the paths NomModulePourLaLocale returns.
  QString Chemin(const char* ANom) const { return FDossier.path() + u'/' + QString::fromUtf8(ANom); }
  QTemporaryDir FDossier;
  QByteArray FAncien;
  bool FAvait = false;
};

using ConfigLng = FixtureLangues;

TEST_F(ConfigLng, ReglesDeChoixDuModule) {
  ASSERT_TRUE(EcrireModulesLangue(Chemin("fr.lng"), "x"));
  ASSERT_TRUE(EcrireModulesLangue(Chemin("defaut.lng"), "x"));
  ASSERT_TRUE(EcrireModulesLangue(Chemin("vide.lng"), "x"));
  struct Cas {
    const char* config;
    const char* locale;
    const char* attendu;  // nullptr: "Fichier Config.lng incorrect"
  } cas[] = {
      {"fr-FR=fr.lng\r\nDefaut=defaut.lng\r\n", "fr-FR", "fr.lng"},
      {"Defaut=defaut.lng\r\nfr-FR=fr.lng\r\n", "fr-FR", "defaut.lng"},  // the first line wins
      {"fr=fr.lng\r\nDefaut=defaut.lng", "fr-BE", "fr.lng"},              // the language alone
      {"fr-FR=fr.lng\r\nDefaut=defaut.lng", "", "defaut.lng"},            // default locale: "Defaut" only
      {"fr-FR=fr.lng\r\n=vide.lng", "", "vide.lng"},                      // ... or an empty key
      {"fr-FR=absent.lng\r\nDefaut=defaut.lng", "fr-FR", "defaut.lng"},   // a missing module is passed over
      {"fr-FR=absent.lng\r\nCheminMiseAJour=http://127.0.0.1:1/", "fr-FR", "absent.lng"},
      {"de-DE=fr.lng", "fr-FR", nullptr},
      {"Defaut=../fr.lng\r\nDefaut=sous/fr.lng\r\nDefaut=/etc/passwd", "", nullptr},  // plain names only
      {"Defaut=..\r\nfr-FR=fr.lng", "fr-FR", "fr.lng"},
  };
  // Each file as written, and with Linux line ends (LF alone), chooses the same.
  for (const bool lf : {false, true}) {
    // Example: "fr=fr.lng" with locale fr-BE has no fr-BE line, so the language part "fr" matches
    // and fr.lng is chosen.
    for (const Cas& c : cas) {
      QByteArray texte(c.config);
      if (lf) texte.replace("\r\n", "\n");
      Config(texte);
      // A null expectation means no line applies, or only names with a folder part apply; the
      // choice must then throw EExceptionConfigLangue.
      if (!c.attendu) {
        EXPECT_THROW(TChangementDeLangue::NomModulePourLaLocale(QString::fromUtf8(c.locale), true), EExceptionConfigLangue)
            << c.config << " lf=" << lf;
        continue;
      }
      EXPECT_EQ(TChangementDeLangue::NomModulePourLaLocale(QString::fromUtf8(c.locale), true), Chemin(c.attendu))
          << c.config << " lf=" << lf;
    }
  }
  // Without the presence check a missing module is chosen.
  Config("fr-FR=absent.lng\r\nDefaut=defaut.lng");
  // With false the file's presence is not checked, so absent.lng wins over the Defaut line that
  // the checked call would fall back to.
  EXPECT_EQ(TChangementDeLangue::NomModulePourLaLocale("fr-FR", false), Chemin("absent.lng"));
  // No Config.lng: no module.
  QFile::remove(FDossier.filePath("Config.lng"));
  TChangementDeLangue::OublierConfiguration();
  // Having no Config.lng is not an error: the answer is an empty path, not an exception.
  EXPECT_EQ(TChangementDeLangue::NomModulePourLaLocale("fr-FR", true), QString());
}

// A setting line is honoured only after another line; as the first line it is read as something
// else, with CRLF or LF ends alike.
TEST_F(ConfigLng, ReglagesSeulementApresUneAutreLigne) {
  Config("MenuChangementDeLangue=Visible\r\nDefaut=fr.lng");
  EXPECT_FALSE(TChangementDeLangue::MenuChangementDeLangueAutorise());
  Config("Defaut=fr.lng\r\nMenuChangementDeLangue=Visible\r\n");
  EXPECT_TRUE(TChangementDeLangue::MenuChangementDeLangueAutorise());
  Config("Defaut=fr.lng\nMenuChangementDeLangue=Visible\n");
  EXPECT_TRUE(TChangementDeLangue::MenuChangementDeLangueAutorise());
  Config("MenuChangementDeLangue=Visible\nDefaut=fr.lng");
  EXPECT_FALSE(TChangementDeLangue::MenuChangementDeLangueAutorise());
}

// A notifiable that records what it is told.
class TNotifiableTest : public TObjetInterfacable, public INotifiableChangementDeLangue {
  ORB_INTERFACES(TObjetInterfacable, INotifiableChangementDeLangue)
 public:
  // The journal is held by reference, so the vector must outlive every notifiable made on it.
  TNotifiableTest(std::vector<QString>& AJournal, QString ANom, bool AAccepte, bool ALeveAuChangement)
      : TObjetInterfacable(true), FJournal(AJournal), FNom(std::move(ANom)), FAccepte(AAccepte),
        FLeve(ALeveAuChangement) {}
  bool AccepterModule(TypeHandleModule) override {
    FJournal.push_back(FNom + QStringLiteral(" accepte ?"));
    return FAccepte;
  }
  void ModuleChange(TypeHandleModule) override {
    FJournal.push_back(FNom + QStringLiteral(" change"));
    // Thrown in the change phase only, to show that the remaining notifiables are still told.
    if (FLeve) throw Exception(QStringLiteral("échec de ") + FNom);
  }

 private:
  // The destructor is private, so instances are made through Creer and released through TRef,
  // never deleted directly.
  ~TNotifiableTest() override = default;
  std::vector<QString>& FJournal;
  QString FNom;
  bool FAccepte;
  bool FLeve;
};

using ChangementDeLangue = FixtureLangues;

TEST_F(ChangementDeLangue, DeuxPhasesEtChaqueDestinataireAverti) {
  ASSERT_TRUE(EcrireModulesLangue(Chemin("m.lng"), "<chaine cle=\"A\">a</chaine>"));
  std::vector<QString> journal;
  // a accepts and then throws on the change; b accepts and changes quietly.
  TRef<INotifiableChangementDeLangue> a(Creer<TNotifiableTest>(journal, "a", true, true));
  TRef<INotifiableChangementDeLangue> b(Creer<TNotifiableTest>(journal, "b", true, false));
  ASSERT_TRUE(TChangementDeLangue::EnregistrerNotifiable(a.get()));
  ASSERT_TRUE(TChangementDeLangue::EnregistrerNotifiable(b.get()));
  // Registering the same notifiable twice is refused.
  EXPECT_FALSE(TChangementDeLangue::EnregistrerNotifiable(b.get()));
  // A failing listener does not keep the next one from hearing of the change.
  EXPECT_TRUE(TChangementDeLangue::ChargerModuleDeRessources(Chemin("m.lng"), nullptr));
  // Every accept question comes first, in registration order, then every change; a's exception
  // does not stop b's change or the load.
  EXPECT_EQ(journal, (std::vector<QString>{"a accepte ?", "b accepte ?", "a change", "b change"}));
  // After a successful load the executable's resource module maps to the attached language module,
  // not to the executable itself.
  const TypeHandleModule attache = TModulesRessources::ModuleRessources(HandleModuleExecutable);
  EXPECT_NE(attache, HandleModuleExecutable);

  // A refusal stops at the refusing notifiable and changes nothing.
  journal.clear();
  TRef<INotifiableChangementDeLangue> c(Creer<TNotifiableTest>(journal, "c", false, false));
  ASSERT_TRUE(TChangementDeLangue::EnregistrerNotifiable(c.get()));
  ASSERT_TRUE(EcrireModulesLangue(Chemin("n.lng"), "<chaine cle=\"A\">b</chaine>"));
  // c refuses, so the load fails before any change call, and the module attached by the earlier
  // load stays in place.
  EXPECT_FALSE(TChangementDeLangue::ChargerModuleDeRessources(Chemin("n.lng"), nullptr));
  EXPECT_EQ(journal, (std::vector<QString>{"a accepte ?", "b accepte ?", "c accepte ?"}));
  EXPECT_EQ(TModulesRessources::ModuleRessources(HandleModuleExecutable), attache);

  // Each of the three is unregistered once; a second attempt returns false, and the list is left
  // empty for later tests.
  for (auto* n : {a.get(), b.get(), c.get()}) EXPECT_TRUE(TChangementDeLangue::DesenregistrerNotifiable(n));
  EXPECT_FALSE(TChangementDeLangue::DesenregistrerNotifiable(a.get()));
  EXPECT_TRUE(TListeNotifiables::Liste().empty());
}

TEST_F(ChangementDeLangue, ModuleFrancaisInstalleEtChargeAuDemarrage) {
  ASSERT_TRUE(InstallerModuleFrancais(FDossier.path()));
  TChangementDeLangue::OublierConfiguration();
  // The Config.lng written by InstallerModuleFrancais selects francais.lng for the default locale.
  EXPECT_EQ(TChangementDeLangue::NomModulePourLaLocale(QString(), true), Chemin("francais.lng"));
  // The dictionary is reset so it starts with no module before the locale's module is loaded.
  TSingletonDictionnaireTraductions::Finaliser();
  TSingletonDictionnaireTraductions::Reouvrir();
  ASSERT_TRUE(TChangementDeLangue::ChargerModuleDeRessourcesLocale(QString(), nullptr));
  RouterChainesRessources(true);
  // Every compiled string comes back unchanged through the French module, and the check passes.
  TRef<IDictionnaireTraductions> d = TSingletonDictionnaireTraductions::GetDictionnaire();
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->EstOperationnel());
  EXPECT_NO_THROW(VerifierTraductionChargee());
  // The French module reproduces the compiled texts, so every catalogue string must read back
  // identical to its compiled UTF-8 text.
  for (const TypeChaineRessource* c : TCatalogueChaines::Toutes())
    EXPECT_EQ(LireChaine(*c), QString::fromUtf8(c->Texte)) << c->Identifiant;
  EXPECT_EQ(ChargerChaineParNumero(TCatalogueChaines::NumeroRessource("Classes", "SListIndexError")),
            QStringLiteral("Index de liste hors limites (%d)"));
  // The formatted variant applies its argument to the loaded text: 7 replaces "%d".
  EXPECT_EQ(ChargerChaineParNumeroFormatee(TCatalogueChaines::NumeroRessource("Classes", "SListIndexError"), 7),
            QStringLiteral("Index de liste hors limites (7)"));
  EXPECT_EQ(ChargerModuleRessourcesParDefaut(Chemin("francais.lng")),
            TModulesRessources::ModuleRessources(HandleModuleExecutable));
  // The routing is turned off and the local reference released before the singleton is finalised
  // and reopened for the next test.
  RouterChainesRessources(false);
  d = nullptr;
  TSingletonDictionnaireTraductions::Finaliser();
  TSingletonDictionnaireTraductions::Reouvrir();
}



// A module that is empty, not a module, or cut short is refused (the program then stops, its
// texts being incomplete), and the journal says which file and why; a whole module is taken.
TEST_F(ChangementDeLangue, ModuleVideIllisibleOuTronqueRefuseEtDit) {
  // A journal that records its lines is registered as the events extension, so the load's warnings
  // can be read back.
  TRef<TJournauxLignes> journaux(Creer<TJournauxLignes>());
  TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID,
                                                     TRef<IInterface>(static_cast<IJournauxEvenements*>(journaux.get())));
  // The full text of the catalogue's strings; its first half serves as the truncated module.
  const QByteArray entier = TexteChainesDuCatalogue();
  const struct {
    const char* Nom;
    QByteArray Contenu;
    const char* Raison;  // nullptr: taken
  } cas[] = {{"vide.lng", QByteArray(), "aucun texte"},
             {"illisible.lng", QByteArray("\x7f" "ELF\x02\x01 des octets quelconques", 28), "aucun texte"},
             {"tronque.lng", entier.left(entier.size() / 2), "tronqué"},
             {"entier.lng", entier, nullptr}};
  for (const auto& c : cas) {
    ASSERT_TRUE(EcrireModulesLangue(Chemin(c.Nom), c.Contenu));
    // A Defaut line alone makes the default locale select the case's file.
    Config(QByteArray("Defaut=") + c.Nom + "\r\n");
    TSingletonDictionnaireTraductions::Finaliser();
    TSingletonDictionnaireTraductions::Reouvrir();
    ASSERT_TRUE(TSingletonDictionnaireTraductions::GetDictionnaire());
    // Cleared after the dictionary reset, so only lines from this load are counted.
    journaux->Lignes.clear();
    const bool charge = TChangementDeLangue::ChargerModuleDeRessourcesLocale(QString(), nullptr);
    if (!c.Raison) {
      EXPECT_TRUE(charge) << c.Nom;
      EXPECT_TRUE(journaux->Lignes.isEmpty()) << journaux->Lignes.join(u'\n').toStdString();
      continue;
    }
    EXPECT_FALSE(charge) << c.Nom;
    // A refused module gives exactly one journal line, naming both the file and the reason.
    ASSERT_EQ(journaux->Lignes.size(), 1) << c.Nom;
    EXPECT_TRUE(journaux->Lignes[0].contains(QLatin1String(c.Nom))) << journaux->Lignes[0].toStdString();
    EXPECT_TRUE(journaux->Lignes[0].contains(QString::fromUtf8(c.Raison))) << journaux->Lignes[0].toStdString();
  }
  TSingletonDictionnaireTraductions::Finaliser();
  TSingletonDictionnaireTraductions::Reouvrir();
  // The extension is removed at the end, so the recording journal does not outlive this test.
  TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
}

}  // namespace
