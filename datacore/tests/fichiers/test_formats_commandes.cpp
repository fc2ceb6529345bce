/*
 * Tests how objects are read and written under the command-file formats. The three test classes
 * offer different sets of serialization interfaces, and every method records in a shared TJournal
 * which form was called and with which format. When an object lacks the interface of an older
 * format, reading uses the current command form. An object with only the complete form is read and
 * written through it. Writing in an older format is refused before the object is touched. Format
 * meta-information is also looked up by name.
 */
#include "aide_formatteur.h"
#include "formats_commandes.h"
#include "meta_info.h"
#include "objet_serialisable.h"

#include <gtest/gtest.h>

namespace {

// Records which of its journal forms was used, and with which format.
struct TJournal {
  // Name of the last form called; empty when none ran.
  QString Forme;
  // Format the form received; null when none ran.
  TypeClasseFormatSerialisation Format = nullptr;
};

// Offers the current command form and the complete form, but none of the older ones.
class TCommandeActuelle : public TObjetInterfacable, public IFSFichierCommandes, public IFSComplet {
  ORB_INTERFACES(TObjetInterfacable, IFSFichierCommandes, IFSComplet)
 public:
  explicit TCommandeActuelle(TJournal& AJournal) : TObjetInterfacable(true), FJournal(AJournal) {}
  // Writes one length-prefixed string, which the writing test compares byte for byte.
  void SerialiserCommande(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    Noter(QStringLiteral("SerialiserCommande"), AFormat);
    AFormatter->WriteString(QStringLiteral("Utilisateurs"));
  }
  void DeserialiserCommande(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    Noter(QStringLiteral("DeserialiserCommande"), AFormat);
    // Reads the string into FNom, which consumes the reader's bytes.
    AFormatter->ReadString(FNom);
  }
  void Serialiser(IFormatter*, TypeClasseFormatSerialisation AFormat) override { Noter(QStringLiteral("Serialiser"), AFormat); }
  void Deserialiser(IFormatter*, TypeClasseFormatSerialisation AFormat) override {
    Noter(QStringLiteral("Deserialiser"), AFormat);
  }
  QString FNom;

 protected:
  // Overwrites the journal, so only the last call is kept.
  void Noter(const QString& AForme, TypeClasseFormatSerialisation AFormat) {
    FJournal.Forme = AForme;
    FJournal.Format = AFormat;
  }
  TJournal& FJournal;
};

// Adds the two older command forms on top of the current one.
class TCommandeToutesFormes : public TCommandeActuelle,
                              public IFSFichierCommandesPlusFormat,
                              public IFSFichierCommandesAvantArticleNetXiSerialise {
  ORB_INTERFACES(TCommandeActuelle, IFSFichierCommandesPlusFormat, IFSFichierCommandesAvantArticleNetXiSerialise)
 public:
  using TCommandeActuelle::TCommandeActuelle;
  void DeserialiserCommandePlusFormat(IFormatter*, TypeClasseFormatSerialisation AFormat) override {
    Noter(QStringLiteral("PlusFormat"), AFormat);
  }
  void DeserialiserCommandeAvantArticleNetXiSerialise(IFormatter*, TypeClasseFormatSerialisation AFormat) override {
    Noter(QStringLiteral("AvantArticleNetXiSerialise"), AFormat);
  }
};

// Only the complete form.
class TObjetCompletFormatsCommandes : public TObjetInterfacable, public IFSComplet {
  // Offers only the complete form.
  ORB_INTERFACES(TObjetInterfacable, IFSComplet)
 public:
  explicit TObjetCompletFormatsCommandes(TJournal& AJournal) : TObjetInterfacable(true), FJournal(AJournal) {}
  void Serialiser(IFormatter*, TypeClasseFormatSerialisation AFormat) override {
    FJournal = {QStringLiteral("Serialiser"), AFormat};
  }
  void Deserialiser(IFormatter*, TypeClasseFormatSerialisation AFormat) override {
    FJournal = {QStringLiteral("Deserialiser"), AFormat};
  }

 private:
  TJournal& FJournal;
};

// Reading must pick the object's own form for each format, or fall back to DeserialiserCommande,
// then Deserialiser, and must pass the format on unchanged.
TEST(FormatsCommandes, ChaqueFormatLitParSaProprePorteOuCommeLeFormatActuel) {
  const struct {
    const char* Objet;
    TypeClasseFormatSerialisation Format;
    const char* Forme;
  } cas[] = {
      {"actuelle", TFSFichierCommandes::Classe(), "DeserialiserCommande"},
      {"actuelle", TFSFichierCommandesPlusFormat::Classe(), "DeserialiserCommande"},
      {"actuelle", TFSFichierCommandesAvantArticleNetXiSerialise::Classe(), "DeserialiserCommande"},
      {"toutes", TFSFichierCommandes::Classe(), "DeserialiserCommande"},
      {"toutes", TFSFichierCommandesPlusFormat::Classe(), "PlusFormat"},
      {"toutes", TFSFichierCommandesAvantArticleNetXiSerialise::Classe(), "AvantArticleNetXiSerialise"},
      {"complet", TFSFichierCommandes::Classe(), "Deserialiser"},
      {"complet", TFSFichierCommandesPlusFormat::Classe(), "Deserialiser"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(testing::Message() << c.Objet << " / " << c.Format->NomClasse());
    TJournal journal;
    TRef<IInterface> objet;
    const QString genre = QString::fromUtf8(c.Objet);
    if (genre == "actuelle")
      objet = Creer<TCommandeActuelle>(journal)->CommeInterface();
    else if (genre == "toutes")
      objet = Creer<TCommandeToutesFormes>(journal)->CommeInterface();
    else
      objet = Creer<TObjetCompletFormatsCommandes>(journal)->CommeInterface();
    // A reader over a length prefix of 12 and the 12 characters that follow it, freed through
    // Liberer.
    std::unique_ptr<TBinaryFormatter, void (*)(TBinaryFormatter*)> lecteur(
        LecteurSur<TBinaryFormatter>(QByteArray("\x0c\0\0\0Utilisateurs", 16)), [](TBinaryFormatter* f) { f->Liberer(); });
    DeserialiserObjet(c.Format, objet.get(), lecteur->CommeFormatter());
    EXPECT_EQ(journal.Forme, QString::fromUtf8(c.Forme));
    EXPECT_EQ(journal.Format, c.Format);
  }
}

TEST(FormatsCommandes, LeFormatActuelEcritEtLesAnciensRefusentDEcrire) {
  TJournal journal;
  TRef<IInterface> commande(Creer<TCommandeActuelle>(journal)->CommeInterface());
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
  SerialiserObjet(TFSFichierCommandes::Classe(), commande.get(), f.Formatter());
  EXPECT_EQ(journal.Forme, QStringLiteral("SerialiserCommande"));
  EXPECT_EQ(f.Octets(), QByteArray("\x0c\0\0\0Utilisateurs", 16));

  TRef<IInterface> complet(Creer<TObjetCompletFormatsCommandes>(journal)->CommeInterface());
  // An object without the command form is written through Serialiser, which receives a
  // TFSComplet-kind format instead of the command format.
  SerialiserObjet(TFSFichierCommandes::Classe(), complet.get(), f.Formatter());
  EXPECT_EQ(journal.Forme, QStringLiteral("Serialiser"));
  EXPECT_TRUE(EstFormat<TFSComplet>(journal.Format));

  for (TypeClasseFormatSerialisation ancien :
       {TFSFichierCommandesPlusFormat::Classe(), TFSFichierCommandesAvantArticleNetXiSerialise::Classe()}) {
    SCOPED_TRACE(ancien->NomClasse());
    // Cleared so that an empty Forme afterwards proves no method was called.
    journal = {};
    try {
      // Older formats throw before reaching any method of the object.
      SerialiserObjet(ancien, commande.get(), f.Formatter());
      ADD_FAILURE() << "pas d'exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("L'écriture dans un ancien format n'est pas supportée"));
    }
    EXPECT_TRUE(journal.Forme.isEmpty());
    // Both older formats still count as kinds of TFSFichierCommandes.
    EXPECT_TRUE(EstFormat<TFSFichierCommandes>(ancien));
  }
}

TEST(FormatsCommandes, LesFormatsSontConnusParLeurNom) {
  // Upper-case, mixed and lower-case spellings must all be found, so the lookup ignores case.
  for (const char* nom :
       {"TFSFICHIERCOMMANDES", "TFSFichierCommandesPlusFormat", "tfsfichiercommandesavantarticlenetxiserialise"}) {
    SCOPED_TRACE(nom);
    EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom(QString::fromUtf8(nom)));
  }
}

}  // namespace
