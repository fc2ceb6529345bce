// The import of a whole user base through the real call path: a stream written by another user
// base on its own file, sent as a serialisable stream, merged group by name and user by login under
// the services' rules; the counts for each choice of creating and updating; the super user, the
// administration group and the rules of the services kept; a guest and a standard user refused; a
// bad stream, a simulation: nothing changed, written or announced. The stream's own bytes.

#include "aide_services_utilisateurs.h"
#include "import_base_utilisateurs.h"
#include "service_profils_serveur.h"

#include "dictionnaire_extensions.h"
#include "formatteur_binaire.h"

#include <QBuffer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

const QString Aucune = QStringLiteral("<aucune>");

struct TComptes {
  uint32_t GroupesCrees = 0, GroupesModifies = 0, UtilisateursCrees = 0, UtilisateursModifies = 0;
  bool operator==(const TComptes&) const = default;
};
std::ostream& operator<<(std::ostream& AFlux, const TComptes& A) {
  return AFlux << A.GroupesCrees << '/' << A.GroupesModifies << '/' << A.UtilisateursCrees << '/'
               << A.UtilisateursModifies;
}

class ImportBaseUtilisateurs : public EnvironnementServicesUtilisateurs {
 protected:
  void SetUp() override {
    EnvironnementServicesUtilisateurs::SetUp();
    TSingletonDictionnaireExtensions::AjouterExtension({IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID},
                                                       TRef<IInterface>(FGestion.get()));
    FLocaux = std::make_unique<TProxiesServicesLocauxUTI>(FBase);
    FInvocateurLocal = Creer<TInvocateurServicesEssai>(FLocaux.get());
    // The live base: "Modification" (GA_Modif), the administration group, SPR, INV, ADM, STD, and
    // DUPONT without e-mail.
    FDupont = CreerUtilisateurTable("DUP", "Dupont", GU_Standard, false, true);
    FFlux = FluxSource();
  }
  void TearDown() override {
    FClientsImport.clear();
    FInvocateurLocal = nullptr;
    FLocaux.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionBaseUtilisateurs::IID);
    EnvironnementServicesUtilisateurs::TearDown();
  }

  // The stream of another base: its super user renamed, the administration group under the live
  // one's name with other rights, "Modification" with rights, "Nouveau", "Lie" (the group of
  // DUPONT's only assignment there), "Admin2" (another Admin group), DUPONT with an e-mail and a
  // password, NOUVEAU, and ROOT2 of the super user's kind.
  QByteArray FluxSource(const std::function<void(TBaseXiUtilisateurs*)>& AAjouts = {}) {
    TRef<IGestionNetBaseUtilisateurs> source(
        Creer<TGestionBaseUtilisateurs>(FInstanciateur.get(), QStringLiteral("Source%1.profils").arg(++FSources), nullptr));
    source->Instancier();
    EXPECT_TRUE(source->Ouvrir(true));
    TBaseXiUtilisateurs* b = source->GetBaseXi();
    TRef<ITransactionBase> t;
    b->CreerTransaction(false, t);
    auto groupe = [&](const QString& ANom, TypeGenreAutorisation AAutorisation, const QByteArray& ADroits) {
      TypeGroupeUtilisateurs g;
      b->GetTableGroupeUtilisateurs()->RemplirParDefaut(&g);
      g.Nom = ANom;
      g.Autorisations = AAutorisation;
      g.Droits = ADroits;
      g.DeconnexionAuto = true;
      g.DelaiDeconnexion = 60;
      return b->GetTableGroupeUtilisateurs()->Creer(&g);
    };
    auto utilisateur = [&](const QString& ALogin, const QString& ANom, TypeGenreUtilisateur AGenre) {
      TypeUtilisateur u;
      b->GetTableUtilisateur()->RemplirParDefaut(&u);
      u.LoginUtilisateur.SetValeur(ALogin);
      u.Nom = ANom;
      u.GenreUtilisateur = AGenre;
      u.Email = ALogin.toLower() + QStringLiteral("@exemple.fr");
      u.MotDePasse.SetValeur(QStringLiteral("secret"));
      u.AdminPotentiel = true;
      return b->GetTableUtilisateur()->Creer(&u);
    };
    groupe(QStringLiteral("Administrateurs"), GA_Admin, QByteArray(32, '\x01'));
    groupe(QStringLiteral("Modification"), GA_Modif, QByteArray(32, '\x02'));
    groupe(QStringLiteral("Nouveau"), GA_Consult, QByteArray());
    const uint32_t lie = groupe(QStringLiteral("Lie"), GA_Consult, QByteArray());
    groupe(QStringLiteral("Admin2"), GA_Admin, QByteArray());
    utilisateur(QStringLiteral("SPR"), QStringLiteral("Autre superviseur"), GU_SuperUtilisateur);
    const uint32_t dupont = utilisateur(QStringLiteral("dup"), QStringLiteral("Dupont"), GU_Standard);
    utilisateur(QStringLiteral("NEW"), QStringLiteral("Nouveau"), GU_Standard);
    utilisateur(QStringLiteral("ROOT2"), QStringLiteral("Racine"), GU_SuperUtilisateur);
    TypeAffectationUtilisateur a;
    a.NumeroProfilServeur = CreerProfil(b, QStringLiteral("Ailleurs"), QStringLiteral("1"));
    a.NumeroGroupeUtilisateurs = lie;
    a.NumeroUtilisateur = dupont;
    b->GetTableAffectationUtilisateur()->Creer(&a);
    if (AAjouts) AAjouts(b);
    t->Valider();
    // Written whole (its changes out of the journal), so that the articles are in the sections of
    // their tables, where the tests look for their bytes.
    EXPECT_TRUE(source->Enregistrer());
    QBuffer tampon;
    tampon.open(QIODevice::ReadWrite);
    source->EcrireFlux(&tampon, false);
    source->Fermer();
    return tampon.data();
  }

  TRef<IServiceImportBaseUtilisateurs> Import() {
    TRef<TProxyAutoServiceInvocable> proxy(
        Creer<TProxyAutoServiceInvocable>(DeclarationServiceImportBaseUtilisateurs()));
    proxy->SetService(IServiceImportBaseUtilisateurs::IID);
    proxy->SetInvocateur(FInvocateurLocal.get());
    FClientsImport.push_back(TRef<IInterface>(proxy->CommeInterface()));
    return Supports<IServiceImportBaseUtilisateurs>(proxy->CommeInterface());
  }
  // One import call by AActeur with the stream's bytes; the refusal text ("<aucune>").
  QString Importer(uint32_t AActeur, const QByteArray& AOctets, bool ACreer, bool AMettreAJour, TComptes& AComptes) {
    TPorteeUtilisateurActif acteur(Acteur(AActeur, AActeur == FInvite ? AutoriseConsult : AutoriseModif));
    TFluxSerialisable flux(AOctets);
    flux.seek(flux.size());  // the service reads from the start
    TRef<IServiceImportBaseUtilisateurs> s = Import();
    return Refus([&] {
      TRef<IResultat> r = s->RecupererDonnees(&flux, ACreer, AMettreAJour, AComptes.GroupesCrees,
                                              AComptes.GroupesModifies, AComptes.UtilisateursCrees,
                                              AComptes.UtilisateursModifies);
      EXPECT_FALSE(r);
    });
  }
  uint32_t Groupe(const QString& ANom) { return FBase->GetTableGroupeUtilisateurs()->RechercherParNom(ANom); }
  uint32_t Utilisateur(const QString& ALogin) {
    return FBase->GetTableUtilisateur()->RechercherParLogin(QStringView(ALogin));
  }

  std::unique_ptr<TProxiesServicesLocauxUTI> FLocaux;
  TRef<TInvocateurServicesEssai> FInvocateurLocal;
  std::vector<TRef<IInterface>> FClientsImport;
  uint32_t FDupont = 0;
  QByteArray FFlux;
  int FSources = 0;
};

// Each choice of creating and updating, by an administrator: groups by name, users by login.
struct TCasFusion {
  bool Creer, MettreAJour;
  TComptes Attendus;
};

class FusionImport : public ImportBaseUtilisateurs, public testing::WithParamInterface<TCasFusion> {};

TEST_P(FusionImport, SelonLesChoix) {
  const TCasFusion& c = GetParam();
  const TypeGroupeUtilisateurs admin = LireGroupe(FGroupeAdmin);
  const TypeUtilisateur spr = LireUtilisateur(FSuper);
  const TypeUtilisateur dupont = LireUtilisateur(FDupont);
  TComptes comptes;
  ASSERT_EQ(Importer(FAdmin, FFlux, c.Creer, c.MettreAJour, comptes), Aucune);
  EXPECT_EQ(comptes, c.Attendus);
  EXPECT_NE(Groupe("Lie"), 0u);
  EXPECT_EQ(Groupe("Nouveau") != 0, c.Creer);
  EXPECT_EQ(Groupe("Admin2"), 0u);
  EXPECT_EQ(Utilisateur("NEW") != 0, c.Creer);
  EXPECT_EQ(Utilisateur("ROOT2"), 0u);
  EXPECT_TRUE(MemesValeurs(LireGroupe(FGroupeAdmin), admin));
  EXPECT_TRUE(MemesValeurs(LireUtilisateur(FSuper), spr));
  EXPECT_EQ(LireGroupe(FGroupeModif).Droits == QByteArray(32, '\x02'), c.MettreAJour);
  const TypeUtilisateur apres = LireUtilisateur(FDupont);
  EXPECT_EQ(apres.Email == QStringLiteral("dup@exemple.fr"), c.MettreAJour);
  EXPECT_EQ(apres.AdminPotentiel, c.MettreAJour);
  // An administrator who is not the super user cannot set passwords: never taken.
  EXPECT_TRUE(apres.MotDePasse.MemeValeurQue(dupont.MotDePasse));
  EXPECT_EQ(apres.Ident, dupont.Ident);
  if (c.Creer) {
    const TypeUtilisateur nouveau = LireUtilisateur(Utilisateur("NEW"));
    EXPECT_EQ(nouveau.GenreUtilisateur, GU_Standard);
    EXPECT_EQ(nouveau.Email, QStringLiteral("new@exemple.fr"));
    EXPECT_EQ(nouveau.NumeroTessaly, 0u);
    const TypeGroupeUtilisateurs g = LireGroupe(Groupe("Nouveau"));
    EXPECT_EQ(g.Autorisations, GA_Consult);
    EXPECT_TRUE(g.DeconnexionAuto);
    EXPECT_EQ(g.DelaiDeconnexion, 60u);
  }
  // The controller imports no assignment: the profiles are never matched.
  EXPECT_EQ(FBase->GetTableAffectationUtilisateur()->ListerAffectationsDeLUtilisateur(FDupont).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Choix, FusionImport,
    testing::Values(
        // "Lie" is needed by DUPONT's assignment: created even without ACreer.
        TCasFusion{false, false, {1, 0, 0, 0}},
        // "Nouveau" and "Lie"; "Admin2" refused (a second Admin group); NEW; ROOT2 refused (a
        // second user of the super user's kind).
        TCasFusion{true, false, {2, 0, 1, 0}},
        // "Modification" (the administration group is never overwritten); DUPONT (never SPR).
        TCasFusion{false, true, {1, 1, 0, 1}}, TCasFusion{true, true, {2, 1, 1, 1}}));

// The super user takes the passwords over too; a second run counts every match again.
TEST_F(ImportBaseUtilisateurs, SuperUtilisateurEtSecondPassage) {
  TComptes comptes;
  ASSERT_EQ(Importer(FSuper, FFlux, false, true, comptes), Aucune);
  EXPECT_EQ(comptes, (TComptes{1, 1, 0, 1}));
  EXPECT_EQ(LireUtilisateur(FDupont).MotDePasse.GetValeur(), QStringLiteral("SECRET"));
  FAnnonces.clear();
  ASSERT_EQ(Importer(FSuper, FFlux, false, true, comptes), Aucune);
  EXPECT_EQ(comptes, (TComptes{0, 2, 0, 1}));  // "Lie" now exists: matched and updated
  // Nothing differs any more: one announcement per matched group and user.
  EXPECT_EQ(FAnnonces.size(), 3);
}

// Refused to a guest and a standard user; a bad stream; a simulation: nothing changed, written or
// announced.
TEST_F(ImportBaseUtilisateurs, RefusEtFluxIllisibleNeChangentRien) {
  QByteArray tronque = FFlux.left(FFlux.size() / 2);
  QByteArray abime = FFlux;
  abime.replace(0, 4, QByteArray(4, '\xFF'));
  struct Cas {
    const char* Nom;
    uint32_t Acteur;
    QByteArray Octets;
    QByteArray Annexes;
    bool Refuse;
  };
  const std::vector<Cas> cas = {
      {"invité", FInvite, FFlux, {}, true},
      {"standard", FStandard, FFlux, {}, true},
      {"flux vide", FAdmin, QByteArray(), {}, true},
      {"flux tronqué", FAdmin, tronque, {}, true},
      {"flux abîmé", FAdmin, abime, {}, true},
      {"octets quelconques", FAdmin, QByteArray("pas une base", 12), {}, true},
      {"simulation", FAdmin, FFlux, QByteArrayLiteral("SIMULATION"), false},
  };
  const QByteArray fichier = Lire(Chemin("ZevUdaOb2012.profils"));
  const int32_t groupes = FBase->GetTableGroupeUtilisateurs()->NombreArticles();
  const int32_t utilisateurs = FBase->GetTableUtilisateur()->NombreArticles();
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    FInvocateurLocal->FDonneesAnnexes = c.Annexes;
    TComptes comptes;
    const QString refus = Importer(c.Acteur, c.Octets, true, true, comptes);
    EXPECT_EQ(refus != Aucune, c.Refuse) << refus.toStdString();
    if (c.Acteur != FAdmin) {
      EXPECT_EQ(refus, TexteModificationBaseRefusee);
    } else if (c.Refuse) {
      EXPECT_NE(refus, TexteModificationBaseRefusee);
    } else {
      EXPECT_EQ(comptes, (TComptes{2, 1, 1, 1}));  // done, then rolled back
    }
    EXPECT_EQ(FBase->GetTableGroupeUtilisateurs()->NombreArticles(), groupes);
    EXPECT_EQ(FBase->GetTableUtilisateur()->NombreArticles(), utilisateurs);
    EXPECT_TRUE(LireUtilisateur(FDupont).Email.isEmpty());
    EXPECT_TRUE(FAnnonces.isEmpty());
    EXPECT_EQ(Lire(Chemin("ZevUdaOb2012.profils")), fichier);
  }
}

// A stream holding an article its read refuses (a user naming a missing account) is refused whole:
// nothing of it is imported.
TEST_F(ImportBaseUtilisateurs, FluxAvecArticleRefuseALaLecture) {
  // A user with an online-service account, whose account's Ident is then changed in the bytes.
  QByteArray octets = FluxSource([](TBaseXiUtilisateurs* b) {
    TypeTessaly compte;
    b->GetTableTessaly()->RemplirParDefaut(&compte);
    compte.Email = QStringLiteral("orphelin@exemple.fr");
    TypeUtilisateur u;
    b->GetTableUtilisateur()->RemplirParDefaut(&u);
    u.LoginUtilisateur.SetValeur(QStringLiteral("ORPHELIN"));
    u.Nom = QStringLiteral("Orphelin");
    u.NumeroTessaly = b->GetTableTessaly()->Creer(&compte);
    b->GetTableUtilisateur()->Creer(&u);
  });
  const QByteArray motif = QByteArray("\x13\x00\x00\x00", 4) + QByteArray("orphelin@exemple.fr");
  const qsizetype i = octets.indexOf(motif);
  ASSERT_GE(i, 4);
  ASSERT_LT(octets.indexOf(motif, i + 1), 0);
  octets[i - 4] = char(octets[i - 4] + 100);
  const int32_t groupes = FBase->GetTableGroupeUtilisateurs()->NombreArticles();
  const int32_t utilisateurs = FBase->GetTableUtilisateur()->NombreArticles();
  TComptes comptes;
  EXPECT_NE(Importer(FAdmin, octets, true, true, comptes), Aucune);
  EXPECT_EQ(comptes, TComptes{});
  EXPECT_EQ(FBase->GetTableGroupeUtilisateurs()->NombreArticles(), groupes);
  EXPECT_EQ(FBase->GetTableUtilisateur()->NombreArticles(), utilisateurs);
  EXPECT_EQ(Utilisateur("NEW"), 0u);
  EXPECT_TRUE(FAnnonces.isEmpty());
}

// The whole record: the synchronisation flag is taken on both paths (every article read from a
// stream is marked synchronised); a disconnection delay the
// group service cannot take refuses the group whether it is created or updated.
TEST_F(ImportBaseUtilisateurs, SynchroniseEtDelaiDeconnexion) {
  const QByteArray octets = FluxSource([](TBaseXiUtilisateurs* b) {
    TXiGroupeUtilisateurs* groupes = b->GetTableGroupeUtilisateurs();
    TypeGroupeUtilisateurs g;
    groupes->Lire(groupes->RechercherParNom(QStringLiteral("Modification")), g);
    g.DelaiDeconnexion = 0x80000000u;
    groupes->Modifier(groupes->RechercherParNom(QStringLiteral("Modification")), g);
    groupes->Lire(groupes->RechercherParNom(QStringLiteral("Nouveau")), g);
    g.Nom = QStringLiteral("Long");
    g.DelaiDeconnexion = 0xFFFFFFFFu;
    groupes->Creer(&g);
  });
  const QByteArray droitsModif = LireGroupe(FGroupeModif).Droits;
  TComptes comptes;
  ASSERT_EQ(Importer(FAdmin, octets, true, true, comptes), Aucune);
  EXPECT_EQ(comptes, (TComptes{2, 0, 1, 1}));
  EXPECT_EQ(Groupe("Long"), 0u);
  EXPECT_EQ(LireGroupe(FGroupeModif).Droits, droitsModif);
  EXPECT_TRUE(Journalise(QStringLiteral("Groupe utilisateurs Long non importé")));
  EXPECT_TRUE(Journalise(QStringLiteral("Groupe utilisateurs Modification non importé")));
  EXPECT_TRUE(LireGroupe(Groupe("Nouveau")).Synchronise);
  EXPECT_TRUE(LireUtilisateur(Utilisateur("NEW")).Synchronise);
  EXPECT_TRUE(LireUtilisateur(FDupont).Synchronise);
}

// An administrator's import creates users without their password: one journal entry says so once
// the import is kept. The super user's import takes the passwords and says nothing.
TEST_F(ImportBaseUtilisateurs, UtilisateursCreesSansMotDePasseJournalises) {
  const QString texte = QStringLiteral("1 utilisateur importé sans son mot de passe");
  TComptes comptes;
  FInvocateurLocal->FDonneesAnnexes = QByteArrayLiteral("SIMULATION");
  ASSERT_EQ(Importer(FAdmin, FFlux, true, false, comptes), Aucune);
  EXPECT_FALSE(Journalise(texte));
  FInvocateurLocal->FDonneesAnnexes.clear();
  ASSERT_EQ(Importer(FSuper, FFlux, true, false, comptes), Aucune);
  EXPECT_FALSE(Journalise(texte));
  EXPECT_EQ(LireUtilisateur(Utilisateur("NEW")).MotDePasse.GetValeur(), QStringLiteral("SECRET"));
}

TEST_F(ImportBaseUtilisateurs, UtilisateursCreesParUnAdministrateurJournalises) {
  TComptes comptes;
  ASSERT_EQ(Importer(FAdmin, FFlux, true, false, comptes), Aucune);
  EXPECT_EQ(comptes.UtilisateursCrees, 1u);
  EXPECT_TRUE(LireUtilisateur(Utilisateur("NEW")).MotDePasse.GetValeur().isEmpty());
  EXPECT_TRUE(Journalise(QStringLiteral("1 utilisateur importé sans son mot de passe")));
}

// The stream as a serialisable object: the content as one block with its position kept, then the
// position as 64 bits; read back into an empty stream; hostile lengths and positions.
TEST_F(ImportBaseUtilisateurs, FluxSerialisable) {
  TFluxSerialisable flux(QByteArrayLiteral("ABCDEF"));
  flux.seek(2);
  QBuffer tampon;
  tampon.open(QIODevice::ReadWrite);
  // Formatters belong to their creator.
  TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &tampon, false);
  flux.Serialiser(f, nullptr);
  f->Liberer();
  EXPECT_EQ(tampon.data().toHex(), QByteArray("06000000414243444546" "0200000000000000"));
  EXPECT_EQ(flux.pos(), 2);

  struct Cas {
    const char* Nom;
    QByteArray Octets;
    bool Lisible;
    QByteArray Contenu;
    qint64 Position;
  };
  const Cas cas[] = {
      {"exact", tampon.data(), true, "ABCDEF", 2},
      {"position au-delà", QByteArray::fromHex("0200000041420900000000000000"), true, "AB", 2},
      {"position négative", QByteArray::fromHex("020000004142ffffffffffffffff"), true, "AB", 0},
      {"bloc plus long que le flux", QByteArray::fromHex("ffffff7f4142"), false, "", 0},
      {"position absente", QByteArray::fromHex("020000004142"), false, "", 0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    QBuffer entree;
    entree.setData(c.Octets);
    entree.open(QIODevice::ReadOnly);
    std::unique_ptr<TBinaryFormatter, void (*)(TBinaryFormatter*)> lecteur(
        Creer<TBinaryFormatter>(TEncoding::UTF8, true, &entree, false), [](TBinaryFormatter* F) { F->Liberer(); });
    TFluxSerialisable lu(QByteArrayLiteral("ancien contenu"));
    if (c.Lisible) {
      lu.Deserialiser(lecteur.get(), nullptr);
      EXPECT_EQ(lu.data(), c.Contenu);
      EXPECT_EQ(lu.pos(), c.Position);
    } else {
      EXPECT_THROW(lu.Deserialiser(lecteur.get(), nullptr), EReadError);
      EXPECT_TRUE(lu.data().isEmpty());
    }
  }
  // Made from its class name, as a reader of the call does.
  TRef<IMetaInfoClasse> meta = TSingletonMetaInfo::GetMetaInfoClasse(&TFluxSerialisable::DescripteurClasse);
  TRef<IInstanciateur> instanciateur = Supports<IInstanciateur>(meta);
  ASSERT_TRUE(instanciateur);
  TObject* objet = instanciateur->Instancier();
  EXPECT_TRUE(dynamic_cast<TFluxSerialisable*>(objet));
  LibererInstance(objet);
}

TEST_F(ImportBaseUtilisateurs, TranslateurCle) {
  TTranslateurCle t;
  t.Ajouter(QStringLiteral("A"), 1, 10);
  t.Ajouter(QStringLiteral("A"), 1, 11);
  t.AjouterPourClasse(FBase->GetTableUtilisateur(), 5, 50);
  uint32_t n = 1;
  EXPECT_TRUE(t.Traduire(QStringLiteral("A"), n));
  EXPECT_EQ(n, 11u);
  n = 2;
  EXPECT_FALSE(t.Traduire(QStringLiteral("A"), n));
  EXPECT_EQ(n, 2u);
  n = 5;
  EXPECT_FALSE(t.TraduirePourClasse(FBase->GetTableGroupeUtilisateurs(), n));
  EXPECT_TRUE(t.TraduirePourClasse(FBase->GetTableUtilisateur(), n));
  EXPECT_EQ(n, 50u);
  uint32_t cible = 0;
  EXPECT_TRUE(t.Chercher(QStringLiteral("TXiUtilisateur"), 5, cible));
  EXPECT_EQ(t.NombreTables(), 2);
}

}  // namespace
