#include "aide_formatteur.h"
#include "attributs_types.h"
#include "formatteur.h"
#include "formatteur_binaire.h"
#include "objet_serialisable.h"
#include "resultat.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// A serialisable class with content, honouring the free-at-zero Boolean, and an undeclared parent.
class TEssaiParent : public TObjetSerialisable {
  ORB_CLASSE(TEssaiParent)
 public:
  using TObjetSerialisable::TObjetSerialisable;
};

int GEssaisDetruits = 0;
class TEssaiObjet : public TEssaiParent {
  ORB_CLASSE(TEssaiObjet)
 public:
  using TEssaiParent::TEssaiParent;
  int32_t FNombre = 0;
  QString FTexte;

  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TEssaiParent::Serialiser(AFormatter, AFormat);
    EcrireEnTete(AFormatter);
    AFormatter->WriteInteger(FNombre);
    AFormatter->WriteString(FTexte);
  }
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TEssaiParent::Deserialiser(AFormatter, AFormat);
    LireEnTete(AFormatter);
    AFormatter->ReadInteger(FNombre);
    AFormatter->ReadString(FTexte);
  }

 protected:
  ~TEssaiObjet() override { ++GEssaisDetruits; }
};
ORB_DEFINIR_CLASSE(TEssaiParent, TObjetSerialisable, &ConstruireObjet<TEssaiParent>)
ORB_DEFINIR_CLASSE(TEssaiObjet, TEssaiParent, &ConstruireObjet<TEssaiObjet>)

// An exception of these tests only.
ORB_DECLARER_EXCEPTION_SERIALISABLE(EEssaiException, EExceptionSerialisable)
ORB_DEFINIR_CLASSE(EEssaiException, EExceptionSerialisable, &ConstruireException<EEssaiException>)


}  // namespace

TEST(ObjetSerialisable, DeclarationUniqueEtParentSansFabrique) {
  TRef<IMetaInfoClasse> meta = DeclarerMetaInfoClasse<TEssaiObjet>();
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->GetNom(), QStringLiteral("TESSAIOBJET"));
  EXPECT_EQ(DeclarerMetaInfoClasse<TEssaiObjet>().get(), meta.get());
  auto* extensible = dynamic_cast<TObjetInterfacableExtensible*>(meta.get());
  ASSERT_NE(extensible, nullptr);
  EXPECT_EQ(extensible->NombreExtensions(), 2u);  // two factories, registered once
  EXPECT_TRUE(Supports<IInstanciateurObjetSerialisable>(meta));

  // The parent exists as the child's parent, without factory, until it is declared itself.
  TRef<IMetaInfoClasse> parent = meta->GetMetaInfoParent();
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->GetNom(), QStringLiteral("TESSAIPARENT"));
  EXPECT_FALSE(Supports<IInstanciateur>(parent));
  EXPECT_EQ(DeclarerMetaInfoClasse<TEssaiParent>().get(), parent.get());
  EXPECT_TRUE(Supports<IInstanciateur>(parent));
}

// A class known to the registry without its factory (as a parent is), then written: the write
// declares the factory, and what the writers keep of the class follows the registry's later
// changes (a new name clashing with the class's).
class TEssaiRetenu : public TObjetSerialisable {
  ORB_CLASSE(TEssaiRetenu)
 public:
  using TObjetSerialisable::TObjetSerialisable;
};
ORB_DEFINIR_CLASSE(TEssaiRetenu, TObjetSerialisable, &ConstruireObjet<TEssaiRetenu>)

TEST(ObjetSerialisable, ClasseRetenueSuitLeRegistre) {
  TRef<IMetaInfoClasse> meta = TSingletonMetaInfo::GetMetaInfoClasse(&TEssaiRetenu::DescripteurClasse);
  ASSERT_TRUE(meta);
  ASSERT_FALSE(Supports<IInstanciateur>(meta));
  auto ecrire = [] {
    TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true, nullptr, false);
    TRef<TEssaiRetenu> objet(Creer<TEssaiRetenu>(true));
    f->EcrireInterface(objet->CommeInterface(), TFSComplet::Classe());
    f->EcrireInterface(objet->CommeInterface(), TFSComplet::Classe());
    return f.Octets();
  };
  auto lire = [](const QByteArray& AOctets) {
    QByteArray copie = AOctets;
    QBuffer tampon(&copie);
    tampon.open(QIODevice::ReadOnly);
    TFormateurEssai<TBinaryFormatter> l(TEncoding::UTF8, true, &tampon, false);
    l->LireInterface(TFSComplet::Classe(), &TEssaiRetenu::DescripteurClasse);
    return l->LireInterface(TFSComplet::Classe(), &TEssaiRetenu::DescripteurClasse);
  };
  const QByteArray octets = ecrire();
  EXPECT_TRUE(Supports<IInstanciateur>(meta));
  EXPECT_TRUE(dynamic_cast<TEssaiRetenu*>(lire(octets).get()));
  auto* extensible = dynamic_cast<TObjetInterfacableExtensible*>(meta.get());
  ASSERT_NE(extensible, nullptr);
  EXPECT_EQ(extensible->NombreExtensions(), 2u);

  // Another meta information under the class's name: the class is still the same meta information
  // and written the same way, but its name no longer reads.
  const uint64_t avant = TSingletonMetaInfo::GenerationNoms();
  TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{3F0A9E51-2C7B-4D16-8E4A-91B5C0D2E7F3}"), QStringLiteral("EssaiNomConcurrent"),
                                  {QStringLiteral("TEssaiRetenu")});
  EXPECT_NE(TSingletonMetaInfo::GenerationNoms(), avant);
  EXPECT_EQ(DeclarerMetaInfoClasse<TEssaiRetenu>().get(), meta.get());
  EXPECT_EQ(ecrire(), octets);
  EXPECT_EQ(extensible->NombreExtensions(), 2u);
  EXPECT_THROW(lire(octets), Exception);
}

TEST(ObjetSerialisable, FabriqueEtLiberationAZero) {
  TRef<IInstanciateur> fabrique = Supports<IInstanciateur>(DeclarerMetaInfoClasse<TEssaiObjet>());
  ASSERT_TRUE(fabrique);
  GEssaisDetruits = 0;
  TObject* objet = fabrique->Instancier();
  auto* essai = dynamic_cast<TEssaiObjet*>(objet);
  ASSERT_NE(essai, nullptr);
  EXPECT_FALSE(essai->LibererAZero());
  {
    TRef<IInterface> reference(InterfaceInstance(objet));
  }
  EXPECT_EQ(GEssaisDetruits, 0);  // the last reference does not free it
  LibererInstance(objet);
  EXPECT_EQ(GEssaisDetruits, 1);

  TRef<IInstanciateurObjetSerialisable> serialisable =
      Supports<IInstanciateurObjetSerialisable>(DeclarerMetaInfoClasse<TEssaiObjet>());
  {
    TRef<IInterface> libre(InterfaceInstance(serialisable->InstancierSerialisable(true)));
  }
  EXPECT_EQ(GEssaisDetruits, 2);
}

TEST(ObjetSerialisable, AllerRetourDUnObjet) {
  DeclarerMetaInfoClasse<TEssaiObjet>();
  TEssaiObjet* source = Creer<TEssaiObjet>(true);
  TRef<IInterface> garde(source->CommeInterface());
  source->FNombre = -7;
  source->FTexte = QStringLiteral("Zoé");
  const QByteArray octets = EcrireObjetBinaire(garde.get());
  // The upper-case class name, the one-byte header, then the content.
  const QByteArray attendu = QByteArray::fromHex("0b000000") + "TESSAIOBJET" + QByteArray::fromHex("00" "f9ffffff" "04000000") +
                             QByteArray("Zo\xc3\xa9");
  EXPECT_EQ(octets.toHex(), attendu.toHex());

  qint64 reste = -1;
  TObject* lu = LireObjetBinaire(octets, &reste);
  EXPECT_EQ(reste, 0);
  auto* essai = dynamic_cast<TEssaiObjet*>(lu);
  ASSERT_NE(essai, nullptr);
  EXPECT_EQ(essai->FNombre, -7);
  EXPECT_EQ(essai->FTexte, QStringLiteral("Zoé"));
  LibererInstance(lu);
}

TEST(ObjetSerialisable, AllerRetourDUneException) {
  DeclarerMetaInfoClasse<EEssaiException>();
  EEssaiException source(QStringLiteral("Échec « réseau »"));
  // Counting references never frees an exception.
  EXPECT_EQ(source.InterfaceObjet()->_AddRef(), 1);
  EXPECT_EQ(source.InterfaceObjet()->_Release(), 1);
  EXPECT_EQ(source.NomClasse(), QStringLiteral("EEssaiException"));

  const QByteArray octets = EcrireObjetBinaire(source.InterfaceObjet());
  EXPECT_TRUE(octets.startsWith(QByteArray::fromHex("0f000000") + "EESSAIEXCEPTION"));
  TObject* lu = LireObjetBinaire(octets);
  auto* exception = dynamic_cast<EExceptionSerialisable*>(lu);
  ASSERT_NE(exception, nullptr);
  try {
    exception->Lever();
  } catch (const EEssaiException& e) {
    EXPECT_EQ(e.Message(), source.Message());
  } catch (...) {
    ADD_FAILURE() << "classe perdue";
  }
  LibererInstance(lu);
}

TEST(ObjetSerialisable, EnTeteDUnOctet) {
  QBuffer tampon;
  tampon.open(QIODevice::ReadWrite);
  TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &tampon, false);
  EcrireEnTete(f);
  f->WriteInteger(5);
  EXPECT_EQ(tampon.data().toHex(), QByteArray("0005000000"));
  tampon.seek(0);
  LireEnTete(f);
  int32_t valeur = 0;
  f->ReadInteger(valeur);
  EXPECT_EQ(valeur, 5);
  f->Liberer();
}

TEST(ObjetSerialisable, LectureHostile) {
  DeclarerMetaInfoClasse<TEssaiObjet>();
  // Unknown name, or a registered class outside the expected family: refused before creation.
  const QByteArray inconnu = QByteArray::fromHex("08000000") + "TINCONNU";
  EXPECT_THROW(LireObjetBinaire(inconnu), Exception);
  EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom(QStringLiteral("TINCONNU")));

  GEssaisDetruits = 0;
  TEssaiObjet* source = Creer<TEssaiObjet>(true);
  TRef<IInterface> garde(source->CommeInterface());
  const QByteArray octets = EcrireObjetBinaire(garde.get());
  QByteArray copie = octets;
  QBuffer tampon(&copie);
  tampon.open(QIODevice::ReadOnly);
  TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &tampon, false);
  EXPECT_THROW(f->LireInterface(TFSComplet::Classe(), &TResultat::DescripteurClasse), Exception);
  f->Liberer();
  EXPECT_EQ(GEssaisDetruits, 0);  // nothing was created

  // A truncated content: the read error, and the half-read object freed.
  EXPECT_THROW(LireObjetBinaire(octets.left(octets.size() - 2)), EReadError);
  EXPECT_EQ(GEssaisDetruits, 1);
}

TEST(ObjetSerialisable, SerialiseursDuRegistreDesTypes) {
  // Found by kind: a short string travels as an ordinary string and is cut to 255 when read.
  TSerialiseur_ courte = TInfosGlobalesSerialiseurs::GetInfo(&TypeInfoShortString, TypeInfoShortString.Taille);
  ASSERT_NE(courte, nullptr);
  QBuffer tampon;
  tampon.open(QIODevice::ReadWrite);
  TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &tampon, false);
  QString longue(300, QLatin1Char('x'));
  TSerialiseur_ chaine = TInfosGlobalesSerialiseurs::GetInfo(&TypeInfoUnicodeString, TypeInfoUnicodeString.Taille);
  ASSERT_NE(chaine, nullptr);
  EXPECT_EQ(chaine(false, &longue, f), 304);
  tampon.seek(0);
  uint8_t valeur[256] = {};
  EXPECT_EQ(courte(true, valeur, f), 304);
  EXPECT_EQ(valeur[0], 255);
  EXPECT_EQ(valeur[255], uint8_t('x'));
  f->Liberer();

  // Exact types answer before kinds; an integer of one byte gets a serialiser of its own width.
  EXPECT_NE(TInfosGlobalesSerialiseurs::GetInfo(&TypeInfoCardinal, 4), nullptr);
  const TypeInfoType octet{.Genre = TTypeKind::tkInteger, .Nom = "Octet", .Taille = 1, .TailleMemoire = 1,
                           .TypeOrdinal = TOrdType::otUByte};
  EXPECT_EQ(TInfosGlobalesSerialiseurs::CalculerInfo(&octet, 1), TInfosGlobalesSerialiseurs::SerialiseursParGenre().Byte);
  const TypeInfoType enumeration{.Genre = TTypeKind::tkEnumeration, .Nom = "Enum", .Taille = 1, .TailleMemoire = 1};
  EXPECT_EQ(TInfosGlobalesSerialiseurs::CalculerInfo(&enumeration, 1), nullptr);
}
