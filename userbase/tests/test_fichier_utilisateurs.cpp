// The user-base file: the choice of reader by the first 16 bits, the product and version checks of
// the current header on the golden files of the independent Python writer, and the rewrite that
// keeps the replaced file as "<name>.profils.bak" (and an older-version file once more).

#include "aide_vecteurs_utilisateurs.h"
#include "exceptions.h"
#include "fichier_utilisateurs.h"
#include "lecteurs_versions_utilisateurs.h"
#include "resultat.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Looks up a golden file of the Python writer by name; an unknown name yields an empty array,
// which the reader choice below treats like any non-current start.
QByteArray Vecteur(const char* ANom) { return VecteursFichierUtilisateurs().value(QString::fromLatin1(ANom)); }

// Only the current signature selects the current reader; an older file, two bytes of another
// signature followed by garbage, and an empty stream all fall back to the older reader.
TEST(FichierUtilisateurs, ChoixDuLecteurParLesPremiersOctets) {
  TRef<IListeNetFormatterClass> liste(Creer<TListeNetFormatterClassBaseUtilisateurs>());
  EXPECT_EQ(liste->GetClasseParDefaut(), &ClasseNetFormatterBaseUtilisateurs);
  const struct {
    QByteArray Octets;
    TypeClasseNetFormatter Classe;
  } cas[] = {
      {Vecteur("courant"), &ClasseNetFormatterBaseUtilisateurs},
      {Vecteur("ancien_p1_u1"), &ClasseNetFormatterBaseUtilisateursAncienne},
      {QByteArray("\x56\x01garbage", 9), &ClasseNetFormatterBaseUtilisateursAncienne},
      {QByteArray(), &ClasseNetFormatterBaseUtilisateursAncienne},
  };
  for (const auto& c : cas) {
    // QBuffer needs a non-const QByteArray, and the table entry is const, so each case reads from
    // its own copy.
    QByteArray copie = c.Octets;
    QBuffer flux(&copie);
    flux.open(QIODevice::ReadOnly);
    TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &flux, false);
    EXPECT_EQ(liste->ClasseFormatter(f, QStringLiteral(".profils")), c.Classe);
    uint8_t genre = 0;
    TypeVersion version;
    TypeClasseNetFormatter classe = nullptr;
    const int32_t format = liste->InfosFormatter(f, QStringLiteral(".profils"), genre, version, classe);
    EXPECT_EQ(format, NumeroFormatFichierUtilisateurs);
    if (c.Classe == &ClasseNetFormatterBaseUtilisateurs)
      EXPECT_EQ(version, TypeVersion({3, 0, 2, 0}));
    else
      EXPECT_EQ(version, TypeVersion({1, 0, 0, 0}));
    // Each formatter is created for one case and released before the next buffer goes out of
    // scope.
    f->Liberer();
  }
}

// The headers of the Python writer's current files, read without a base.
TEST(FichierUtilisateurs, ControleDuNomDeProduit) {
  // A lower-case product name is accepted, while another product is refused by an exception whose
  // message holds the expected text.
  const struct {
    const char* Vecteur;
    const char* Erreur;  // nullptr: accepted
  } cas[] = {
      {"courant", nullptr},
      {"courant_produit_minuscules", nullptr},
      {"courant_autre_produit", "Fichier profils avec mauvais nom de produit"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Vecteur);
    QByteArray octets = Vecteur(c.Vecteur);
    QBuffer flux(&octets);
    flux.open(QIODevice::ReadOnly);
    auto* f = Creer<TNetFormatterBaseUtilisateurs>(&ClasseNetFormatterBaseUtilisateurs, TEncoding::UTF8, &flux, nullptr);
    QString message;
    try {
      TRef<IErreur> erreur;
      // An accepted header throws nothing, so message stays empty; the formatter is released after
      // the catch on both paths.
      f->LireEnteteFichier(erreur);
    } catch (const Exception& e) {
      message = e.Message();
    }
    f->Liberer();
    if (c.Erreur) EXPECT_TRUE(message.contains(QString::fromUtf8(c.Erreur))) << message.toStdString();
    else EXPECT_TRUE(message.isEmpty()) << message.toStdString();
  }
  // With no base, "KRV" is refused and the mixed-case "Orbalis" is accepted.
  EXPECT_FALSE(ProduitAccepteParBase(nullptr, QStringLiteral("KRV")));
  EXPECT_TRUE(ProduitAccepteParBase(nullptr, QStringLiteral("Orbalis")));
}

TEST(FichierUtilisateurs, LePythonRelitSesFichiers) {
  QTemporaryDir dossier;
  const QString nom = dossier.filePath(QStringLiteral("ZevUdaOb2012.profils"));
  QFile f(nom);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Vecteur("courant"));
  f.close();
  QString erreur;
  // The Python reader returns an empty object on failure and puts its reason in erreur.
  const QJsonObject lu = LireFichierUtilisateursPython(nom, &erreur);
  ASSERT_FALSE(lu.isEmpty()) << erreur.toStdString();
  EXPECT_EQ(lu.value(QStringLiteral("produit")).toString(), QStringLiteral("ORBALIS"));
  // A truncated file is refused by the reader too.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Keeping only the first 500 bytes must make the reader fail with a message about truncation.
  f.write(Vecteur("courant").left(500));
  f.close();
  EXPECT_TRUE(LireFichierUtilisateursPython(nom, &erreur).isEmpty());
  EXPECT_TRUE(erreur.contains(QStringLiteral("tronqué")));
}

TEST(FichierUtilisateurs, NomsDesCopies) {
  // Both copy names keep the directory and append a suffix to the full file name: ".bak" for the
  // previous copy and ".ancien.bak" for the older-version original.
  EXPECT_EQ(TNetFichierParametresUtilisateurs::NomCopiePrecedente(QStringLiteral("/d/ZevUdaOb2012.profils")),
            QStringLiteral("/d/ZevUdaOb2012.profils.bak"));
  EXPECT_EQ(TNetFichierParametresUtilisateurs::NomCopieAncienneVersion(QStringLiteral("/d/ZevUdaOb2012.profils")),
            QStringLiteral("/d/ZevUdaOb2012.profils.ancien.bak"));
}

}  // namespace
