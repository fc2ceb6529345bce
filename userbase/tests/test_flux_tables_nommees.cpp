// The user base as a peer fetches it: the stream of the named tables alone (no server profile
// travels, only the profiles' extra state) against the whole-base stream, read back by the real
// base reader; and the article numbers of a service's parameters, whose serialiser finds its table
// through the serialisation context of a real network base.

#include "aide_gestionnaire_utilisateurs.h"
#include "fichier_base.h"
#include "formatteur_binaire.h"
#include "net_tables_utilisateurs.h"
#include "serialiseurs.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

class FluxTablesNommees : public EnvironnementBaseUtilisateurs {
 protected:
  static uint32_t CreerUtilisateur(TBaseXiUtilisateurs* ABaseXi, const QString& ALogin) {
    TXiUtilisateur* table = ABaseXi->GetTableUtilisateur();
    TypeUtilisateur u;
    table->InitialiserArticle(u);
    u.LoginUtilisateur.SetValeur(ALogin);
    u.Nom = ALogin.toLower();
    return table->Creer(u);
  }
  static QStringList Logins(TBaseXiUtilisateurs* ABaseXi) {
    QStringList logins;
    TXiUtilisateur* table = ABaseXi->GetTableUtilisateur();
    for (uint32_t n : table->GetNumerosArticles()) {
      TypeUtilisateur u;
      if (table->EssayerLire(n, u)) logins << u.LoginUtilisateur.GetValeur();
    }
    logins.sort();
    return logins;
  }
  // The stream EcrireFlux writes.
  static QByteArray Flux(IGestionNetBaseUtilisateurs* AGestionnaire, bool ANommees) {
    QBuffer flux;
    flux.open(QIODevice::ReadWrite);
    AGestionnaire->EcrireFlux(&flux, ANommees);
    return flux.data();
  }

  // What one stream holds, read back as a peer reads it: the base block into a temporary base by
  // the real reader, then the extra state.
  struct TContenu {
    QStringList Logins;
    QStringList Profils;
    QByteArray Bloc;
    uint32_t Marqueur = 0;
    uint32_t NombreProfils = 0;
    std::vector<uint32_t> IdentsEtat;
    bool ToutLu = false;
  };
  TContenu Analyser(IGestionNetBaseUtilisateurs* AGestionnaire, const QByteArray& AOctets) {
    TContenu contenu;
    QBuffer flux;
    flux.setData(AOctets);
    flux.open(QIODevice::ReadOnly);
    {
      // The block alone, as its bytes.
      TBinaryFormatterWithSize* f = Creer<TBinaryFormatterWithSize>(TEncoding::UTF8, true, &flux, false);
      QBuffer bloc;
      bloc.open(QIODevice::ReadWrite);
      f->LireFlux(&bloc);
      contenu.Bloc = bloc.data();
      f->Liberer();
    }
    flux.seek(0);
    TBinaryFormatterWithSize* f = Creer<TBinaryFormatterWithSize>(TEncoding::UTF8, true, &flux, false);
    TBaseTemporaireUtilisateurs temporaire;
    AGestionnaire->CreerBaseTemporaire(temporaire);
    TRef<IErreur> erreur;
    temporaire.NetBase()->LireDepuisFlux(f, nullptr, erreur);
    EXPECT_FALSE(erreur) << (erreur ? qPrintable(erreur->GetMessage()) : "");
    contenu.Logins = Logins(temporaire.BaseXi());
    TXiProfilServeur* profils = temporaire.BaseXi()->GetTableProfilServeur();
    for (uint32_t n : profils->GetNumerosArticles()) {
      TypeProfilServeur p;
      if (profils->EssayerLire(n, p)) contenu.Profils << p.Nom;
    }
    f->ReadLongWord(contenu.Marqueur);
    f->ReadLongWord(contenu.NombreProfils);
    for (uint32_t i = 0; i < contenu.NombreProfils && i < 100; ++i) {
      uint32_t ident = 0;
      bool charge = false, enService = false;
      double heure = 0;
      f->ReadLongWord(ident);
      f->ReadBoolean(charge);
      f->ReadBoolean(enService);
      f->ReadDateTime(heure);
      contenu.IdentsEtat.push_back(ident);
    }
    contenu.ToutLu = flux.bytesAvailable() == 0;
    f->Liberer();
    return contenu;
  }
};

TEST_F(FluxTablesNommees, SeulesLesTablesNommeesEtLEtatDesProfils) {
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(true));
  const uint32_t profil = CreerProfil(g->GetBaseXi(), QStringLiteral("Planning secret"), QStringLiteral("49404"));
  ASSERT_NE(profil, 0u);
  TypeProfilServeur p;
  ASSERT_TRUE(g->GetBaseXi()->GetTableProfilServeur()->EssayerLire(profil, p));
  // A change made after the file was written (journalled, not yet in the file's image) travels too.
  ASSERT_NE(CreerUtilisateur(g->GetBaseXi(), QStringLiteral("DUPONT")), 0u);
  const QStringList logins = Logins(g->GetBaseXi());
  ASSERT_TRUE(logins.contains(QStringLiteral("DUPONT")));

  const TContenu entier = Analyser(g.get(), Flux(g.get(), false));
  const TContenu nommees = Analyser(g.get(), Flux(g.get(), true));

  // The whole base carries the profile; the named tables do not, in any form.
  EXPECT_TRUE(entier.Profils.contains(QStringLiteral("Planning secret")));
  EXPECT_TRUE(entier.Bloc.contains("ProfilServeur"));
  EXPECT_TRUE(nommees.Profils.isEmpty()) << qPrintable(nommees.Profils.join(','));
  EXPECT_FALSE(nommees.Bloc.contains("ProfilServeur"));
  for (const QString& texte : {QStringLiteral("Planning secret"), QStringLiteral("49404")}) {
    EXPECT_FALSE(nommees.Bloc.contains(texte.toUtf8())) << qPrintable(texte);
    EXPECT_FALSE(nommees.Bloc.contains(QByteArray(reinterpret_cast<const char*>(texte.utf16()), texte.size() * 2)))
        << qPrintable(texte);
  }
  for (const char* table : {"Tessaly", "GroupeUtilisateurs", "Utilisateur", "AffectationUtilisateur"})
    EXPECT_TRUE(nommees.Bloc.contains(table)) << table;
  EXPECT_LT(nommees.Bloc.size(), entier.Bloc.size());
  // The four tables come whole, the last change included.
  EXPECT_EQ(nommees.Logins, logins);
  EXPECT_EQ(entier.Logins, logins);
  // Both end with the profiles' extra state, the same.
  for (const TContenu* c : {&entier, &nommees}) {
    EXPECT_EQ(c->Marqueur, MarqueurEtatSupplementaire);
    EXPECT_EQ(c->NombreProfils, 1u);
    EXPECT_EQ(c->IdentsEtat, std::vector<uint32_t>{p.Ident});
    EXPECT_TRUE(c->ToutLu);
  }
}

// The article-number serialiser of a service parameter, read with the serialisation context of
// the user base's network base, finds the users' table there (the context gives the network
// table of that name) and carries numbers as identifiers.
TEST_F(FluxTablesNommees, NumeroArticleParLeContexteDeLaBaseReseau) {
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(true));
  TXiUtilisateur* utilisateurs = g->GetBaseXi()->GetTableUtilisateur();
  const uint32_t numero = CreerUtilisateur(g->GetBaseXi(), QStringLiteral("DUPONT"));
  ASSERT_NE(numero, 0u);
  TRef<IContexteSerialisation> contexte = g->GetNetBase()->GetFichier()->Contexte();
  ASSERT_TRUE(contexte);

  TRef<ISerialisateurParametre> ecrit(Creer<TSerialisateurNumeroArticle>(utilisateurs, NomNetTableUtilisateur));
  TBinaryFormatter* ecrivain = Creer<TBinaryFormatter>(TEncoding::UTF8, true);
  ecrivain->EcrireInterface(ecrit.get(), TFSComplet::Classe());
  const QByteArray octets = static_cast<QBuffer*>(ecrivain->TCustomFormatter::GetStream())->data();
  ecrivain->Liberer();

  QBuffer tampon;
  tampon.setData(octets);
  tampon.open(QIODevice::ReadOnly);
  TBinaryFormatter* lecteur = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &tampon, false);
  lecteur->SetContexte(contexte.get());
  TRef<ISerialisateurParametre> lu =
      Supports<ISerialisateurParametre>(lecteur->LireInterface(TFSComplet::Classe(), &TSerialisateurParametre::DescripteurClasse));
  lecteur->Liberer();
  ASSERT_TRUE(lu);
  auto* article = dynamic_cast<TSerialisateurNumeroArticle*>(lu.get());
  ASSERT_NE(article, nullptr);
  EXPECT_EQ(article->Table(), static_cast<TXiClientServeur_*>(utilisateurs));

  // A value through it: the number goes as the user's identifier and comes back as the number.
  TypeUtilisateur u;
  ASSERT_TRUE(utilisateurs->EssayerLire(numero, u));
  TGestionnaireConteneurs gestionnaire;
  auto conteneur = lu->CreerConteneur(&gestionnaire, QStringLiteral("aNumero"));
  conteneur->FValeur.Cardinal = numero;
  TBinaryFormatter* valeur = Creer<TBinaryFormatter>(TEncoding::UTF8, true);
  lu->Ecrire(conteneur.get(), valeur->CommeFormatter(), false);
  const QByteArray octetsValeur = static_cast<QBuffer*>(valeur->TCustomFormatter::GetStream())->data();
  valeur->Liberer();
  ASSERT_EQ(octetsValeur.size(), 4);
  EXPECT_EQ(qFromLittleEndian<uint32_t>(octetsValeur.constData()), u.Ident);
  QBuffer entree;
  entree.setData(octetsValeur);
  entree.open(QIODevice::ReadOnly);
  TBinaryFormatter* relu = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &entree, false);
  conteneur->FValeur.Cardinal = 0;
  lu->Lire(conteneur.get(), relu->CommeFormatter(), false);
  relu->Liberer();
  EXPECT_EQ(conteneur->FValeur.Cardinal, numero);
}

}  // namespace
