/*
 * Tests a client-server table template built over record type descriptions. The features covered
 * are identifiers handed out by a counter and taken back by rollbacks and failed creations, and
 * mapping between article numbers and identifiers. Also covered are references from one table to
 * another (by number or identifier, nullable or not, one per array element) that refuse invalid
 * writes and deletions of referenced articles. The rest covers the protected identifier field,
 * index choice for references, and write delegates. Each test builds its own tables, and
 * references are always declared before any article is created.
 */
#include "resultat.h"
#include "table_client_serveur.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace {

// The cardinal field Ident holds the identifier the table gives out; Code is kept unique by the
// index the user table declares.
struct Utilisateur {
  uint32_t Ident = 0;
  int32_t Code = 0;
  QString Nom;
  bool operator==(const Utilisateur&) const = default;
};
// Each entry gives the field name, its position in the 12-byte layout declared by Taille (0, 4,
// 8), its offset in the C++ struct, and its type description.
const TypeChampInfo ChampsUtilisateur[] = {
    {"Ident", 0, offsetof(Utilisateur, Ident), &TypeInfoCardinal},
    {"Code", 4, offsetof(Utilisateur, Code), &TypeInfoInteger},
    {"Nom", 8, offsetof(Utilisateur, Nom), &TypeInfoUnicodeString},
};
const TypeInfoType TypeUtilisateur{.Genre = TTypeKind::tkRecord, .Nom = "Utilisateur", .Taille = 12,
                                   .TailleMemoire = sizeof(Utilisateur), .Champs = ChampsUtilisateur,
                                   .NombreChamps = 3};

// An assignment: a user (required), a deputy (optional), a manager by identifier (optional) and one
// user per role (optional).
struct Affectation {
  uint32_t Ident = 0;
  uint32_t Utilisateur = 0;
  uint32_t Suppleant = 0;
  uint32_t Responsable = 0;
  uint32_t Roles[2] = {0, 0};
};
constexpr const char* NomsRoles[] = {"roLecture", "roEcriture"};
// Two-value enumeration used as the index type of Roles, so that element 1 shows as roEcriture in
// reference messages.
const TypeInfoType TypeRole{.Genre = TTypeKind::tkEnumeration, .Nom = "TypeRole", .Taille = 1, .TailleMemoire = 1,
                            .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0, .ValeurMax = 1, .NomsValeurs = NomsRoles};
// Two cardinals indexed by TypeRole: Taille 8 is 2 elements of 4 bytes, placing Roles at 16..23 of
// the 24-byte Affectation layout.
const TypeInfoType TypeRoles{.Genre = TTypeKind::tkArray, .Nom = "TypeRoles", .Taille = 8, .TailleMemoire = 8,
                             .TypeIndex = &TypeRole, .TypeElement = &TypeInfoCardinal, .NombreDimensions = 1,
                             .NombreElements = 2};
const TypeChampInfo ChampsAffectation[] = {
    {"Ident", 0, offsetof(Affectation, Ident), &TypeInfoCardinal},
    {"Utilisateur", 4, offsetof(Affectation, Utilisateur), &TypeInfoCardinal},
    {"Suppleant", 8, offsetof(Affectation, Suppleant), &TypeInfoCardinal},
    {"Responsable", 12, offsetof(Affectation, Responsable), &TypeInfoCardinal},
    {"Roles", 16, offsetof(Affectation, Roles), &TypeRoles},
};
const TypeInfoType TypeAffectation{.Genre = TTypeKind::tkRecord, .Nom = "Affectation", .Taille = 24,
                                   .TailleMemoire = sizeof(Affectation), .Champs = ChampsAffectation,
                                   .NombreChamps = 5};

class TXiUtilisateurs : public TXiClientServeur<Utilisateur> {
 public:
  // The unique index on Code makes a creation or modification with an existing code fail.
  TXiUtilisateurs() : TXiClientServeur(&TypeUtilisateur) { IndexCode = DeclarerIndex(true, {"Code"}); }
  QString NomClasse() const override { return QStringLiteral("TXiUtilisateurs"); }
  TIndexComparaison<Utilisateur>* IndexCode;
};

class TXiAffectations : public TXiClientServeur<Affectation> {
 public:
  explicit TXiAffectations(TXiUtilisateurs& AUtilisateurs) : TXiClientServeur(&TypeAffectation), FUtilisateurs(AUtilisateurs) {
    // Non-unique index whose leading field is Utilisateur.
    DeclarerIndex(false, {"Utilisateur", "Ident"});
  }
  // Per the expected messages, the boolean marks a null_ok reference. Responsable is checked by
  // identifier rather than number. "Roles[*]" yields one reference per element, so the table ends
  // with 5 references: Utilisateur, Suppleant, Responsable, Roles[roLecture] and
  // Roles[roEcriture].
  void DeclarerReferences() override {
    DeclarerReference("Utilisateur", &FUtilisateurs, false);
    DeclarerReference("Suppleant", &FUtilisateurs, true);
    AjouterReferencement(
        TReferencementSimple::CreateParIdent(*this, true, &FUtilisateurs, GetInfosChamps()->GetInfoChamp("Responsable")));
    DeclarerReference("Roles[*]", &FUtilisateurs, true);
  }
  QString NomClasse() const override { return QStringLiteral("TXiAffectations"); }
  TXiUtilisateurs& FUtilisateurs;
};

// Ident 0 so that the table gives the identifier; the name carries the code, e.g. U(3) gives
// "utilisateur 3".
Utilisateur U(int32_t ACode) { return Utilisateur{0, ACode, QStringLiteral("utilisateur %1").arg(ACode)}; }

// Runs the action and returns the message of an exception of type E, or "<rien>" when nothing is
// thrown; exceptions of other types pass through.
template <class E, class F>
QString Message(F&& AAction) {
  try {
    AAction();
  } catch (const E& e) {
    return e.Message();
  }
  return QStringLiteral("<rien>");
}

// Switches the debug option on for the scope and resets the reader to nullptr at its end. With it
// on, error messages add the class name or the list of referencing references with article
// numbers.
struct OptionDebug {
  OptionDebug() { DefinirLectureOptionDebug([] { return true; }); }
  ~OptionDebug() { DefinirLectureOptionDebug(nullptr); }
};

// Users 1 (ident 1), 2 (ident 4: the number of a deleted user given to a new one) and 3 (ident
// 3), and the assignments that reference them.
struct Base {
  TXiUtilisateurs Utilisateurs;
  TXiAffectations Affectations{Utilisateurs};
  // Codes 10, 20 and 30 get numbers and identifiers 1, 2 and 3. After number 2 is deleted, code 40
  // takes number 2 again but identifier 4, since the counter already stands at 3.
  Base() {
    Affectations.DeclarerReferences();
    Utilisateurs.DeclarerReferences();
    for (int32_t code : {10, 20, 30}) Utilisateurs.Creer(U(code));
    Utilisateurs.Supprimer(2);
    EXPECT_EQ(Utilisateurs.Creer(U(40)), 2u);
  }
};

TEST(TableClientServeur, IdentifiantsDonnesParLeCompteurEtRendusParLAnnulation) {
  TXiUtilisateurs t;
  EXPECT_EQ(t.Creer(U(1)), 1u);
  EXPECT_EQ(t.Creer(U(2)), 2u);
  // The identifier 3 given inside this level is counted back by the rollback, so DernierIdent
  // returns from 3 to 2.
  t.InitTransaction();
  EXPECT_EQ(t.Creer(U(3)), 3u);
  EXPECT_EQ(t.IdentParNumero(3), 3u);
  EXPECT_EQ(t.DernierIdent(), 3u);
  t.Rollback();
  EXPECT_EQ(t.DernierIdent(), 2u);
  // Nested levels, the outer one pending when the inner one opens.
  t.InitTransaction();
  t.InitTransaction();
  t.Creer(U(3));
  t.Creer(U(4));
  // The inner commit hands its creations to the outer level, so the outer rollback undoes both and
  // the counter returns to 2.
  t.Commit();
  EXPECT_EQ(t.DernierIdent(), 4u);
  t.Rollback();
  EXPECT_EQ(t.DernierIdent(), 2u);
  EXPECT_FALSE(t.EstEnTransaction());
  // A refused creation gives its identifier back.
  EXPECT_EQ(Message<EExceptionCreationImpossible>([&] { t.Creer(U(1)); }),
            QStringLiteral("Erreur : création de l'article impossible\n\rTXiUtilisateurs"));
  EXPECT_EQ(t.DernierIdent(), 2u);
  Utilisateur nouveau = U(3);
  // Identifier 3 is given out again, since both the rollback and the refused creation took it
  // back.
  const uint32_t n = t.Creer(nouveau);
  EXPECT_EQ(t.IdentParNumero(n), 3u);
  // The caller's record receives the identifier given out.
  EXPECT_EQ(nouveau.Ident, 3u);
  Utilisateur lu;
  t.Lire(n, lu);
  EXPECT_EQ(lu, (Utilisateur{3, 3, QStringLiteral("utilisateur 3")}));
  EXPECT_EQ(t.NumeroParIdent(3), n);
  // U(1), U(2) and the new user: 3 articles.
  EXPECT_EQ(t.NombreArticles(), 3);
}

TEST(TableClientServeur, RechercheParIdentifiant) {
  Base b;
  TXiUtilisateurs& t = b.Utilisateurs;
  // Number 2 now holds identifier 4, and identifier 2 no longer exists.
  EXPECT_EQ(t.NumeroParIdent(4), 2u);
  EXPECT_EQ(t.NumeroParIdent(2), 0u);
  EXPECT_EQ(t.IdentParNumero(2), 4u);
  EXPECT_EQ(t.IdentParNumero(9), 0u);
  // The Existant variants map 0 to 0 without throwing, but throw on an unknown non-zero value.
  EXPECT_EQ(t.NumeroParIdentExistant(0), 0u);
  EXPECT_EQ(t.IdentParNumeroExistant(0), 0u);
  EXPECT_EQ(t.NumeroParIdentExistant(3), 3u);
  EXPECT_EQ(Message<EExceptionArticleInexistant>([&] { t.NumeroParIdentExistant(2); }), QStringLiteral("Article inexistant"));
  EXPECT_EQ(Message<EExceptionArticleInexistant>([&] { t.IdentParNumeroExistant(7); }), QStringLiteral("Article inexistant"));
  Utilisateur u;
  // A failed EssayerLire returns false and leaves the record equal to a default one, whereas Lire
  // throws.
  EXPECT_FALSE(t.EssayerLire(7, u));
  EXPECT_EQ(u, Utilisateur{});
  EXPECT_THROW(t.Lire(7, u), EExceptionArticleInexistant);
}

TEST(TableClientServeur, ValiditeDesReferences) {
  Base b;
  const QString utilisateur = QStringLiteral("TXiAffectations : Utilisateur -> TXiUtilisateurs");
  const QString suppleant = QStringLiteral("TXiAffectations : (null_ok) Suppleant -> TXiUtilisateurs");
  const QString responsable = QStringLiteral("TXiAffectations : (par_ident, null_ok) Responsable -> TXiUtilisateurs");
  const QString ecriture = QStringLiteral("TXiAffectations : (null_ok) Roles[roEcriture] -> TXiUtilisateurs");
  struct Cas {
    const char* Quoi;
    Affectation A;
    QStringList Invalides;
  };
  // Utilisateur is checked by number: 2 passes because number 2 was reused, while 4 fails since
  // only numbers 1 to 3 exist. Responsable is checked by identifier: 4 passes, 2 fails as deleted.
  // Roles {3, 9} fails only on element roEcriture. Failures are listed in declaration order.
  const Cas cas[] = {
      {"valide", {0, 1, 0, 0, {0, 0}}, {}},
      {"utilisateur nul refusé", {0, 0, 0, 0, {0, 0}}, {utilisateur}},
      {"utilisateur supprimé puis numéro repris", {0, 2, 0, 0, {0, 0}}, {}},
      {"utilisateur inexistant", {0, 4, 0, 0, {0, 0}}, {utilisateur}},
      {"suppléant nul accepté", {0, 3, 0, 0, {0, 0}}, {}},
      {"suppléant inexistant", {0, 3, 5, 0, {0, 0}}, {suppleant}},
      {"responsable par identifiant", {0, 1, 0, 4, {0, 0}}, {}},
      {"responsable supprimé", {0, 1, 0, 2, {0, 0}}, {responsable}},
      {"rôle inexistant", {0, 1, 0, 0, {3, 9}}, {ecriture}},
      {"plusieurs", {0, 0, 9, 2, {0, 0}}, {utilisateur, suppleant, responsable}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Quoi);
    const int32_t avant = b.Affectations.NombreArticles();
    const uint32_t ident = b.Affectations.DernierIdent();
    if (c.Invalides.isEmpty()) {
      EXPECT_NE(b.Affectations.Creer(c.A), 0u);
    } else {
      const QString attendu = QStringLiteral("Erreur de référencement : ") + c.Invalides.join(QStringLiteral(", "));
      EXPECT_EQ(Message<EExceptionReferencementInvalide>([&] { b.Affectations.Creer(c.A); }), attendu);
      // A refused creation adds no article and gives its identifier back.
      EXPECT_EQ(b.Affectations.NombreArticles(), avant);
      EXPECT_EQ(b.Affectations.DernierIdent(), ident);
    }
  }
  // A modification checks only the references whose field changes.
  Affectation a{0, 1, 0, 0, {0, 0}};
  const uint32_t n = b.Affectations.Creer(a);
  b.Affectations.Lire(n, a);
  // Only the changed Roles[1] is checked; 9 is refused, 3 is accepted.
  a.Roles[1] = 9;
  EXPECT_EQ(Message<EExceptionReferencementInvalide>([&] { b.Affectations.Modifier(n, a); }),
            QStringLiteral("Erreur de référencement : ") + ecriture);
  a.Roles[1] = 3;
  b.Affectations.Modifier(n, a);
  EXPECT_EQ(b.Affectations.Referencements().size(), 5u);
}

TEST(TableClientServeur, SuppressionDUnArticleReference) {
  Base b;
  const uint32_t a1 = b.Affectations.Creer(Affectation{0, 1, 0, 0, {0, 0}});
  // This assignment points at user 3 by Utilisateur, at user 1 by Suppleant and Roles[0], and at
  // number 2 through identifier 4. User 1 is therefore referenced three times: once by a1, twice
  // by a2.
  const uint32_t a2 = b.Affectations.Creer(Affectation{0, 3, 1, 4, {1, 0}});
  EXPECT_TRUE(b.Utilisateurs.EstReference(1));
  EXPECT_EQ(b.Utilisateurs.NombreReferences(1), 3);
  EXPECT_EQ(b.Utilisateurs.NombreReferences(2), 1);  // by identifier 4
  EXPECT_EQ(b.Utilisateurs.NombreReferences(3), 1);

  EXPECT_EQ(Message<EExceptionReferencementArticleSurSuppression>([&] { b.Utilisateurs.Supprimer(1); }),
            QStringLiteral("Tentative de suppression d'un article référencé"));
  {
    OptionDebug debug;
    // The same refusal with the debug option lists each reference and the number of the
    // referencing assignment.
    EXPECT_EQ(Message<EExceptionReferencementArticleSurSuppression>([&] { b.Utilisateurs.Supprimer(1); }),
              QStringLiteral("Tentative de suppression d'un article référencé : "
                             "TXiAffectations : Utilisateur -> TXiUtilisateurs[%1], "
                             "TXiAffectations : (null_ok) Suppleant -> TXiUtilisateurs[%2], "
                             "TXiAffectations : (null_ok) Roles[roLecture] -> TXiUtilisateurs[%2]")
                  .arg(a1)
                  .arg(a2));
    EXPECT_EQ(Message<EExceptionReferencementArticleSurSuppression>([&] { b.Utilisateurs.Supprimer(2); }),
              QStringLiteral("Tentative de suppression d'un article référencé : "
                             "TXiAffectations : (par_ident, null_ok) Responsable -> TXiUtilisateurs[%1]")
                  .arg(a2));
    EXPECT_EQ(Message<EExceptionArticleInexistant>([&] { b.Utilisateurs.Supprimer(9); }),
              QStringLiteral("TXiUtilisateurs Article inexistant"));
  }
  // None of the refused deletions removed anything.
  EXPECT_EQ(b.Utilisateurs.NombreArticles(), 3);
  // Once the references are gone, the deletion goes through.
  b.Affectations.Supprimer(a2);
  EXPECT_FALSE(b.Utilisateurs.EstReference(2));
  b.Utilisateurs.Supprimer(2);
  EXPECT_EQ(Message<EExceptionArticleInexistant>([&] { b.Utilisateurs.Supprimer(2); }), QStringLiteral("Article inexistant"));
  // Number 0 is never referenced, whatever holds 0.
  EXPECT_FALSE(b.Utilisateurs.EstReference(0));
  EXPECT_EQ(b.Utilisateurs.NombreReferences(0), 0);
}

TEST(TableClientServeur, ModificationsRefusees) {
  Base b;
  TXiUtilisateurs& t = b.Utilisateurs;
  Utilisateur u;
  t.Lire(1, u);
  // Changing the identifier field is refused before any other check.
  u.Ident = 2;
  EXPECT_EQ(Message<EExceptionModificationIdent>([&] { t.Modifier(1, u); }),
            QStringLiteral("Tentative de modification d'un champ protégé (ident)"));
  u.Ident = 1;
  // Collides with user 3 in the unique Code index.
  u.Code = 30;  // user 3's code
  EXPECT_EQ(Message<EExceptionModificationImpossible>([&] { t.Modifier(1, u); }),
            QStringLiteral("Erreur : modification de l'article impossible"));
  EXPECT_EQ(Message<EExceptionArticleInexistant>([&] { t.Modifier(8, u); }), QStringLiteral("Article inexistant"));
  u.Code = 11;
  t.Modifier(1, u);
  // The Code index follows the modification: code 11 now leads to number 1.
  EXPECT_EQ(t.IndexCode->RechercherEtLire(u, 0), 1u);
}

TEST(TableClientServeur, SansChampIdentCardinal) {
  // "ident" of another type, and an identifier field without index: no identifiers at all.
  struct SansIdent {
    int32_t Ident = 0;
    int32_t Valeur = 0;
  };
  const TypeChampInfo champs[] = {{"IDENT", 0, offsetof(SansIdent, Ident), &TypeInfoInteger},
                                  {"Valeur", 4, offsetof(SansIdent, Valeur), &TypeInfoInteger}};
  const TypeInfoType type{.Genre = TTypeKind::tkRecord, .Nom = "SansIdent", .Taille = 8,
                          .TailleMemoire = sizeof(SansIdent), .Champs = champs, .NombreChamps = 2};
  // The field is named IDENT but is an integer, so this table has no identifier.
  TXiClientServeur<SansIdent> sansIdent(&type);
  // The trailing 0 leaves the table without an identifier index: AIdent stays true, yet no
  // identifier is given out or looked up.
  TXiClientServeur<Utilisateur> sansIndex(&TypeUtilisateur, 0);
  EXPECT_FALSE(sansIdent.AIdent());
  EXPECT_TRUE(sansIndex.AIdent());
  const uint32_t n1 = sansIdent.Creer(SansIdent{7, 1});
  const uint32_t n2 = sansIndex.Creer(Utilisateur{7, 1, QString()});
  SansIdent s;
  sansIdent.Lire(n1, s);
  // The value written in the IDENT field is stored as given.
  EXPECT_EQ(s.Ident, 7);
  EXPECT_EQ(sansIdent.DernierIdent(), 0u);
  EXPECT_EQ(sansIndex.DernierIdent(), 0u);
  for (TXiClientServeur_* t : {static_cast<TXiClientServeur_*>(&sansIdent), static_cast<TXiClientServeur_*>(&sansIndex)}) {
    SCOPED_TRACE(t->NomClasse().toStdString());
    EXPECT_EQ(t->IndexIdent(), nullptr);
    EXPECT_EQ(t->NumeroParIdent(7), 0u);
    EXPECT_EQ(t->IdentParNumero(1), 0u);
    // Even though article 1 of sansIndex stores 7 in Ident, GetIdent reads 0.
    EXPECT_EQ(t->GetIdent(t->Donnees(t->GetArticle(1, 1))), 0u);
    EXPECT_EQ(t->NumeroParIdentExistant(0), 0u);
    EXPECT_THROW(t->NumeroParIdentExistant(7), EExceptionArticleInexistant);
  }
  // Any identifier may be written then, since none is checked.
  sansIndex.Modifier(n2, Utilisateur{8, 1, QString()});
}

TEST(TableClientServeur, TrouverIndexPrefereUnIndexUnique) {
  TXiClientServeur<Affectation> t(&TypeAffectation, 0);
  // A plain non-unique index on Utilisateur alone, declared first.
  TIndexComparaison_::Creer(t, GetDeclarationUnicite(false), [&] {
    auto c = std::make_unique<TComparateurChamps>();
    c->CreerDepuisChamps(t.GetInfosChamps(), {"Utilisateur"});
    return c;
  }());
  TIndexComparaison_* nonUnique = t.DeclarerIndex(false, {"Suppleant", "Utilisateur"});
  TIndexComparaison_* unique = t.DeclarerIndex(true, {"!Utilisateur", "Suppleant"});
  const TInfosChamps& infos = *t.GetInfosChamps();
  TInfoChamp* u = infos.GetInfoChamp("Utilisateur");
  TInfoChamp* s = infos.GetInfoChamp("Suppleant");
  TInfoChamp* r = infos.GetInfoChamp("Responsable");
  // TrouverIndex looks for an index whose first fields are the given ones in any order; at equal
  // fit the unique index wins.
  EXPECT_EQ(TrouverIndex(t, {s, u}, 2), unique);     // unique, though declared after
  EXPECT_EQ(TrouverIndex(t, {s}, 1), nonUnique);     // the unique one does not start with it
  EXPECT_EQ(TrouverIndex(t, {u}, 1), unique);        // before the plain non-unique one on it
  EXPECT_EQ(TrouverIndex(t, {r}, 1), nullptr);
  EXPECT_EQ(TrouverIndex(t, {s, u, r}, 3), nullptr);  // too few fields

  // A reference without a fitting index makes one, which the next reference on the field reuses.
  const size_t hooks = t.Hooks().size();
  // A self-reference on Responsable, a field that has no index yet, adds one internal index to the
  // hooks.
  t.AjouterReferencement(std::make_unique<TReferencementSimple>(t, true, &t, r));
  ASSERT_EQ(t.Hooks().size(), hooks + 1);
  auto* interne = dynamic_cast<TIndexComparaisonInterne_*>(t.Hooks().back().get());
  ASSERT_NE(interne, nullptr);
  EXPECT_EQ(interne->ToString(), QStringLiteral("IndexReferencement : TIndexComparaisonInterne_ [Responsable]"));
  // Same field: the internal index is reused and no hook is added.
  t.AjouterReferencement(TReferencementSimple::CreateParIdent(t, true, &t, r));
  EXPECT_EQ(t.Hooks().size(), hooks + 1);
  auto* ref = dynamic_cast<TImplReferencement*>(t.Referencements().front().get());
  EXPECT_EQ(ref->FIndexRecherche, interne);
  EXPECT_TRUE(ref->EstAutoReference());
}

TEST(TableClientServeur, AutoReferenceEtChampsInvalides) {
  TXiClientServeur<Affectation> t(&TypeAffectation);
  t.DeclarerReference("Suppleant", &t, true);
  // Both an unknown field and an array field named without an element are refused.
  EXPECT_THROW(t.DeclarerReference("Inconnu", &t, true), EExceptionErreurCreationIndex);
  EXPECT_THROW(t.DeclarerReference("Roles", &t, true), EExceptionErreurCreationIndex);  // the whole array
  // No reference is declared on Utilisateur here, so an all-zero assignment is accepted.
  const uint32_t a = t.Creer(Affectation{});
  Affectation lui;
  t.Lire(a, lui);
  lui.Suppleant = a;  // refers to itself
  t.Modifier(a, lui);
  const uint32_t b = t.Creer(Affectation{0, 0, a, 0, {0, 0}});
  // An article's reference to itself is not counted.
  EXPECT_EQ(t.NombreReferences(a), 1);  // b, not a itself
  EXPECT_EQ(Message<EExceptionReferencementArticleSurSuppression>([&] { t.Supprimer(a); }),
            QStringLiteral("Tentative de suppression d'un article référencé"));
  t.Supprimer(b);
  // Once b is gone, a's reference to itself does not block its own deletion.
  t.Supprimer(a);
  EXPECT_EQ(t.NombreArticles(), 0);
}

// A write delegate that records what it is asked and makes the change in the table.
class TDelegue : public TObjIntf, public IPersistanceXi {
 public:
  explicit TDelegue(TXiClientServeur<Utilisateur>& ATable) : FTable(ATable) {}
  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override { return TObjIntf::QueryInterface(AIID, AObjet); }
  // Neither count is tracked and both return -1, so the test frame that declares the delegate owns
  // it.
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  // Keeps the received pointer so the tests can compare it with the caller's record. The delegate
  // gives identifier 100 + DernierIdent (100 on an empty table), moves the counter to it, then
  // writes the copy.
  uint32_t Creer(void* ADonnees) override {
    FAppels << QStringLiteral("creer");
    FDernierRecu = ADonnees;
    Utilisateur u = *static_cast<const Utilisateur*>(ADonnees);
    u.Ident = 100 + FTable.DernierIdent();
    FTable.SetDernierIdent(u.Ident);
    return FTable.CreerArticle(&u);
  }
  // Passes the received buffer on unchanged, so the table writes exactly what the delegate got.
  bool Modifier(uint32_t ANumero, void* ADonnees) override {
    FAppels << QStringLiteral("modifier %1").arg(ANumero);
    FDernierRecu = ADonnees;
    return FTable.ModifierArticle(ANumero, ADonnees);
  }
  bool Supprimer(uint32_t ANumero) override {
    FAppels << QStringLiteral("supprimer %1").arg(ANumero);
    return FTable.SupprimerArticle(ANumero);
  }
  QStringList FAppels;
  const void* FDernierRecu = nullptr;
  TXiClientServeur<Utilisateur>& FTable;
};

// The delegate gets the caller's own record when it is modifiable (so that it may refresh it),
// a copy when it is not.
TEST(TableClientServeur, DelegueRecoitLEnregistrementDeLAppelant) {
  TXiUtilisateurs t;
  TDelegue delegue(t);
  t.SetDelegue(&delegue);
  TXiClientServeur_& base = t;
  Utilisateur u = U(1);
  // A modifiable record reaches the delegate at the caller's address.
  const uint32_t n = base.Creer(static_cast<void*>(&u));
  EXPECT_EQ(delegue.FDernierRecu, &u);
  const Utilisateur c = U(2);
  // A const record reaches it through a copy at another address.
  base.Creer(static_cast<const void*>(&c));
  EXPECT_NE(delegue.FDernierRecu, &c);
  t.Lire(n, u);
  base.Modifier(n, static_cast<void*>(&u));
  EXPECT_EQ(delegue.FDernierRecu, &u);
  const Utilisateur v = u;
  base.Modifier(n, static_cast<const void*>(&v));
  EXPECT_NE(delegue.FDernierRecu, &v);
  // delegue is declared after t and so is destroyed first; detaching it keeps t from holding a
  // pointer to a dead delegate.
  t.SetDelegue(nullptr);
}

TEST(TableClientServeur, DelegueDEcriture) {
  TXiUtilisateurs t;
  TDelegue delegue(t);
  // Sets the delegate through the table's interface rather than the class.
  TRef<IXiClientServeur> intf = Supports<IXiClientServeur>(static_cast<TObjIntf*>(&t));
  ASSERT_TRUE(intf);
  intf->SetDelegue(&delegue);
  EXPECT_EQ(t.GetDelegue().get(), static_cast<IPersistanceXi*>(&delegue));
  const uint32_t n = t.Creer(U(1));
  // Identifier given by the delegate: 100 + 0.
  EXPECT_EQ(t.IdentParNumero(n), 100u);
  Utilisateur u;
  t.Lire(n, u);
  u.Nom = QStringLiteral("x");
  t.Modifier(n, u);
  u.Ident = 5;
  EXPECT_THROW(t.Modifier(n, u), EExceptionModificationIdent);  // checked before the delegate
  t.Supprimer(n);
  // The refused identifier change never reached the delegate, so only one modification is
  // recorded.
  EXPECT_EQ(delegue.FAppels, (QStringList{"creer", "modifier 1", "supprimer 1"}));
  intf->SetDelegue(nullptr);
  EXPECT_FALSE(t.GetDelegue());
}

TEST(TableClientServeur, DestructionDansLUnOuLAutreOrdre) {
  for (bool cibleDAbord : {true, false}) {
    auto utilisateurs = std::make_unique<TXiUtilisateurs>();
    auto affectations = std::make_unique<TXiAffectations>(*utilisateurs);
    affectations->DeclarerReferences();
    utilisateurs->Creer(U(1));
    affectations->Creer(Affectation{0, 1, 0, 0, {0, 0}});
    if (cibleDAbord) {
      // With the user table gone, Utilisateur 9 passes the check.
      utilisateurs.reset();
      // The references forgot their target: nothing left to check against.
      EXPECT_NE(affectations->Creer(Affectation{0, 9, 0, 0, {0, 0}}), 0u);
    } else {
      // With the assignment table gone first, the user table keeps no incoming references, so user
      // 1 can be deleted.
      affectations.reset();
      EXPECT_TRUE(utilisateurs->ReferencesEntrantes().empty());
      utilisateurs->Supprimer(1);
    }
  }
}

}  // namespace

// A creation that fails with an exception (here a hook that raises) gives its identifier back too.
TEST(TableClientServeur, UneCreationEnEchecRendSonIdentifiant) {
  class THookQuiLeve : public THookXi {
   public:
    // Refuses every creation by throwing before it happens.
    bool AvantCreation(uint32_t, const void*) override { throw EInvalidOperation(QStringLiteral("refus")); }
  };
  TXiUtilisateurs t;
  t.Creer(U(1));
  t.AjouterHook(std::make_unique<THookQuiLeve>());
  // The creation fails by exception, and the counter still returns to 1.
  EXPECT_THROW(t.Creer(U(2)), EInvalidOperation);
  EXPECT_EQ(t.DernierIdent(), 1u);
  t.InitTransaction();
  EXPECT_THROW(t.Creer(U(2)), EInvalidOperation);
  EXPECT_EQ(t.DernierIdent(), 1u);
  // The rollback finds nothing to take back: the failed creation already returned its identifier.
  t.Rollback();
  EXPECT_EQ(t.DernierIdent(), 1u);
  EXPECT_EQ(t.NombreArticles(), 1);
}
