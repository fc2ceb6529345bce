/*
 * Implements the article modification command and the serialisable article it carries. Built from
 * a table, the article reads the row into a container through the table's serialiser. Writing a
 * command puts the kind, then the article object encoded by a separate binary formatter into a
 * memory buffer, which is appended as a stream or as size plus bytes. LireArticle copies those
 * bytes into an inner formatter held in FLectureDifferee, and DecoderArticle decodes them either
 * at once or on the first demand. Traiter refuses the command unless the table's base options
 * carry the replay flag.
 */
#include "commande_article.h"

#include "format.h"
#include "formatteur_binaire.h"
#include "meta_info.h"

ORB_DEFINIR_CLASSE(TArticleNetXiSerialise, TObjetSerialisable, &ConstruireObjet<TArticleNetXiSerialise>)
ORB_DEFINIR_COMMANDE_MODIFICATION(TCommandeModificationArticle, TCommandeModification)

namespace {
// The name under which the article travels as an object.
const QString& NomArticleSerialise() {
  // Built on the first call only; DecoderArticle compares the read meta info's name against it
  // without regard to case.
  static const QString nom = QStringLiteral("TARTICLENETXISERIALISE");
  return nom;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TArticleNetXiSerialise

TArticleNetXiSerialise::TArticleNetXiSerialise(TNetXi* ATable, uint32_t ANumero) : TObjetSerialisable(false) {
  SetTable(ATable);
  // Without a table, with number 0 or without a container, the article stays empty with FIdent 0.
  if (!ATable || ANumero == 0 || !FConteneur) return;
  TXiClientServeur_* table = ATable->Table();
  // The borrowed buffer is returned on both the failing and the normal path, so a missing article
  // or a serialisation error does not keep it.
  void* donnees = table->PrendreBuffer(true);
  try {
    if (!table->Lire(ANumero, donnees)) throw EExceptionArticleInexistant(table, ANumero);
    FIdent = table->GetIdent(donnees);
    // A null result counts as success; only a result flagged as an error raises.
    TRef<IResultat> r = ATable->EcrireArticle(donnees, FConteneur.get(), ANumero, false);
    if (r && r->EstErreur()) throw EExceptionSerialisationArticle(r);
  } catch (...) {
    table->RendreBuffer(donnees, true);
    throw;
  }
  table->RendreBuffer(donnees, true);
}

void TArticleNetXiSerialise::SetTable(TNetXi* ATable) {
  // Same table and a container already made: nothing to rebuild.
  if (ATable == FTable.get() && FConteneur) return;
  // The old container is emptied by the serialiser of the table that made it, before the pointers
  // change.
  if (FConteneur && FTable && FTable->Serialisateur()) FTable->Serialisateur()->ViderConteneur(FConteneur.get(), true);
  // The container is released before its manager, matching member destruction, where FConteneur,
  // declared later, goes first.
  FConteneur.reset();
  FGestionnaire.reset();
  FTable = TRef<TNetXi>(ATable);
  CreerConteneur();
}

void TArticleNetXiSerialise::CreerConteneur() {
  // With no table or serialiser no container exists, and Serialiser or Deserialiser will then
  // raise.
  if (!FTable || !FTable->Serialisateur()) return;
  FGestionnaire = std::make_unique<TGestionnaireConteneurs>();
  FConteneur = FTable->Serialisateur()->CreerConteneur(FGestionnaire.get(), FTable->NomConteneur());
}

void TArticleNetXiSerialise::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Serialiser(AFormatter, AFormat);
  if (!FTable || !FConteneur) throw Exception(LireChaine(SCommandeArticleSansTable));
  EcrireEnTete(AFormatter);
  // Order: identifier, serialiser format number, container value; Deserialiser reads the same
  // three in this order.
  AFormatter->WriteCardinal(FIdent);
  AFormatter->WriteInteger(FTable->NumeroFormatSerialisateur());
  FTable->EcrireValeurConteneur(AFormatter, FConteneur.get());
}

void TArticleNetXiSerialise::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Deserialiser(AFormatter, AFormat);
  if (!FTable || !FConteneur) throw Exception(LireChaine(SCommandeArticleSansTable));
  LireEnTete(AFormatter);
  AFormatter->ReadCardinal(FIdent);
  int32_t format = 0;
  // The format number is read to stay in step with what Serialiser wrote; the container is then
  // read with the table's current serialiser.
  AFormatter->ReadInteger(format);
  FTable->LireValeurConteneur(AFormatter, FConteneur.get());
}

// ---------------------------------------------------------------------------------------------
// TCommandeModificationArticle

TCommandeModificationArticle::TCommandeModificationArticle(bool ALibererAZero) : TCommandeModification(ALibererAZero) {}

TCommandeModificationArticle::TCommandeModificationArticle(TNetXi* ATable, uint32_t ANumero, int32_t AGenre)
    : TCommandeModification(ATable), FGenre(AGenre & 0x7F), FTable(ATable) {
  FArticle = Creer<TArticleNetXiSerialise>(ATable, ANumero);
}

TCommandeModificationArticle::~TCommandeModificationArticle() {
  // The pending inner formatter goes first; the article is owned through a raw pointer and
  // released with Liberer.
  LibererLectureDifferee();
  if (FArticle) FArticle->Liberer();
}

TRef<IMetaInfo> TCommandeModificationArticle::MetaInfoAlias() {
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{51FE3DCF-49BA-482C-843B-55AB0950D83A}"), QStringLiteral("MA"));
}

TNetXi* TCommandeModificationArticle::GetTable() const {
  // FTable is set by the table constructor or by LireArticle; otherwise the data object of the
  // base command is used, and it is nil when that object is not a network table.
  return FTable ? FTable.get() : dynamic_cast<TNetXi*>(GetDonnee());
}

TConteneurParametre* TCommandeModificationArticle::GetConteneur() {
  // Nil when no article exists.
  DecoderArticle();
  return FArticle ? FArticle->Conteneur() : nullptr;
}

uint32_t TCommandeModificationArticle::GetIdent() {
  DecoderArticle();
  return FArticle ? FArticle->Ident() : 0;
}

void TCommandeModificationArticle::Traiter(TRef<IResultat>& AResultat) {
  TNetXi* table = GetTable();
  if (!table) throw Exception(LireChaine(SCommandeArticleSansTable));
  // The command changes the table without any check: only the base's own journal, replayed while
  // the base is read, may apply it.
  if ((table->OptionsBase() & OptionNetBaseRejeu) == 0) {
    // The refusal comes back as an error result, not an exception.
    AResultat = TRef<IResultat>(CreerErreur(LireChaine(SCommandeArticleRefuseeDuPair)));
    return;
  }
  TCommandeModification::Traiter(AResultat);
}

void TCommandeModificationArticle::LibererLectureDifferee() noexcept {
  // Clearing both fields before Liberer makes later calls, such as the one in the destructor, do
  // nothing.
  if (!FLectureDifferee) return;
  TBinaryFormatter* f = FLectureDifferee;
  FLectureDifferee = nullptr;
  FFormatDiffere = nullptr;
  f->Liberer();
}

// --- Writing ---------------------------------------------------------------------------------------

void TCommandeModificationArticle::EcrireArticle(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  // A command read from a request holds no article content until decoded, so decoding comes first.
  DecoderArticle();
  AFormateur->WriteInteger(FGenre);
  auto* memoire = new QBuffer();
  memoire->open(QIODevice::ReadWrite);
  TBinaryFormatter* f = Creer<TBinaryFormatter>(AFormateur->GetEncoding(), true, memoire, true);
  try {
    // A null interface is written when there is no article.
    f->EcrireInterface(FArticle ? FArticle->CommeInterface() : nullptr, AFormat);
    // A binary target takes the buffer as a stream; any other gets a 32-bit size and the bytes,
    // for example 40 then 40 bytes. LireArticle reads both forms.
    if (TRef<IBinaryFormatter> binaire = Supports<IBinaryFormatter>(AFormateur)) {
      binaire->EcrireFlux(memoire);
    } else {
      const QByteArray octets = memoire->data();
      AFormateur->WriteInteger(int32_t(octets.size()));
      AFormateur->WriteBytes(octets.constData(), int32_t(octets.size()));
    }
  } catch (...) {
    // The inner formatter is released on both paths.
    f->Liberer();
    throw;
  }
  f->Liberer();
}

void TCommandeModificationArticle::SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  // The base part comes first and the kind and article after it, the order the Deserialiser
  // methods read back.
  TCommandeModification::SerialiserRequete(AFormateur, AFormat);
  EcrireArticle(AFormateur, AFormat);
}

void TCommandeModificationArticle::SerialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeModification::SerialiserCommande(AFormateur, AFormat);
  EcrireArticle(AFormateur, AFormat);
}

// --- Reading ---------------------------------------------------------------------------------------

void TCommandeModificationArticle::LireGenre(IFormatter* AFormateur) {
  int32_t genre = 0;
  AFormateur->ReadInteger(genre);
  FGenre = genre & 0x7F;
}

void TCommandeModificationArticle::LireArticle(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                                               bool ADiffere) {
  // An earlier pending read and article are dropped, so a second read replaces them.
  LibererLectureDifferee();
  if (FArticle) {
    FArticle->Liberer();
    FArticle = nullptr;
  }
  auto* memoire = new QBuffer();
  memoire->open(QIODevice::ReadWrite);
  TBinaryFormatter* f = Creer<TBinaryFormatter>(AFormateur->GetEncoding(), true, memoire, true);
  try {
    if (TRef<IBinaryFormatter> binaire = Supports<IBinaryFormatter>(AFormateur)) {
      // A negative answer from LireFlux means the read failed.
      if (binaire->LireFlux(memoire) < 0) throw EReadError(LireChaine(SReadError));
    } else {
      int32_t taille = 0;
      // A negative size or a failed read raises; a size of 0 copies nothing.
      if (AFormateur->ReadInteger(taille) < 0 || taille < 0) throw EReadError(LireChaine(SReadError));
      // Read in pieces, so that a size from the stream reserves no more than the bytes really there.
      QByteArray morceau;
      for (int32_t reste = taille; reste > 0;) {
        // For example, 150000 bytes are read as 65536, 65536, then 18928.
        const int32_t n = std::min<int32_t>(reste, 65536);
        morceau.resize(n);
        if (AFormateur->ReadBytes(morceau.data(), n) < 0) throw EReadError(LireChaine(SReadError));
        memoire->write(morceau);
        reste -= n;
      }
    }
    // Rewound so decoding starts at the article's first byte.
    memoire->seek(0);
    // The inner formatter reads with the outer formatter's context.
    f->SetContexte(AFormateur->GetContexte().get());
  } catch (...) {
    f->Liberer();
    throw;
  }
  // The table named by the part just read is held from now on.
  FTable = TRef<TNetXi>(dynamic_cast<TNetXi*>(GetDonnee()));
  FArticle = Creer<TArticleNetXiSerialise>();
  // SetTable makes the container that decoding fills; with a nil table it has none and decoding
  // raises.
  FArticle->SetTable(FTable.get());
  // From here the inner formatter is released by DecoderArticle or by LibererLectureDifferee.
  FLectureDifferee = f;
  FFormatDiffere = AFormat;
  // Request reads wait for GetConteneur, GetIdent or a write; command reads decode now.
  if (!ADiffere) DecoderArticle();
}

void TCommandeModificationArticle::DecoderArticle() {
  if (!FLectureDifferee) return;
  TBinaryFormatter* f = FLectureDifferee;
  const TypeClasseFormatSerialisation format = FFormatDiffere;
  // Decoded once, whatever the outcome.
  FLectureDifferee = nullptr;
  FFormatDiffere = nullptr;
  try {
    int32_t compte = 0;
    TRef<IMetaInfo> meta = f->LireMetaInfo(compte);
    // The stream must start with the article class's meta info, otherwise a read error is raised.
    if (!meta || meta->GetNom().compare(NomArticleSerialise(), Qt::CaseInsensitive) != 0)
      throw EReadError(LireChaine(SReadError));
    // FArticle exists here: LireArticle creates it before it sets FLectureDifferee.
    DeserialiserObjet(format, FArticle->CommeInterface(), f->CommeFormatter());
  } catch (...) {
    // The inner formatter is released even when decoding fails, and no decode remains pending.
    f->Liberer();
    throw;
  }
  f->Liberer();
}

void TCommandeModificationArticle::DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeModification::DeserialiserRequete(AFormateur, AFormat);
  LireGenre(AFormateur);
  // Read from a request: the article waits to be decoded.
  LireArticle(AFormateur, AFormat, true);
}

void TCommandeModificationArticle::DeserialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeModification::DeserialiserCommande(AFormateur, AFormat);
  LireGenre(AFormateur);
  // Command forms decode the article at once.
  LireArticle(AFormateur, AFormat, false);
}

void TCommandeModificationArticle::DeserialiserCommandePlusFormat(IFormatter* AFormateur,
                                                                  TypeClasseFormatSerialisation AFormat) {
  TCommandeModification::DeserialiserCommandePlusFormat(AFormateur, AFormat);
  LireGenre(AFormateur);
  LireArticle(AFormateur, AFormat, false);
}

void TCommandeModificationArticle::DeserialiserCommandeAvantArticleNetXiSerialise(IFormatter* AFormateur,
                                                                                TypeClasseFormatSerialisation AFormat) {
  TCommandeModification::DeserialiserCommandeAvantArticleNetXiSerialise(AFormateur, AFormat);
  LireGenre(AFormateur);
  LireArticle(AFormateur, AFormat, false);
}
