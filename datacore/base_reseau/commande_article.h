#pragma once
// The article modification command (alias "MA"): one change made to a network table (net_xi.h),
// carried to the command journal and to the peers. It holds the kind of change and the article as
// the table puts it on the wire (TArticleNetXiSerialise: identifier, then the container value).
//
// After the part of every modification command (the table's name), the kind (32-bit) and the
// article, written as an object by a separate binary formatter over a memory stream, then appended
// as a stream (32-bit size, then its bytes). Read from a request, the article's bytes are kept and
// decoded on the first demand for its container or identifier; read from the journal, they are
// decoded at once.
//
// Applying the command changes the table directly (no reference check, no right): such commands
// are applied only when the base replays its own journal. Received from a peer, the command is
// refused.

#include "chaines_ressources.h"
#include "commandes.h"
#include "net_xi.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <memory>

ORB_CHAINE_RESSOURCE(SCommandeArticleSansTable, "CommandeArticle", "SCommandeArticleSansTable",
                     "Commande de modification d'article sans table réseau");
ORB_CHAINE_RESSOURCE(SCommandeArticleRefuseeDuPair, "CommandeArticle", "SCommandeArticleRefuseeDuPair",
                     "Commande de modification d'article refusée : elle ne vient pas du journal de la base");

class TNetXi;

// One article of a network table as it travels: its identifier, then the format number of the
// table's serialiser, then the container value. Its content begins with the one-byte header.
class TArticleNetXiSerialise : public TObjetSerialisable {
  ORB_CLASSE(TArticleNetXiSerialise)
 public:
  // Empty, waiting to be read (the table comes from the reader, or from SetTable).
  explicit TArticleNetXiSerialise(bool ALibererAZero = false) : TObjetSerialisable(ALibererAZero) {}
  // From article ANumero of the table (nothing is read for 0).
  TArticleNetXiSerialise(TNetXi* ATable, uint32_t ANumero);

  TNetXi* Table() const { return FTable.get(); }
  void SetTable(TNetXi* ATable);
  uint32_t Ident() const { return FIdent; }
  TConteneurParametre* Conteneur() const { return FConteneur.get(); }

  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // Needs the table (SetTable); a missing table raises.
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;

 protected:
  ~TArticleNetXiSerialise() override = default;

 private:
  void CreerConteneur();

  // Counted: a table let go of while the article waits (in a command not yet sent) stays whole.
  TRef<TNetXi> FTable;
  std::unique_ptr<TGestionnaireConteneurs> FGestionnaire;
  std::unique_ptr<TConteneurParametre> FConteneur;
  uint32_t FIdent = 0;
};

class TCommandeModificationArticle : public TCommandeModification {
  ORB_CLASSE(TCommandeModificationArticle)
 public:
  explicit TCommandeModificationArticle(bool ALibererAZero = false);
  // Made from article ANumero of the table (nothing is read for 0), with the kind (masked with
  // 0x7F).
  TCommandeModificationArticle(TNetXi* ATable, uint32_t ANumero, int32_t AGenre);

  static TRef<IMetaInfo> MetaInfoAlias();
  TRef<IMetaInfo> GetMetaInfoAlias() const override { return MetaInfoAlias(); }

  int32_t GetGenre() const { return FGenre; }
  TNetXi* GetTable() const;
  // Decode a deferred article first (once).
  TConteneurParametre* GetConteneur();
  uint32_t GetIdent();
  // An article read from a request waits to be decoded.
  bool DecodageEnAttente() const { return FLectureDifferee != nullptr; }

  // Applied by the table (TraiterCommande), only while the base replays its journal; otherwise
  // refused with an error result.
  void Traiter(TRef<IResultat>& AResultat) override;

  void SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserCommandePlusFormat(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserCommandeAvantArticleNetXiSerialise(IFormatter* AFormateur,
                                                     TypeClasseFormatSerialisation AFormat) override;

 protected:
  ~TCommandeModificationArticle() override;

 private:
  // The kind and the article after the modification command's part.
  void EcrireArticle(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat);
  void LireGenre(IFormatter* AFormateur);
  // Reads the article's stream; with ADiffere it is kept for later, otherwise decoded now.
  void LireArticle(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat, bool ADiffere);
  void DecoderArticle();
  void LibererLectureDifferee() noexcept;

  int32_t FGenre = 0;
  // The table the command names, counted for as long as the command lives.
  TRef<TNetXi> FTable;
  TArticleNetXiSerialise* FArticle = nullptr;
  TBinaryFormatter* FLectureDifferee = nullptr;
  TypeClasseFormatSerialisation FFormatDiffere = nullptr;
};
