// The user-base file end to end, through the manager and the real tables, against the independent
// Python writer and reader: a base holding every kind of record, saved and decoded by Python field
// by field; every file Python writes (current, older layouts of the current format, every older
// version of the fixed-record lists) opened by the manager, its records checked, then saved back in
// the current format with the original kept; files refused with the stored file untouched; one
// previous copy with the former bytes at each rewrite.

#include "aide_gestionnaire_utilisateurs.h"
#include "aide_vecteurs_utilisateurs.h"
#include "droits_utilisateurs.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// The controller's way of building the base: the interventions upgrade the rights of older groups.
class TInstanciateurBaseUTIAvecInterventions : public TInstanciateurBaseUTI {
 public:
  TInstanciateurBaseUTIAvecInterventions() : TInstanciateurBaseUTI(false, false) {}
  TypeCoupleBaseXiNetBase CreerBase(int32_t ANumero) override {
    TBaseXiUtilisateurs* baseXi = CreerBaseXi<TBaseXiUtilisateurs>(uint8_t(1)).release();
    auto* netBase = Creer<TNetBaseUtilisateurs>(ANumero, nullptr, this, 0u, baseXi);
    netBase->DefinirVersionProduit(QStringLiteral("ORBALIS"), 0);
    netBase->SetInterventions(Creer<TInterventionsBaseUtilisateursOb>(baseXi));
    return {baseXi, netBase};
  }

 protected:
  ~TInstanciateurBaseUTIAvecInterventions() override = default;
};

QByteArray Vecteur(const QString& ANom) {
  EXPECT_TRUE(VecteursFichierUtilisateurs().contains(ANom)) << ANom.toStdString();
  return VecteursFichierUtilisateurs().value(ANom);
}

// The articles of a table decoded by Python, by Ident.
std::map<uint32_t, QJsonObject> ArticlesPython(const QJsonObject& AFichier, const char* ATable) {
  std::map<uint32_t, QJsonObject> r;
  const QJsonObject table = AFichier.value(QStringLiteral("tables")).toObject().value(QString::fromLatin1(ATable)).toObject();
  for (const QJsonValue& a : table.value(QStringLiteral("articles")).toArray())
    r[uint32_t(a.toObject().value(QStringLiteral("Ident")).toDouble())] = a.toObject();
  return r;
}

template <class T, class Table>
T LireParIdent(Table* ATable, uint32_t AIdent) {
  T r{};
  const uint32_t numero = ATable->NumeroParIdent(AIdent);
  EXPECT_NE(numero, 0u) << "Ident " << AIdent << " absent";
  if (numero != 0) ATable->Lire(numero, r);
  return r;
}

// 32 bytes with the given rights, built independently of the rights set.
QByteArray OctetsDroits(std::initializer_list<int> ADroits) {
  QByteArray r(32, '\0');
  for (int d : ADroits) r[d / 8] = char(uint8_t(r[d / 8]) | (1u << (d % 8)));
  return r;
}

class FichierUtilisateursBoutEnBout : public EnvironnementBaseUtilisateurs {
 protected:
  void SetUp() override {
    EnvironnementBaseUtilisateurs::SetUp();
    FInstanciateurOb = Creer<TInstanciateurBaseUTIAvecInterventions>();
  }
  TRef<IGestionNetBaseUtilisateurs> Gestionnaire() {
    TRef<IGestionNetBaseUtilisateurs> g(
        Creer<TGestionBaseUtilisateurs>(FInstanciateurOb.get(), QStringLiteral("ZevUdaOb2012.profils"), nullptr));
    g->Instancier();
    return g;
  }
  QString Fichier() const { return Chemin(QStringLiteral("ZevUdaOb2012.profils")); }
  int NombreJournalises(const QString& ATexte) const {
    int n = 0;
    for (const QString& m : Messages()) n += m.contains(ATexte) ? 1 : 0;
    for (const auto& e : FEvenements) n += e.Message.contains(ATexte) ? 1 : 0;
    return n;
  }
  // The copies and leftovers beside the file.
  QStringList Voisins() const {
    QStringList r = QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden);
    r.removeAll(QStringLiteral("ZevUdaOb2012.profils"));
    // The mark that a base was written here is no copy.
    r.removeAll(QStringLiteral("ZevUdaOb2012.profils.base-ecrite"));
    return r;
  }

  TRef<TInstanciateurBaseUTIAvecInterventions> FInstanciateurOb;
};

// ---- the C++ side writes, the Python reader decodes

TEST_F(FichierUtilisateursBoutEnBout, LeFichierEcritSeLitEnPythonChampParChamp) {
  TRef<IGestionNetBaseUtilisateurs> g = Gestionnaire();
  ASSERT_TRUE(g->Ouvrir(true));
  TBaseXiUtilisateurs* b = g->GetBaseXi();

  TypeTessaly compte;
  b->GetTableTessaly()->RemplirParDefaut(&compte);
  compte.Email = QStringLiteral("secrétariat@lycée.fr");
  compte.MotDePasse.SetValeurAvecCase(u"MiXte-Clé9");
  compte.Guid = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
  compte.Etat = ETS_Normal;
  compte.Details = QString();
  const uint32_t nCompte = b->GetTableTessaly()->Creer(compte);
  ASSERT_NE(nCompte, 0u);

  TypeProfilServeur profil;
  b->GetTableProfilServeur()->RemplirParDefaut(&profil);
  profil.Nom = QStringLiteral("Lycée Émile Zola");
  profil.PortTcpEcoute = QStringLiteral("49401");
  profil.BaseAssociee = QStringLiteral("C:\\Données\\année 2024.krv");
  profil.PosteHote = QString();
  profil.AdresseHote = TypeAdresseSocketIPv4::Depuis(0xC0A80114u, 4500);
  profil.Iconifier = true;
  const uint32_t nProfil = b->GetTableProfilServeur()->Creer(profil);
  ASSERT_NE(nProfil, 0u);

  TypeGroupeUtilisateurs groupe;
  b->GetTableGroupeUtilisateurs()->RemplirParDefaut(&groupe);
  groupe.Nom = QStringLiteral("Équipe de direction");
  groupe.Autorisations = GA_ModifRestreinte;
  TypeEnsembleDroits droits;
  for (int d : {1, 54, 200, 255}) droits.Ajouter(TypeDroit(d));
  groupe.Droits = DroitsEnTableau(droits);
  groupe.DeconnexionAuto = true;
  groupe.DelaiDeconnexion = 600;
  groupe.NumeroTessaly = nCompte;
  groupe.DroitsKRV = QByteArray("\x01\x00\xff", 3);
  const uint32_t nGroupe = b->GetTableGroupeUtilisateurs()->Creer(groupe);
  ASSERT_NE(nGroupe, 0u);

  TypeUtilisateur complet;
  b->GetTableUtilisateur()->RemplirParDefaut(&complet);
  complet.Civilite = QStringLiteral("Mme");
  complet.Nom = QStringLiteral("Lefèvre");
  complet.Prenom = QStringLiteral("Zoé");
  complet.LoginUtilisateur.SetValeur(u"  zlefèvre ");
  complet.MotDePasse.SetValeur(u"s3cret");
  complet.MDPModifiable = true;
  complet.Email = QStringLiteral("zoé@lycée.fr");
  complet.NumTelephoneFixe = QStringLiteral("01 02 03 04 05");
  complet.NumTelephonePortable = QStringLiteral("06 07 08 09 10");
  complet.IdentifiantLDAP = QStringLiteral("uid=zlefevre,ou=élèves");
  complet.IdentifiantCAS = QStringLiteral("zlefevre");
  complet.NumeroTessaly = nCompte;
  const uint32_t nComplet = b->GetTableUtilisateur()->Creer(complet);
  ASSERT_NE(nComplet, 0u);

  TypeUtilisateur vide;
  b->GetTableUtilisateur()->RemplirParDefaut(&vide);
  vide.GenreUtilisateur = GU_ENT;
  vide.Nom = QStringLiteral("ENT");
  vide.LoginUtilisateur.SetValeur(u"ENT");
  vide.AdminPotentiel = false;
  const uint32_t nVide = b->GetTableUtilisateur()->Creer(vide);
  ASSERT_NE(nVide, 0u);

  TypeAffectationUtilisateur affectation;
  b->GetTableAffectationUtilisateur()->RemplirParDefaut(&affectation);
  affectation.NumeroProfilServeur = nProfil;
  affectation.NumeroUtilisateur = nComplet;
  affectation.NumeroGroupeUtilisateurs = nGroupe;
  ASSERT_NE(b->GetTableAffectationUtilisateur()->Creer(affectation), 0u);
  ASSERT_TRUE(g->Enregistrer());

  QString erreur;
  const QJsonObject lu = LireFichierUtilisateursPython(Fichier(), &erreur);
  ASSERT_FALSE(lu.isEmpty()) << erreur.toStdString();
  EXPECT_EQ(lu.value(QStringLiteral("produit")).toString(), QStringLiteral("ORBALIS"));
  EXPECT_EQ(lu.value(QStringLiteral("version")).toArray(), QJsonArray({3, 0, 2, 0}));
  EXPECT_EQ(lu.value(QStringLiteral("nombre")).toInt(), 5);
  EXPECT_EQ(lu.value(QStringLiteral("commandes")).toInt(), 0);
  const QJsonObject tables = lu.value(QStringLiteral("tables")).toObject();
  for (const QString& nom : tables.keys()) {
    SCOPED_TRACE(nom.toStdString());
    EXPECT_EQ(tables.value(nom).toObject().value(QStringLiteral("non_ecrits")).toInt(), 0);
  }
  EXPECT_EQ(tables.value(QStringLiteral("Utilisateur")).toObject().value(QStringLiteral("compteur")).toDouble(),
            double(b->GetTableUtilisateur()->DernierIdent()));

  const auto identDe = [](TXiClientServeur_* ATable, uint32_t ANumero) { return ATable->IdentParNumero(ANumero); };
  const uint32_t iCompte = identDe(b->GetTableTessaly(), nCompte);
  const auto comptes = ArticlesPython(lu, "Tessaly");
  ASSERT_EQ(comptes.size(), 1u);
  const QJsonObject c = comptes.at(iCompte);
  EXPECT_EQ(c.value(QStringLiteral("Email")).toString(), compte.Email);
  EXPECT_EQ(c.value(QStringLiteral("MotDePasse")).toString(), QStringLiteral("MiXte-Clé9"));
  EXPECT_EQ(c.value(QStringLiteral("Guid")).toString(), compte.Guid);
  EXPECT_EQ(c.value(QStringLiteral("Etat")).toInt(), int(ETS_Normal));
  EXPECT_EQ(c.value(QStringLiteral("Details")).toString(), QString());

  const auto profils = ArticlesPython(lu, "ProfilServeur");
  ASSERT_EQ(profils.size(), 1u);
  const QJsonObject p = profils.at(identDe(b->GetTableProfilServeur(), nProfil));
  EXPECT_EQ(p.value(QStringLiteral("Nom")).toString(), profil.Nom);
  EXPECT_EQ(p.value(QStringLiteral("PortTcpEcoute")).toString(), profil.PortTcpEcoute);
  EXPECT_EQ(p.value(QStringLiteral("BaseAssociee")).toString(), profil.BaseAssociee);
  EXPECT_EQ(p.value(QStringLiteral("PosteHote")).toString(), QString());
  // Network byte order: 192.168.1.20 is the bytes c0 a8 01 14, read little-endian.
  EXPECT_EQ(uint32_t(p.value(QStringLiteral("AdresseHote")).toDouble()), 0x1401A8C0u);
  EXPECT_EQ(p.value(QStringLiteral("Iconifier")).toInt(), 1);
  EXPECT_EQ(p.value(QStringLiteral("DemarrerEnService")).toInt(), 0);

  const auto groupes = ArticlesPython(lu, "GroupeUtilisateurs");
  ASSERT_EQ(groupes.size(), 1u);
  const QJsonObject gr = groupes.at(identDe(b->GetTableGroupeUtilisateurs(), nGroupe));
  EXPECT_EQ(gr.value(QStringLiteral("Nom")).toString(), groupe.Nom);
  EXPECT_EQ(gr.value(QStringLiteral("Autorisations")).toInt(), int(GA_ModifRestreinte));
  EXPECT_EQ(gr.value(QStringLiteral("Droits")).toString(),
            QString::fromLatin1(OctetsDroits({1, 54, 200, 255}).toHex()));
  EXPECT_EQ(gr.value(QStringLiteral("DeconnexionAuto")).toInt(), 1);
  EXPECT_EQ(gr.value(QStringLiteral("DelaiDeconnexion")).toInt(), 600);
  EXPECT_EQ(uint32_t(gr.value(QStringLiteral("IdentTessaly")).toDouble()), iCompte);
  EXPECT_EQ(gr.value(QStringLiteral("DroitsKRV")).toString(), QStringLiteral("0100ff"));

  const auto utilisateurs = ArticlesPython(lu, "Utilisateur");
  ASSERT_EQ(utilisateurs.size(), 2u);
  const QJsonObject u = utilisateurs.at(identDe(b->GetTableUtilisateur(), nComplet));
  EXPECT_EQ(u.value(QStringLiteral("GenreUtilisateur")).toInt(), int(GU_Standard));
  EXPECT_EQ(u.value(QStringLiteral("Civilite")).toString(), complet.Civilite);
  EXPECT_EQ(u.value(QStringLiteral("Nom")).toString(), complet.Nom);
  EXPECT_EQ(u.value(QStringLiteral("Prenom")).toString(), complet.Prenom);
  EXPECT_EQ(u.value(QStringLiteral("Login")).toString(), QStringLiteral("ZLEFÈVRE"));
  EXPECT_EQ(u.value(QStringLiteral("MotDePasse")).toString(), QStringLiteral("S3CRET"));
  EXPECT_EQ(u.value(QStringLiteral("MDPModifiable")).toInt(), 1);
  EXPECT_EQ(u.value(QStringLiteral("AdminPotentiel")).toInt(), 1);
  EXPECT_EQ(u.value(QStringLiteral("Email")).toString(), complet.Email);
  EXPECT_EQ(u.value(QStringLiteral("NumTelephoneFixe")).toString(), complet.NumTelephoneFixe);
  EXPECT_EQ(u.value(QStringLiteral("NumTelephonePortable")).toString(), complet.NumTelephonePortable);
  EXPECT_EQ(u.value(QStringLiteral("IdentifiantLDAP")).toString(), complet.IdentifiantLDAP);
  EXPECT_EQ(u.value(QStringLiteral("IdentifiantCAS")).toString(), complet.IdentifiantCAS);
  EXPECT_EQ(uint32_t(u.value(QStringLiteral("IdentTessaly")).toDouble()), iCompte);
  const QJsonObject v = utilisateurs.at(identDe(b->GetTableUtilisateur(), nVide));
  EXPECT_EQ(v.value(QStringLiteral("GenreUtilisateur")).toInt(), int(GU_ENT));
  EXPECT_EQ(v.value(QStringLiteral("Login")).toString(), QStringLiteral("ENT"));
  EXPECT_EQ(v.value(QStringLiteral("MotDePasse")).toString(), QString());
  EXPECT_EQ(v.value(QStringLiteral("AdminPotentiel")).toInt(), 0);
  for (const char* champ : {"Civilite", "Prenom", "Email", "NumTelephoneFixe", "NumTelephonePortable",
                            "IdentifiantLDAP", "IdentifiantCAS"})
    EXPECT_EQ(v.value(QString::fromLatin1(champ)).toString(), QString()) << champ;
  EXPECT_EQ(v.value(QStringLiteral("IdentTessaly")).toInt(), 0);

  const auto affectations = ArticlesPython(lu, "AffectationUtilisateur");
  ASSERT_EQ(affectations.size(), 1u);
  const QJsonObject a = affectations.begin()->second;
  EXPECT_EQ(uint32_t(a.value(QStringLiteral("IdentProfilServeur")).toDouble()),
            identDe(b->GetTableProfilServeur(), nProfil));
  EXPECT_EQ(uint32_t(a.value(QStringLiteral("IdentUtilisateur")).toDouble()), identDe(b->GetTableUtilisateur(), nComplet));
  EXPECT_EQ(uint32_t(a.value(QStringLiteral("IdentGroupeUtilisateurs")).toDouble()),
            identDe(b->GetTableGroupeUtilisateurs(), nGroupe));

  // Read back by the program, the records are the ones written, credentials byte for byte.
  g->Fermer();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(false));
  b = g->GetBaseXi();
  TypeUtilisateur relu = LireParIdent<TypeUtilisateur>(b->GetTableUtilisateur(), u.value(QStringLiteral("Ident")).toInt());
  relu.NumeroTessaly = complet.NumeroTessaly = 0;  // article numbers may differ
  complet.Synchronise = relu.Synchronise;
  EXPECT_TRUE(MemesValeurs(relu, complet));
  TypeTessaly compteRelu = LireParIdent<TypeTessaly>(b->GetTableTessaly(), iCompte);
  EXPECT_EQ(compteRelu.MotDePasse.GetValeur(), QStringLiteral("MiXte-Clé9"));
}

// ---- Python writes, the manager opens

struct TypeAttenteAncienne {
  int Profils;       // list versions
  int Utilisateurs;
  int Groupes;
};

// The reading of the older vectors ancien_pP_uU: the same people whatever the version.
// ADepuisAncien: read from the older file itself (the current format keeps only the host's address,
// not the family and port of its socket address).
void VerifierAncienneBase(TBaseXiUtilisateurs* ABase, const TypeAttenteAncienne& AVersion, bool ADepuisAncien) {
  TXiProfilServeur* profils = ABase->GetTableProfilServeur();
  ASSERT_EQ(profils->NombreArticles(), 2);
  const auto p = LireParIdent<TypeProfilServeur>(profils, 2);
  EXPECT_EQ(p.Nom, QStringLiteral("Collège Sud"));
  EXPECT_EQ(p.PortTcpEcoute, QStringLiteral("4501"));
  EXPECT_EQ(p.BaseAssociee, QStringLiteral("Planning.krv"));
  EXPECT_EQ(p.PosteHote, QStringLiteral("POSTE1"));
  EXPECT_EQ(p.AdresseHote.AdresseTexte(), QStringLiteral("192.168.1.20"));
  if (ADepuisAncien) {
    EXPECT_EQ(p.AdresseHote.Famille, TypeAdresseSocketIPv4::FamilleIPv4);
    EXPECT_EQ(p.AdresseHote.PortHote(), 4500);
  }
  EXPECT_TRUE(p.Iconifier);
  EXPECT_FALSE(p.DemarrerEnService);
  EXPECT_TRUE(p.Synchronise);

  // Logins, kinds, names and passwords: the clear 3-character logins are upper-cased; "SSO" keeps
  // the case of its password in the clear versions only; the current carriers are copied, and a
  // login stored there in lower case takes the form of a login (its name keeps what was read).
  TXiUtilisateur* utilisateurs = ABase->GetTableUtilisateur();
  ASSERT_EQ(utilisateurs->NombreArticles(), 4);
  const bool porteur = AVersion.Utilisateurs == 10;
  const struct {
    uint32_t Ident;
    const char16_t* Login;
    const char16_t* Nom;
    TypeGenreUtilisateur Genre;
    const char16_t* MotDePasse;
  } attendus[] = {
      {1, u"SPR", u"SPR", GU_SuperUtilisateur, porteur ? u"Secret" : u"SECRET"},
      {2, u"AB", porteur ? u"ab" : u"AB", GU_Standard, porteur ? u"pwd" : u"PWD"},
      {3, u"SSO", u"Dupont", GU_SSO, AVersion.Utilisateurs == 9 ? u"MIXTE" : u"MiXte"},
      {4, u"INV", u"Durand", GU_Invite, u""},
  };
  for (const auto& a : attendus) {
    SCOPED_TRACE(a.Ident);
    const auto u = LireParIdent<TypeUtilisateur>(utilisateurs, a.Ident);
    EXPECT_EQ(u.LoginUtilisateur.GetValeur(), QString::fromUtf16(a.Login));
    EXPECT_EQ(u.Nom, QString::fromUtf16(a.Nom));
    EXPECT_EQ(u.GenreUtilisateur, a.Genre);
    EXPECT_EQ(u.MotDePasse.GetValeur(), QString::fromUtf16(a.MotDePasse));
    EXPECT_EQ(u.MDPModifiable, a.Ident == 1);
    EXPECT_TRUE(u.AdminPotentiel);
    EXPECT_EQ(u.NumeroTessaly, 0u);
  }
  EXPECT_NE(utilisateurs->RechercherParLogin(u"sso"), 0u);

  // Groups: the old authorisation byte mapped, restricted modification kept from version 10 only,
  // a byte out of range read as consultation; the rights of every group but administration upgraded
  // (right 61 for a file of a 1.x program); the record without identifier dropped.
  TXiGroupeUtilisateurs* groupes = ABase->GetTableGroupeUtilisateurs();
  ASSERT_EQ(groupes->NombreArticles(), 3);
  const bool ancienOctet = AVersion.Groupes <= 2;
  const TypeGenreAutorisation autorisations[3] = {
      ancienOctet ? GA_Admin : GA_Modif, AVersion.Groupes == 10 ? GA_ModifRestreinte : GA_Modif, GA_Consult};
  const std::initializer_list<int> droitsLus[3] = {{1, 2, 29}, {1, 29}, {50}};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    const auto gr = LireParIdent<TypeGroupeUtilisateurs>(groupes, i + 1);
    EXPECT_EQ(gr.Autorisations, autorisations[i]);
    const TypeEnsembleDroits d = TableauEnDroits(gr.Droits);
    for (int n : droitsLus[i]) EXPECT_TRUE(d.Contient(TypeDroit(n))) << n;
    EXPECT_EQ(d.Contient(61), gr.Autorisations != GA_Admin);
    EXPECT_EQ(gr.DelaiDeconnexion, AVersion.Groupes <= 6 ? 900u : 0u);
    EXPECT_TRUE(gr.DroitsKRV.isEmpty());
  }
  EXPECT_EQ(groupes->RechercherParNom(QStringLiteral("SansIdent")), 0u);

  // The assignment naming a missing user is dropped; the two others keep their references.
  TXiAffectationUtilisateur* affectations = ABase->GetTableAffectationUtilisateur();
  ASSERT_EQ(affectations->NombreArticles(), 2);
  const auto a = LireParIdent<TypeAffectationUtilisateur>(affectations, 2);
  EXPECT_EQ(a.NumeroProfilServeur, profils->NumeroParIdent(2));
  EXPECT_EQ(a.NumeroGroupeUtilisateurs, groupes->NumeroParIdent(3));
  EXPECT_EQ(a.NumeroUtilisateur, utilisateurs->NumeroParIdent(3));
}

TEST_F(FichierUtilisateursBoutEnBout, ChaqueVersionAncienneSOuvreEtSeReecritEnVersionCourante) {
  const QRegularExpression nom(QStringLiteral("^ancien_p(\\d)_u(\\d+)$"));
  int ouverts = 0;
  for (auto it = VecteursFichierUtilisateurs().begin(); it != VecteursFichierUtilisateurs().end(); ++it) {
    const QRegularExpressionMatch m = nom.match(it.key());
    if (!m.hasMatch()) continue;
    SCOPED_TRACE(it.key().toStdString());
    const int vu = m.captured(2).toInt();
    const TypeAttenteAncienne versions{m.captured(1).toInt(), vu, vu == 9 ? 8 : vu};
    for (const QString& f : QDir(FDossier.path()).entryList(QDir::Files)) QFile::remove(Chemin(f));
    Messages().clear();
    FEvenements.clear();
    Ecrire(Fichier(), it.value());

    TRef<IGestionNetBaseUtilisateurs> g = Gestionnaire();
    ASSERT_TRUE(g->Ouvrir(false));
    ++ouverts;
    VerifierAncienneBase(g->GetBaseXi(), versions, true);
    // One summary of what could not be kept.
    EXPECT_EQ(NombreJournalises(QStringLiteral("Lecture d'une base utilisateurs d'une version antérieure")), 1);
    EXPECT_EQ(NombreJournalises(QStringLiteral(": 1 affectation sans profil, groupe ou utilisateur ignorée, ")), 1);
    EXPECT_EQ(NombreJournalises(QStringLiteral(", 0 profil serveur et 1 groupe sans identifiant ou sans nom ignorés, ")), 1);
    EXPECT_EQ(NombreJournalises(QStringLiteral(", %1 valeur d'autorisation hors limites ramenée à la consultation, ")
                                    .arg(versions.Groupes <= 2 ? 0 : 1)),
              1);
    // Opening without saving leaves the file alone.
    EXPECT_EQ(Lire(Fichier()), it.value());
    EXPECT_TRUE(Voisins().isEmpty()) << Voisins().join(u' ').toStdString();

    // The first save writes the current format and keeps the original twice.
    ASSERT_TRUE(g->Enregistrer());
    const QByteArray courant = Lire(Fichier());
    EXPECT_EQ(uint8_t(courant[0]) | (uint8_t(courant[1]) << 8), SignatureFichierUtilisateurs);
    EXPECT_EQ(Lire(Fichier() + ".ancien.bak"), it.value());
    EXPECT_EQ(Lire(TNetFichierParametresUtilisateurs::Generations(Fichier()).value(0)), it.value());
    QString erreur;
    const QJsonObject lu = LireFichierUtilisateursPython(Fichier(), &erreur);
    ASSERT_FALSE(lu.isEmpty()) << erreur.toStdString();
    EXPECT_EQ(ArticlesPython(lu, "Utilisateur").size(), 4u);
    EXPECT_EQ(ArticlesPython(lu, "GroupeUtilisateurs").size(), 3u);
    EXPECT_EQ(ArticlesPython(lu, "AffectationUtilisateur").size(), 2u);
    EXPECT_EQ(lu.value(QStringLiteral("version")).toArray(), QJsonArray({3, 0, 2, 0}));
    // The next save, of an unchanged base, keeps no copy: the file already holds that state.
    ASSERT_TRUE(g->Enregistrer());
    EXPECT_EQ(Lire(Fichier()), courant);
    EXPECT_EQ(Lire(Fichier() + ".ancien.bak"), it.value());
    EXPECT_EQ(Lire(TNetFichierParametresUtilisateurs::Generations(Fichier()).value(0)), it.value());
    EXPECT_EQ(Voisins().size(), 2) << Voisins().join(u' ').toStdString();
    EXPECT_TRUE(Voisins().contains(QStringLiteral("ZevUdaOb2012.profils.ancien.bak")));

    // Reopened in the current format, the same base.
    g->Fermer();
    g->Instancier();
    ASSERT_TRUE(g->Ouvrir(false));
    VerifierAncienneBase(g->GetBaseXi(), versions, false);
  }
  EXPECT_EQ(ouverts, 20);
}

TEST_F(FichierUtilisateursBoutEnBout, ListesDeVersion9ApresProfils5EtGroupesAnciens) {
  struct {
    const char* Vecteur;
    std::vector<std::pair<QString, TypeGenreAutorisation>> Groupes;
    int Affectations;
  } cas[] = {
      // Users and groups read as version 10; the assignment to the missing group 3 dropped.
      {"ancien_p5_u9_en_10", {{QStringLiteral("Administration"), GA_Admin}, {QStringLiteral("Restreinte"), GA_ModifRestreinte}}, 1},
      {"ancien_groupes_8", {{QStringLiteral("Restreinte"), GA_Modif}}, 0},
      {"ancien_groupes_10", {{QStringLiteral("Restreinte"), GA_ModifRestreinte}}, 0},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Vecteur);
    Ecrire(Fichier(), Vecteur(QString::fromLatin1(c.Vecteur)));
    TRef<IGestionNetBaseUtilisateurs> g = Gestionnaire();
    ASSERT_TRUE(g->Ouvrir(false));
    TXiGroupeUtilisateurs* groupes = g->GetBaseXi()->GetTableGroupeUtilisateurs();
    ASSERT_EQ(groupes->NombreArticles(), int(c.Groupes.size()));
    for (const auto& [nomGroupe, autorisation] : c.Groupes) {
      TypeGroupeUtilisateurs gr;
      ASSERT_TRUE(groupes->EssayerLire(groupes->RechercherParNom(nomGroupe), gr)) << nomGroupe.toStdString();
      EXPECT_EQ(gr.Autorisations, autorisation);
    }
    EXPECT_EQ(g->GetBaseXi()->GetTableAffectationUtilisateur()->NombreArticles(), c.Affectations);
    EXPECT_EQ(g->GetBaseXi()->GetTableUtilisateur()->NombreArticles(), 4);
    g->Fermer();
  }
  // Version-10 users after version-5 profiles: the carriers copied.
  Ecrire(Fichier(), Vecteur(QStringLiteral("ancien_p5_u9_en_10")));
  TRef<IGestionNetBaseUtilisateurs> g = Gestionnaire();
  ASSERT_TRUE(g->Ouvrir(false));
  EXPECT_NE(g->GetBaseXi()->GetTableUtilisateur()->RechercherParLogin(u"SSO"), 0u);
}

// Current files of this and of older layouts (before 3.0.1 and before 3.0.2).
// The older 16-byte passwords: a 12-character password kept whole, the case kept for "ENT" and
// "SSO" in the clear-login versions only, the no-password marker read as an empty password.
TEST_F(FichierUtilisateursBoutEnBout, MotsDePasseDeLaFormeAncienne) {
  for (int version : {1, 2, 7, 9}) {
    SCOPED_TRACE(version);
    const bool avecCase = version != 9;
    const struct {
      uint32_t Ident;
      TypeGenreUtilisateur Genre;
      const char16_t* MotDePasse;
    } attendus[] = {
        {1, GU_ENT, avecCase ? u"MiXte12Chars" : u"MIXTE12CHARS"},
        {2, GU_SSO, avecCase ? u"sso-Pass" : u"SSO-PASS"},
        {3, GU_Invite, u""},
        {4, GU_Standard, u"ABCDEFGHIJK9"},
    };
    Ecrire(Fichier(), Vecteur(QStringLiteral("ancien_mdp_u%1").arg(version)));
    TRef<IGestionNetBaseUtilisateurs> g = Gestionnaire();
    ASSERT_TRUE(g->Ouvrir(false));
    TXiUtilisateur* utilisateurs = g->GetBaseXi()->GetTableUtilisateur();
    ASSERT_EQ(utilisateurs->NombreArticles(), 4);
    for (const auto& a : attendus) {
      SCOPED_TRACE(a.Ident);
      const auto u = LireParIdent<TypeUtilisateur>(utilisateurs, a.Ident);
      EXPECT_EQ(u.GenreUtilisateur, a.Genre);
      EXPECT_EQ(u.MotDePasse.GetValeur(), QString::fromUtf16(a.MotDePasse));
      EXPECT_EQ(u.MotDePasse.Longueur(), int(std::char_traits<char16_t>::length(a.MotDePasse)));
    }
    g->Fermer();
  }
}

// Records a unique key refuses (the logins "ab" and "AB", a group name twice) are skipped and
// counted; the rest of the file is read and the assignment of the refused user goes with it.
TEST_F(FichierUtilisateursBoutEnBout, ArticlesRefusesIgnoresEtComptes) {
  Ecrire(Fichier(), Vecteur(QStringLiteral("ancien_doublons")));
  TRef<IGestionNetBaseUtilisateurs> g = Gestionnaire();
  ASSERT_TRUE(g->Ouvrir(false));
  TBaseXiUtilisateurs* base = g->GetBaseXi();
  TXiUtilisateur* utilisateurs = base->GetTableUtilisateur();
  EXPECT_EQ(utilisateurs->NombreArticles(), 2);
  EXPECT_EQ(LireParIdent<TypeUtilisateur>(utilisateurs, 1).MotDePasse.GetValeur(), QStringLiteral("UN"));
  EXPECT_EQ(utilisateurs->NumeroParIdent(2), 0u);
  EXPECT_EQ(LireParIdent<TypeUtilisateur>(utilisateurs, 3).GenreUtilisateur, GU_SuperUtilisateur);
  EXPECT_EQ(base->GetTableGroupeUtilisateurs()->NombreArticles(), 1);
  EXPECT_NE(base->GetTableGroupeUtilisateurs()->NumeroParIdent(1), 0u);
  TXiAffectationUtilisateur* affectations = base->GetTableAffectationUtilisateur();
  EXPECT_EQ(affectations->NombreArticles(), 2);
  EXPECT_EQ(affectations->NumeroParIdent(2), 0u);
  // One summary: the assignment of the refused user, and the two refused records.
  EXPECT_EQ(NombreJournalises(QStringLiteral("Lecture d'une base utilisateurs d'une version antérieure : 1 affectation sans "
                                             "profil, groupe ou utilisateur ignorée, ")),
            1);
  EXPECT_EQ(NombreJournalises(QStringLiteral("0 valeur d'autorisation hors limites ramenée à la consultation, "
                                             "2 articles en double (nom, login ou port déjà pris) ignorés")),
            1);
  // Saved, the base is a sound current file.
  ASSERT_TRUE(g->Enregistrer());
  QString erreur;
  const QJsonObject lu = LireFichierUtilisateursPython(Fichier(), &erreur);
  ASSERT_FALSE(lu.isEmpty()) << erreur.toStdString();
  EXPECT_EQ(ArticlesPython(lu, "Utilisateur").size(), 2u);
  EXPECT_EQ(ArticlesPython(lu, "GroupeUtilisateurs").size(), 1u);
}

// A current file holding a second user with the surname and first name of another but for case is
// read without him, as the unique key refuses him, although that key's index is built only when
// first used; afterwards the index finds the first user under either case.
TEST_F(FichierUtilisateursBoutEnBout, NomEtPrenomEnDoubleRefusesALaLecture) {
  Ecrire(Fichier(), Vecteur(QStringLiteral("courant_noms_en_double")));
  TRef<IGestionNetBaseUtilisateurs> g = Gestionnaire();
  ASSERT_TRUE(g->Ouvrir(false));
  TXiUtilisateur* utilisateurs = g->GetBaseXi()->GetTableUtilisateur();
  EXPECT_EQ(utilisateurs->NombreArticles(), 2);
  EXPECT_EQ(utilisateurs->NumeroParIdent(4), 0u);
  EXPECT_EQ(utilisateurs->RechercherParLogin(QStringView(u"EZ2")), 0u);
  EXPECT_TRUE(utilisateurs->IndexNomPrenom->ConstructionEnAttente());
  TypeUtilisateur cle;
  cle.Nom = QStringLiteral("émile");
  cle.Prenom = QStringLiteral("ZOLA");
  EXPECT_EQ(utilisateurs->IndexNomPrenom->Rechercher(&cle, 0), utilisateurs->NumeroParIdent(3));
  EXPECT_FALSE(utilisateurs->IndexNomPrenom->ConstructionEnAttente());
  EXPECT_EQ(utilisateurs->IndexNomPrenom->NombreEntrees(), 2);
  g->Fermer();
}

TEST_F(FichierUtilisateursBoutEnBout, FichiersCourantsEtDispositionsAnterieures) {
  for (const char* vecteur : {"courant", "courant_produit_minuscules", "courant_3_0_1_5", "courant_3_0_0"}) {
    SCOPED_TRACE(vecteur);
    const QString nomVecteur = QString::fromLatin1(vecteur);
    const bool avant301 = nomVecteur == u"courant_3_0_0";
    const bool avant302 = avant301 || nomVecteur == u"courant_3_0_1_5";
    for (const QString& f : QDir(FDossier.path()).entryList(QDir::Files)) QFile::remove(Chemin(f));
    const QByteArray original = Vecteur(nomVecteur);
    Ecrire(Fichier(), original);
    TRef<IGestionNetBaseUtilisateurs> g = Gestionnaire();
    ASSERT_TRUE(g->Ouvrir(false));
    TBaseXiUtilisateurs* b = g->GetBaseXi();

    const auto compte = LireParIdent<TypeTessaly>(b->GetTableTessaly(), 1);
    EXPECT_EQ(compte.Email, QStringLiteral("ecole@exemple.fr"));
    EXPECT_EQ(compte.MotDePasse.GetValeur(), QStringLiteral("CléMaj"));
    EXPECT_EQ(compte.Guid, QStringLiteral("G-1"));
    EXPECT_EQ(compte.Etat, ETS_Normal);

    const auto p = LireParIdent<TypeProfilServeur>(b->GetTableProfilServeur(), 2);
    EXPECT_EQ(p.Nom, QStringLiteral("Lycée"));
    EXPECT_EQ(p.BaseAssociee, QStringLiteral("p.krv"));
    EXPECT_EQ(p.AdresseHote.Adresse, 0x0A000001u);
    EXPECT_TRUE(p.Iconifier);

    const auto spr = LireParIdent<TypeUtilisateur>(b->GetTableUtilisateur(), 1);
    EXPECT_EQ(spr.GenreUtilisateur, GU_SuperUtilisateur);
    EXPECT_EQ(spr.LoginUtilisateur.GetValeur(), QStringLiteral("SPR"));
    EXPECT_EQ(spr.Nom, QStringLiteral("Superviseur"));
    const auto ez = LireParIdent<TypeUtilisateur>(b->GetTableUtilisateur(), 3);
    EXPECT_EQ(ez.Nom, QStringLiteral("Émile"));
    EXPECT_EQ(ez.LoginUtilisateur.GetValeur(), QStringLiteral("EZ"));
    EXPECT_EQ(ez.MotDePasse.GetValeur(), QStringLiteral("ABC"));
    EXPECT_EQ(ez.Email, QStringLiteral("e@z.fr"));
    EXPECT_EQ(ez.IdentifiantLDAP, QStringLiteral("uid=ez"));
    // Fields the older layouts lack keep the defaults of a new record.
    EXPECT_EQ(ez.Civilite, avant302 ? QString() : QStringLiteral("M."));
    EXPECT_EQ(ez.Prenom, avant302 ? QString() : QStringLiteral("Zola"));
    EXPECT_EQ(ez.NumTelephoneFixe, avant302 ? QString() : QStringLiteral("01"));
    EXPECT_EQ(ez.IdentifiantCAS, avant302 ? QString() : QStringLiteral("ez"));
    EXPECT_EQ(ez.NumeroTessaly, avant301 ? 0u : b->GetTableTessaly()->NumeroParIdent(1));

    const auto admin = LireParIdent<TypeGroupeUtilisateurs>(b->GetTableGroupeUtilisateurs(), 1);
    EXPECT_EQ(admin.Autorisations, GA_Admin);
    EXPECT_EQ(admin.Droits, OctetsDroits({1, 54}));
    EXPECT_TRUE(admin.DeconnexionAuto);
    EXPECT_EQ(admin.DelaiDeconnexion, 600u);
    if (avant302) {
      // A modification group of an older file has its rights upgraded for that version.
      const auto modif = LireParIdent<TypeGroupeUtilisateurs>(b->GetTableGroupeUtilisateurs(), 2);
      EXPECT_EQ(modif.Droits, avant301 ? OctetsDroits({29, 37, 62, 63, 64, 65}) : OctetsDroits({29, 62, 63, 64, 65}));
      EXPECT_EQ(modif.NumeroTessaly, avant301 ? 0u : b->GetTableTessaly()->NumeroParIdent(1));
    }

    const auto a = LireParIdent<TypeAffectationUtilisateur>(b->GetTableAffectationUtilisateur(), 1);
    EXPECT_EQ(a.NumeroProfilServeur, b->GetTableProfilServeur()->NumeroParIdent(2));
    EXPECT_EQ(a.NumeroUtilisateur, b->GetTableUtilisateur()->NumeroParIdent(3));
    EXPECT_EQ(a.NumeroGroupeUtilisateurs, b->GetTableGroupeUtilisateurs()->NumeroParIdent(1));

    // Saved: the current layout and version, the original as the previous copy only.
    ASSERT_TRUE(g->Enregistrer());
    // The original, numbered as a copy (its header's fill apart, the same bytes), older than the
    // file written after it; none when the file written holds the same base (a current file that
    // the open left as it was).
    const QStringList copies = TNetFichierParametresUtilisateurs::Generations(Fichier());
    if (TNetFichierParametresUtilisateurs::MemeBase(Lire(Fichier()), original)) {
      EXPECT_TRUE(copies.isEmpty()) << qPrintable(copies.join(u' '));
    } else {
      ASSERT_EQ(copies.size(), 1);
      EXPECT_TRUE(TNetFichierParametresUtilisateurs::MemeBase(Lire(copies[0]), original));
      EXPECT_GT(TNetFichierParametresUtilisateurs::GenerationFichier(Fichier()),
                TNetFichierParametresUtilisateurs::GenerationFichier(copies[0]));
    }
    EXPECT_GT(TNetFichierParametresUtilisateurs::GenerationFichier(Fichier()), 0u);
    EXPECT_FALSE(QFileInfo::exists(Fichier() + ".ancien.bak"));
    QString erreur;
    const QJsonObject lu = LireFichierUtilisateursPython(Fichier(), &erreur);
    ASSERT_FALSE(lu.isEmpty()) << erreur.toStdString();
    EXPECT_EQ(lu.value(QStringLiteral("version")).toArray(), QJsonArray({3, 0, 2, 0}));
    EXPECT_EQ(lu.value(QStringLiteral("produit")).toString(), QStringLiteral("ORBALIS"));
    const QJsonObject ezLu = ArticlesPython(lu, "Utilisateur").at(3);
    EXPECT_EQ(ezLu.value(QStringLiteral("Prenom")).toString(), avant302 ? QString() : QStringLiteral("Zola"));
    EXPECT_EQ(uint32_t(ezLu.value(QStringLiteral("IdentTessaly")).toDouble()), avant301 ? 0u : 1u);
  }
}

// Files refused: the open fails with its message and the stored file is left as it was, no copy.
TEST_F(FichierUtilisateursBoutEnBout, FichiersRefusesLaissesIntacts) {
  for (const char* vecteur : {"courant_version_ulterieure", "courant_autre_produit", "erreur_marqueur_utilisateurs",
                              "erreur_version_profils", "erreur_nombre_enorme", "erreur_nombre_negatif",
                              "erreur_tronque"}) {
    SCOPED_TRACE(vecteur);
    for (const QString& f : QDir(FDossier.path()).entryList(QDir::Files)) QFile::remove(Chemin(f));
    Messages().clear();
    FEvenements.clear();
    const QByteArray octets = Vecteur(QString::fromLatin1(vecteur));
    Ecrire(Fichier(), octets);
    TRef<IGestionNetBaseUtilisateurs> g = Gestionnaire();
    EXPECT_FALSE(g->Ouvrir(true));
    EXPECT_TRUE(Journalise(QStringLiteral("Lecture de la base utilisateurs ZevUdaOb2012.profils impossible")));
    EXPECT_EQ(Lire(Fichier()), octets);
    EXPECT_TRUE(Voisins().isEmpty()) << Voisins().join(u' ').toStdString();
    // Nothing of a refused older file reached the tables.
    EXPECT_EQ(g->GetBaseXi()->GetTableProfilServeur()->NombreArticles(), 0);
  }
}

// Older files damaged at a few bytes (fixed seed): each one is opened or refused, never anything
// else; a refused file is left as it was with the refusal journalled, an opened one holds no more
// records than its lists announced.
TEST_F(FichierUtilisateursBoutEnBout, FichiersAnciensAbimesOuvertsOuRefuses) {
  uint32_t graine = 20261213;
  auto hasard = [&graine](uint32_t ABorne) {
    graine = graine * 1664525u + 1013904223u;
    return (graine >> 8) % ABorne;
  };
  int ouverts = 0, refuses = 0;
  for (const char* vecteur : {"ancien_p2_u2", "ancien_p5_u10", "ancien_doublons", "ancien_mdp_u1"}) {
    const QByteArray original = Vecteur(QString::fromLatin1(vecteur));
    ASSERT_FALSE(original.isEmpty()) << vecteur;
    for (int essai = 0; essai < 30; ++essai) {
      QByteArray octets = original;
      const uint32_t nombre = 1 + hasard(4);
      for (uint32_t k = 0; k < nombre; ++k) {
        // Counts and versions sit near the start of each list: half the damage goes there.
        const uint32_t borne = hasard(2) ? uint32_t(octets.size()) : std::min<uint32_t>(uint32_t(octets.size()), 64);
        octets[qsizetype(hasard(borne))] = char(hasard(3) == 0 ? 0xFF : hasard(256));
      }
      SCOPED_TRACE(std::string(vecteur) + " " + octets.toHex().left(80).toStdString());
      for (const QString& f : QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(Chemin(f));
      Messages().clear();
      FEvenements.clear();
      Ecrire(Fichier(), octets);
      TRef<IGestionNetBaseUtilisateurs> g = Gestionnaire();
      bool ouvert = false;
      ASSERT_NO_THROW(ouvert = g->Ouvrir(false));
      if (ouvert) {
        ++ouverts;
        EXPECT_LE(g->GetBaseXi()->GetTableUtilisateur()->NombreArticles(), int32_t(original.size() / 16));
      } else {
        ++refuses;
        EXPECT_EQ(Lire(Fichier()), octets);
        EXPECT_TRUE(Journalise(QStringLiteral("Lecture de la base utilisateurs ZevUdaOb2012.profils impossible")));
      }
      g->Fermer();
    }
  }
  // Both ways are met.
  EXPECT_GT(ouverts, 0);
  EXPECT_GT(refuses, 0);
}

// ---- the previous copy

TEST_F(FichierUtilisateursBoutEnBout, UneSeuleCopiePrecedenteAvecLesOctetsRemplaces) {
  TRef<IGestionNetBaseUtilisateurs> g = Gestionnaire();
  ASSERT_TRUE(g->Ouvrir(true));
  std::vector<QByteArray> versions{Lire(Fichier())};
  const qsizetype avantBoucle = Voisins().size();
  for (int i = 0; i < 3; ++i) {
    // Each change outside a transaction is appended at once, as the command section of its commit.
    CreerProfil(g->GetBaseXi(), QStringLiteral("Planning %1").arg(i), QString::number(49500 + i));
    const QByteArray avecJournal = Lire(Fichier());
    ASSERT_GT(avecJournal.size(), versions.back().size());
    // Bytes 232 to 259 of the header (the fill after the application name) hold the record of the
    // journal, moved on to the appended transaction; the rest of the former file is untouched.
    QByteArray debut = avecJournal.left(versions.back().size());
    debut.replace(232, 28, versions.back().mid(232, 28));
    EXPECT_EQ(debut, versions.back());
    EXPECT_TRUE(avecJournal.mid(versions.back().size()).startsWith(QByteArray("\x03\0\0\0CMD", 7)));
    // A compaction rewrites it whole and keeps the base it folded as a new generation: the image it
    // wrote, without the journal, which the independent reader reads to the same articles.
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    versions.push_back(Lire(Fichier()));
    const QString generation = TNetFichierParametresUtilisateurs::Generations(Fichier()).value(0);
    EXPECT_EQ(Lire(generation), versions.back());
    EXPECT_LT(Lire(generation).size(), avecJournal.size());
    for (const QString& lisible : {Fichier(), generation}) {
      QString erreur;
      const QJsonObject lu = LireFichierUtilisateursPython(lisible, &erreur);
      ASSERT_FALSE(lu.isEmpty()) << erreur.toStdString();
      EXPECT_EQ(lu.value(QStringLiteral("commandes")).toInt(), 0);
      EXPECT_EQ(ArticlesPython(lu, "ProfilServeur").size(), std::size_t(i + 1));
    }
    // Only generations beside the file, one more for each rewrite, the newest few kept.
    QStringList generations = TNetFichierParametresUtilisateurs::Generations(Fichier());
    for (QString& nom : generations) nom = QFileInfo(nom).fileName();
    std::sort(generations.begin(), generations.end());
    EXPECT_EQ(Voisins(), generations);
    EXPECT_EQ(Voisins().size(), std::min<qsizetype>(avantBoucle + i + 1, GenerationsGardees));
  }
  // A save with nothing changed rewrites the same bytes and keeps no copy of them.
  const QStringList copies = TNetFichierParametresUtilisateurs::Generations(Fichier());
  ASSERT_TRUE(g->Enregistrer());
  EXPECT_EQ(Lire(Fichier()), versions.back());
  EXPECT_EQ(TNetFichierParametresUtilisateurs::Generations(Fichier()), copies);
  g->Fermer();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(false));
  EXPECT_EQ(g->GetBaseXi()->GetTableProfilServeur()->NombreArticles(), 3);
}

}  // namespace

// Each file of an older version put in place keeps its original: a second one, put in place after
// the first was rewritten, goes to a dated copy and the first copy stays.
TEST_F(FichierUtilisateursBoutEnBout, ChaqueOriginalDUneVersionAncienneEstGarde) {
  const QByteArray premier = VecteursFichierUtilisateurs().value(QStringLiteral("ancien_p1_u1"));
  const QByteArray second = VecteursFichierUtilisateurs().value(QStringLiteral("ancien_p4_u7"));
  ASSERT_FALSE(premier.isEmpty());
  ASSERT_FALSE(second.isEmpty());
  ASSERT_NE(premier, second);
  for (const QByteArray& original : {premier, second}) {
    Ecrire(Fichier(), original);
    TRef<IGestionNetBaseUtilisateurs> g = Gestionnaire();
    ASSERT_TRUE(g->Ouvrir(false));
    ASSERT_TRUE(g->Enregistrer());
    ASSERT_TRUE(g->Enregistrer());
    g->Fermer();
  }
  EXPECT_EQ(Lire(Fichier() + ".ancien.bak"), premier);
  const QStringList dates =
      QDir(FDossier.path()).entryList({QStringLiteral("ZevUdaOb2012.profils.ancien.*.bak")}, QDir::Files | QDir::Hidden);
  ASSERT_EQ(dates.size(), 1) << Voisins().join(u' ').toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^ZevUdaOb2012\\.profils\\.ancien\\.\\d{8}-\\d{6}-\\d{3}\\.bak$"))
                  .match(dates.first())
                  .hasMatch());
  EXPECT_EQ(Lire(Chemin(dates.first())), second);
}
