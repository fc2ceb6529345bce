/*
 * Tests that a flat list of field descriptions, built from hand-written type records for Article,
 * Point and two enum-indexed arrays, gives the right paths and offsets. CreerInfosChamps walks
 * TypeArticle and yields TInfoChamp entries, each with its memory offset, declared offset and
 * parent. The other tests use that one result for name and wildcard lookups, TComparateurChamps
 * index comparison, text contents, view filters and field differences. The last test checks
 * TDebugStream's length-prefixed string encoding against Python's and its decoding of damaged
 * buffers.
 */
#include "description_champs.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Three values, so its names become the indices of both arrays below ("Poids[Rouge]" and so on).
enum class Couleur : uint8_t { Rouge, Vert, Bleu };

struct Point {
  int32_t X = 0;
  int32_t Y = 0;
};

struct Article {
  int32_t Id = 0;
  QString Nom;
  Point Position;
  int32_t Poids[3] = {0, 0, 0};
  Point Coins[3];
  Point Centre;
};

constexpr const char* NomsCouleurs[] = {"Rouge", "Vert", "Bleu"};
// ValeurMin..ValeurMax gives three elements, one per entry of NomsCouleurs.
const TypeInfoType TypeInfoCouleurChamps{.Genre = TTypeKind::tkEnumeration, .Nom = "Couleur", .Taille = 1, .TailleMemoire = 1,
                               .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0, .ValeurMax = 2,
                               .NomsValeurs = NomsCouleurs};

// Each entry gives the name, the declared offset, the real offset through offsetof, and the type;
// the declared offsets count X and Y as 4 bytes each.
const TypeChampInfo ChampsPoint[] = {{"X", 0, offsetof(Point, X), &TypeInfoInteger},
                                     {"Y", 4, offsetof(Point, Y), &TypeInfoInteger}};
const TypeInfoType TypePoint{.Genre = TTypeKind::tkRecord, .Nom = "Point", .Taille = 8, .TailleMemoire = sizeof(Point),
                             .Champs = ChampsPoint, .NombreChamps = 2};

// A point shown as one text: its members disappear from the standard debug view.
class TStringReprPoint : public TStringReprDecl {
 public:
  // Throws on a negative X so a test can check that a failing representation is caught by its
  // caller.
  void ToStringRepr(const void* AContenu, QString& ARepr) const override {
    const auto* p = static_cast<const Point*>(AContenu);
    if (p->X < 0) throw Exception(QStringLiteral("point invalide"));
    ARepr = QStringLiteral("(%1,%2)").arg(p->X).arg(p->Y);
  }
};
const TStringReprPoint DeclReprPoint;
const TDeclarationAttribut AttributsPointAffiche[] = {AttributDefaultStringRepr(DeclReprPoint)};
// Same members as TypePoint, but the attribute gives it a text form, which hides X and Y in the
// standard view.
const TypeInfoType TypePointAffiche{.Genre = TTypeKind::tkRecord, .Nom = "PointAffiche", .Taille = 8,
                                    .TailleMemoire = sizeof(Point), .Champs = ChampsPoint, .NombreChamps = 2,
                                    .Attributs = AttributsPointAffiche, .NombreAttributs = 1};

// Index type is the colour enum, so the three elements are named rather than numbered.
const TypeInfoType TypePoids{.Genre = TTypeKind::tkArray, .Nom = "TypePoids", .Taille = 12, .TailleMemoire = 12,
                             .TypeIndex = &TypeInfoCouleurChamps, .TypeElement = &TypeInfoInteger, .NombreDimensions = 1,
                             .NombreElements = 3};
const TypeInfoType TypeCoins{.Genre = TTypeKind::tkArray, .Nom = "TypeCoins", .Taille = 24,
                             .TailleMemoire = 3 * sizeof(Point), .TypeIndex = &TypeInfoCouleurChamps, .TypeElement = &TypePoint,
                             .NombreDimensions = 1, .NombreElements = 3};

// Declared offsets follow the declared sizes, not the C++ layout: Nom counts 4 bytes while a
// QString may use more, so only FOffset uses offsetof. Centre at 52 = Coins at 28 plus 3 points of
// 8, and 52 + 8 gives Taille 60.
const TypeChampInfo ChampsArticle[] = {
    {"Id", 0, offsetof(Article, Id), &TypeInfoInteger},
    {"Nom", 4, offsetof(Article, Nom), &TypeInfoUnicodeString},
    {"Position", 8, offsetof(Article, Position), &TypePoint},
    {"Poids", 16, offsetof(Article, Poids), &TypePoids},
    {"Coins", 28, offsetof(Article, Coins), &TypeCoins},
    {"Centre", 52, offsetof(Article, Centre), &TypePointAffiche},
};
const TypeInfoType TypeArticle{.Genre = TTypeKind::tkRecord, .Nom = "Article", .Taille = 60,
                               .TailleMemoire = sizeof(Article), .Champs = ChampsArticle, .NombreChamps = 6};

// Turns null entries into "(nil)" so result lists that hold null pointers still compare as plain
// string lists.
QStringList Noms(const std::vector<TInfoChamp*>& AChamps) {
  QStringList noms;
  for (const TInfoChamp* c : AChamps) noms << (c ? c->FNomChamp : QStringLiteral("(nil)"));
  return noms;
}

}  // namespace

// Expected order is depth first: each record or array comes just before its members, and array
// elements take their enum names.
TEST(DescriptionChamps, CheminsEtOffsets) {
  auto infos = CreerInfosChamps(&TypeArticle);
  const QStringList attendus = {
      "Id",         "Nom",          "Position",       "Position.X",     "Position.Y",     "Poids",
      "Poids[Rouge]", "Poids[Vert]", "Poids[Bleu]",   "Coins",          "Coins[Rouge]",   "Coins[Rouge].X",
      "Coins[Rouge].Y", "Coins[Vert]", "Coins[Vert].X", "Coins[Vert].Y", "Coins[Bleu]",  "Coins[Bleu].X",
      "Coins[Bleu].Y", "Centre",     "Centre.X",       "Centre.Y"};
  EXPECT_EQ(Noms(infos->GetListeChamps()), attendus);

  struct Cas {
    const char* nom;
    std::size_t memoire;
    int32_t declare;
    const TInfoChamp* parent;
  };
  const TInfoChamp* position = infos->GetInfoChamp(QStringLiteral("Position"));
  // Declared offsets add up along the path: Position.Y is 8 + 4 = 12, Poids[Bleu] is 16 + 2 * 4 =
  // 24, Coins[Vert].Y is 28 + 8 + 4 = 40.
  const Cas cas[] = {
      {"Position.Y", offsetof(Article, Position) + offsetof(Point, Y), 12, position},
      {"Poids[Bleu]", offsetof(Article, Poids) + 2 * sizeof(int32_t), 24, infos->GetInfoChamp("Poids")},
      {"Coins[Vert].Y", offsetof(Article, Coins) + sizeof(Point) + offsetof(Point, Y), 40,
       infos->GetInfoChamp("Coins[Vert]")},
  };
  for (const Cas& c : cas) {
    const TInfoChamp* champ = infos->GetInfoChamp(QString::fromUtf8(c.nom));
    ASSERT_NE(champ, nullptr) << c.nom;
    EXPECT_EQ(champ->FOffset, int32_t(c.memoire)) << c.nom;
    EXPECT_EQ(champ->FOffsetDeclare, c.declare) << c.nom;
    EXPECT_EQ(champ->FParent, c.parent) << c.nom;
  }
  // An array field keeps its index enum's names.
  EXPECT_EQ(infos->GetInfoChamp("Poids")->FValeursEnum, QStringList({"Rouge", "Vert", "Bleu"}));
  EXPECT_EQ(infos->GetInfoChamp("Position.Y")->ToString(), QStringLiteral("Position.Y @12 : tkInteger"));
  EXPECT_TRUE(infos->ToString().startsWith(QStringLiteral("Id @0 : tkInteger; Nom @4 : tkUString; ")));
}

// Lookups ignore case, also inside brackets; an unknown name or a null container gives nullptr.
TEST(DescriptionChamps, RecherchesParNom) {
  auto infos = CreerInfosChamps(&TypeArticle);
  EXPECT_EQ(infos->GetInfoChamp(QStringLiteral("position.x")), infos->GetInfoChamp(QStringLiteral("Position.X")));
  EXPECT_NE(infos->GetInfoChamp(QStringLiteral("POIDS[VERT]")), nullptr);
  EXPECT_EQ(infos->GetInfoChamp(QStringLiteral("Inconnu")), nullptr);
  EXPECT_EQ(TInfosChamps::GetInfoChamp(nullptr, QStringLiteral("Id")), nullptr);

  // "[*]" expands to every element, and a path after it applies to each one.
  EXPECT_EQ(Noms(infos->GetChamps(QStringLiteral("Poids[*]"))),
            QStringList({"Poids[Rouge]", "Poids[Vert]", "Poids[Bleu]"}));
  EXPECT_EQ(Noms(infos->GetChamps(QStringLiteral("coins[*].y"))),
            QStringList({"Coins[Rouge].Y", "Coins[Vert].Y", "Coins[Bleu].Y"}));
  // An unknown array under a wildcard gives nothing, while an unknown plain name gives one null
  // entry.
  EXPECT_TRUE(infos->GetChamps(QStringLiteral("Inconnu[*]")).empty());
  EXPECT_EQ(Noms(infos->GetChamps(QStringLiteral("Inconnu"))), QStringList({"(nil)"}));
  EXPECT_TRUE(CreerInfosChamps(nullptr)->GetListeChamps().empty());
}

TEST(DescriptionChamps, ComparateurDIndex) {
  auto infos = CreerInfosChamps(&TypeArticle);
  TComparateurChamps comparateur;
  // A "!" prefix makes the field descending; names are matched without case and shown in their
  // declared spelling.
  comparateur.CreerDepuisChamps(infos.get(), {QStringLiteral("nom"), QStringLiteral("!Id")});
  EXPECT_EQ(comparateur.ToString(), QStringLiteral("[Nom, !Id]"));

  Article a, b;
  a.Nom = QStringLiteral("dupont");
  b.Nom = QStringLiteral("DUPONT");
  a.Id = 1;
  b.Id = 2;
  // "dupont" and "DUPONT" tie without case, so Id decides; 1 before 2 in descending order gives 1.
  EXPECT_EQ(comparateur.ComparerArticles(&a, &b), 1);     // same name without case, Id descending
  EXPECT_EQ(comparateur.ComparerArticles(&a, &b, 1), 0);  // first field only
  b.Nom = QStringLiteral("Martin");
  EXPECT_EQ(comparateur.ComparerArticles(&a, &b), -1);
  // CompareContenus lists every field that differs, even once the first field has already decided
  // the order.
  EXPECT_EQ(Noms(comparateur.CompareContenus(&a, &b)), QStringList({"Nom", "Id"}));

  // Unknown name, field without comparer: the error, and no field left.
  struct Cas {
    const char* nom;
    QString message;
  };
  const Cas erreurs[] = {
      {"Absent", QStringLiteral("Erreur lors de la création de l'index : Champ \"Absent\" inexistant ou infos RTTI "
                                "non renseignées ! : ")},
      {"Position", QStringLiteral("Erreur lors de la création de l'index : par de comparateur pour le champ "
                                  "\"Position\"")},
  };
  for (const Cas& e : erreurs) {
    try {
      comparateur.CreerDepuisChamps(infos.get(), {QStringLiteral("Id"), QString::fromUtf8(e.nom)});
      ADD_FAILURE() << e.nom;
    } catch (const EExceptionErreurCreationIndex& ex) {
      EXPECT_EQ(ex.Message(), e.message);
    }
    // After a failure the comparer is left with no field, not with the ones it had read before the
    // bad name.
    EXPECT_EQ(comparateur.FNbChamps, 0);
    EXPECT_TRUE(comparateur.GetChamps().empty());
  }

  // From descriptions: ascending, nil kept as an entry without comparer.
  comparateur.CreerDepuisInfosChamps({infos->GetInfoChamp("Poids[Vert]"), nullptr, infos->GetInfoChamp("Position")});
  EXPECT_EQ(comparateur.ToString(), QStringLiteral("[Poids[Vert], (nil), Position]"));
  a = Article();
  b = Article();
  b.Position.Y = 9;
  EXPECT_EQ(comparateur.ComparerArticles(&a, &b), 0);
  EXPECT_EQ(Noms(comparateur.CompareContenus(&a, &b)), QStringList({"Position"}));
  EXPECT_TRUE(comparateur.CompareContenusGaranti(&a, &b).empty());
  b.Poids[1] = -1;
  // Poids[Vert] is the first key: 0 against -1 gives 1.
  EXPECT_EQ(comparateur.ComparerArticles(&a, &b), 1);
}

TEST(DescriptionChamps, ContenusEtFiltres) {
  auto infos = CreerInfosChamps(&TypeArticle);
  Article a;
  a.Id = 7;
  a.Nom = QStringLiteral("Zoé");
  a.Centre = {3, 4};
  EXPECT_EQ(infos->GetInfoChamp("Nom")->StrContenuChamp(&a), QStringLiteral("Zoé"));
  EXPECT_EQ(infos->GetInfoChamp("Centre")->StrContenuChamp(&a), QStringLiteral("(3,4)"));
  // The true argument puts each field name before its content, so Id gives "Id:7".
  EXPECT_EQ(infos->StrContenu(&a, true).first(), QStringLiteral("Id:7"));
  a.Centre.X = -1;
  // The throw from TStringReprPoint for X = -1 becomes this fixed text, not an escaping exception.
  EXPECT_EQ(infos->GetInfoChamp("Centre")->StrContenuChamp(&a),
            QStringLiteral("<Invalide, exception dans TInfoChamp.StrContenuChamp>"));

  // Standard view: Position (no text form) is replaced by its members; Centre (text form) hides them.
  QStringList noms;
  infos->AjouterNomsChamps(noms, TypeModeFiltreChamps::mfStd);
  QStringList seuls;
  // Each entry may carry more after a space; only the first word, the path, is kept.
  for (const QString& n : noms) seuls << n.section(QLatin1Char(' '), 0, 0);
  EXPECT_TRUE(seuls.contains("Position.X"));
  EXPECT_FALSE(seuls.contains("Position"));
  EXPECT_TRUE(seuls.contains("Centre"));
  EXPECT_FALSE(seuls.contains("Centre.X"));
  EXPECT_TRUE(seuls.contains("Poids"));  // an array is not a record
  QStringList tous;
  // mfRaw keeps all fields, one name per description.
  infos->AjouterNomsChamps(tous, TypeModeFiltreChamps::mfRaw);
  EXPECT_EQ(tous.size(), int(infos->GetListeChamps().size()));

  QStringList inexistant;
  // Gives one "<>" per field in the same filtered view, so it lines up with the names.
  infos->AjouterContenuInexistant(inexistant, TypeModeFiltreChamps::mfStd);
  EXPECT_EQ(inexistant, QStringList(noms.size(), QStringLiteral("<>")));

  // Differences: strings by value, records through their members.
  Article b = a;
  b.Nom = QString(QStringLiteral("Zo")) + QStringLiteral("é");  // same text, another buffer
  EXPECT_TRUE(infos->CompareContenus(&a, &b).empty());
  b.Coins[2].X = 1;
  // A difference deep in an array reports the array, the element and the member.
  EXPECT_EQ(Noms(infos->CompareContenus(&a, &b)), QStringList({"Coins", "Coins[Bleu]", "Coins[Bleu].X"}));
}

TEST(DescriptionChamps, FluxDeDebogage) {
  TDebugStream flux;
  const QStringList chaines = {QStringLiteral("Id @0 : tkInteger"), QString(), QStringLiteral("Zoé ∑")};
  // Each string is written as a little-endian 32-bit byte length followed by its UTF-8 bytes, as
  // the Python script below also writes it; the empty string gives a length of zero.
  for (const QString& c : chaines) flux.AjouterChaine(c);
  EXPECT_EQ(TDebugStream::Decoder(flux.Octets()), chaines);

  // The bytes as an independent encoder writes them.
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import struct,sys\n"
                               "out=b''\n"
                               "for s in ['Id @0 : tkInteger','','Zo\\u00e9 \\u2211']:\n"
                               "  b=s.encode('utf-8'); out+=struct.pack('<i',len(b))+b\n"
                               "sys.stdout.write(out.hex())")});
  // The 30-second limit keeps a stuck interpreter from hanging the run.
  ASSERT_TRUE(python.waitForFinished(30000));
  EXPECT_EQ(flux.Octets().toHex(), python.readAllStandardOutput());

  // Truncated or hostile data: whole entries only, nothing read past the end.
  QByteArray coupe = flux.Octets();
  // Cutting two bytes breaks the last entry only, so the empty second string still decodes.
  coupe.chop(2);
  EXPECT_EQ(TDebugStream::Decoder(coupe), chaines.mid(0, 2));
  // The length prefix asks for more bytes than follow, so nothing is decoded.
  const QByteArray enorme = QByteArray::fromHex("ffffff7f41");
  EXPECT_TRUE(TDebugStream::Decoder(enorme).isEmpty());
  // The first entry ("A") decodes; the negative length after it stops decoding.
  const QByteArray negatif = QByteArray::fromHex("01000000" "41" "feffffff");
  EXPECT_EQ(TDebugStream::Decoder(negatif), QStringList({"A"}));
  // Two bytes cannot hold a length prefix.
  EXPECT_TRUE(TDebugStream::Decoder(QByteArray::fromHex("0100")).isEmpty());
}
