#pragma once
// The surroundings of the manager and service-call tests: a user base built as the controller
// builds it (tables, network base with the product "ORBALIS"), the data folder moved into a
// temporary folder, and the journal's entries captured.

#include "articles_initiaux.h"
#include "autorisation_utilisateur_actif.h"
#include "avertissements_demarrage.h"
#include "base_xi.h"
#include "dictionnaire_extensions.h"
#include "fichier_utilisateurs.h"
#include "gestionnaire_utilisateurs.h"
#include "journal_systeme.h"
#include "net_base_utilisateurs.h"
#include "tables_utilisateurs.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class TInstanciateurBaseUTIEssai : public TInstanciateurBaseUTI {
 public:
  TInstanciateurBaseUTIEssai() : TInstanciateurBaseUTI(false, false) {}
  TypeCoupleBaseXiNetBase CreerBase(int32_t ANumero) override {
    TBaseXiUtilisateurs* baseXi = CreerBaseXi<TBaseXiUtilisateurs>(uint8_t(1)).release();
    auto* netBase = Creer<TNetBaseUtilisateurs>(ANumero, nullptr, this, 0u, baseXi);
    netBase->DefinirVersionProduit(QStringLiteral("ORBALIS"), 0);
    return {baseXi, netBase};
  }

 protected:
  ~TInstanciateurBaseUTIEssai() override = default;
};

class EnvironnementBaseUtilisateurs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    FAncienDossier = qgetenv("ORB_DOSSIER_DONNEES");
    FAncienRegistre = qgetenv("ORB_REGISTRE_MACHINE");
    qputenv("ORB_DOSSIER_DONNEES", FDossier.path().toUtf8());
    qputenv("ORB_REGISTRE_MACHINE", (FDossier.path() + "/registre").toUtf8());
    plateforme::DefinirPuitsJournalSysteme(
        [this](const plateforme::TypeEvenementSysteme& AEvenement) { FEvenements.push_back(AEvenement); });
    FInstanciateur = Creer<TInstanciateurBaseUTIEssai>();
    Messages().clear();
    FAncienGestionnaire = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& AMessage) { Messages().append(AMessage); });
  }
  void TearDown() override {
    qInstallMessageHandler(FAncienGestionnaire);
    // A counted object freed while still referenced is a fault, here as everywhere.
    for (const QString& m : Messages()) EXPECT_FALSE(m.startsWith(QStringLiteral("TObjetInterfacable libéré avec"))) << qPrintable(m);
    plateforme::DefinirPuitsJournalSysteme(nullptr);
    if (FAncienDossier.isNull()) qunsetenv("ORB_DOSSIER_DONNEES");
    else qputenv("ORB_DOSSIER_DONNEES", FAncienDossier);
    qputenv("ORB_REGISTRE_MACHINE", FAncienRegistre);
  }

  TRef<IGestionNetBaseUtilisateurs> NouveauGestionnaire() {
    return TRef<IGestionNetBaseUtilisateurs>(
        Creer<TGestionBaseUtilisateurs>(FInstanciateur.get(), QStringLiteral("ZevUdaOb2012.profils"), nullptr));
  }
  QString Chemin(const QString& ANom) const { return FDossier.filePath(ANom); }
  static QByteArray Lire(const QString& AChemin) {
    QFile f(AChemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void Ecrire(const QString& AChemin, const QByteArray& AOctets) {
    QFile f(AChemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(AOctets);
  }
  // A server profile created through its table (inside or outside a transaction).
  static uint32_t CreerProfil(TBaseXiUtilisateurs* ABaseXi, const QString& ANom, const QString& APort) {
    TypeProfilServeur profil;
    ABaseXi->GetTableProfilServeur()->RemplirParDefaut(&profil);
    profil.Nom = ANom;
    profil.PortTcpEcoute = APort;
    return ABaseXi->GetTableProfilServeur()->Creer(profil);
  }
  static bool ProfilExiste(TBaseXiUtilisateurs* ABaseXi, const QString& ANom) {
    TXiProfilServeur* table = ABaseXi->GetTableProfilServeur();
    for (uint32_t n : table->GetNumerosArticles()) {
      TypeProfilServeur p;
      if (table->EssayerLire(n, p) && p.Nom == ANom) return true;
    }
    return false;
  }

  // What reached the journal (the process's log when no journal is registered).
  static QStringList& Messages() {
    static QStringList messages;
    return messages;
  }
  bool Journalise(const QString& ATexte) const {
    for (const QString& m : Messages())
      if (m.contains(ATexte)) return true;
    for (const auto& e : FEvenements)
      if (e.Message.contains(ATexte)) return true;
    return false;
  }

  QtMessageHandler FAncienGestionnaire = nullptr;
  QTemporaryDir FDossier;
  QByteArray FAncienDossier;
  QByteArray FAncienRegistre;
  std::vector<plateforme::TypeEvenementSysteme> FEvenements;
  TRef<TInstanciateurBaseUTIEssai> FInstanciateur;
};

// The same, for the tests of what a start tells: the start warnings are forgotten around each test,
// so that a test reads only those its own openings gave; Fichier() is the base's file.
class EnvironnementAvertissementsBase : public EnvironnementBaseUtilisateurs {
 protected:
  void SetUp() override {
    EnvironnementBaseUtilisateurs::SetUp();
    OublierAvertissementsDemarrage();
  }
  void TearDown() override {
    OublierAvertissementsDemarrage();
    EnvironnementBaseUtilisateurs::TearDown();
  }
  QString Fichier() const { return Chemin(QStringLiteral("ZevUdaOb2012.profils")); }
};

// The controller's own manager over the temporary folder, opened (the base created when missing,
// with its initial articles) and registered as the process's user-base manager, as the program does.
class EnvironnementBaseControleur : public EnvironnementBaseUtilisateurs {
 public:
  void SetUp() override {
    EnvironnementBaseUtilisateurs::SetUp();
    FControleur = Creer<TInstanciateurBaseUTIObControleur>();
    FGestion = TRef<IGestionNetBaseUtilisateurs>(
        Creer<TGestionBaseUtilisateurs>(FControleur.get(), QStringLiteral("ZevUdaOb2012.profils"), nullptr));
    TSingletonDictionnaireExtensions::AjouterExtension({IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID},
                                                       TRef<IInterface>(FGestion.get()));
    FGestion->Instancier();
    ASSERT_TRUE(FGestion->Ouvrir(true));
    B = FGestion->GetBaseXi();
  }
  // The base saved, closed and read again from its file, as at the next start.
  void EnregistrerEtRouvrir() {
    ASSERT_TRUE(FGestion->Enregistrer());
    FGestion->Fermer();
    FGestion->Instancier();
    ASSERT_TRUE(FGestion->Ouvrir(true));
    B = FGestion->GetBaseXi();
  }
  void TearDown() override {
    FActeur.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionBaseUtilisateurs::IID);
    FGestion = nullptr;
    FControleur = nullptr;
    EnvironnementBaseUtilisateurs::TearDown();
  }

  // Articles created through their tables (default fields, then what AFinir sets).
  uint32_t CreerUtilisateurTable(const QString& ALogin, const std::function<void(TypeUtilisateur&)>& AFinir) {
    TXiUtilisateur* t = B->GetTableUtilisateur();
    TypeUtilisateur u;
    t->RemplirParDefaut(&u);
    u.LoginUtilisateur.SetValeur(ALogin);
    AFinir(u);
    return t->Creer(&u);
  }
  uint32_t CreerGroupeTable(const QString& ANom, TypeGenreAutorisation AAutorisation,
                            const std::function<void(TypeGroupeUtilisateurs&)>& AFinir = {}) {
    TXiGroupeUtilisateurs* t = B->GetTableGroupeUtilisateurs();
    TypeGroupeUtilisateurs g;
    t->RemplirParDefaut(&g);
    g.Nom = ANom;
    g.Autorisations = AAutorisation;
    if (AFinir) AFinir(g);
    return t->Creer(&g);
  }
  uint32_t Affecter(uint32_t AUtilisateur, uint32_t AGroupe, uint32_t AProfil) {
    TXiAffectationUtilisateur* t = B->GetTableAffectationUtilisateur();
    TypeAffectationUtilisateur a;
    t->RemplirParDefaut(&a);
    a.NumeroUtilisateur = AUtilisateur;
    a.NumeroGroupeUtilisateurs = AGroupe;
    a.NumeroProfilServeur = AProfil;
    return t->Creer(&a);
  }
  // The user the following calls act as (with modification rights), until the next call.
  void Agir(uint32_t AUtilisateur) {
    FActeur.reset();
    FActeur = std::make_unique<TPorteeUtilisateurActif>(
        TypeUtilisateurActif{AutoriseModif, 0, B->GetTableUtilisateur()->IdentParNumero(AUtilisateur), 0});
  }

  std::unique_ptr<TPorteeUtilisateurActif> FActeur;
  TRef<TInstanciateurBaseUTIObControleur> FControleur;
  TRef<IGestionNetBaseUtilisateurs> FGestion;
  TBaseXiUtilisateurs* B = nullptr;
};
