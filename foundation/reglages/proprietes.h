#pragma once
// The property tree: named, typed values addressed by dotted paths (Fenetre.Position.X is the child
// X of the sub-tree Position of the sub-tree Fenetre). Options, saved formats and settings are built
// as such trees and handed to a saver (TSauvegardeur) that writes them to or reads them from a file.
//
// Values have value semantics: a tree owns its children, a value read from it is a copy (a sub-tree
// read as a value is a deep copy), and storing a value copies it. Children are kept sorted by name,
// names compared without case by the system's one text comparison.

#include "chaines_ressources.h"
#include "exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

class QIODevice;
class TProprietes;

// The kinds of values; the ordinal is what the messages print.
enum TypeTypeProp : uint8_t {
  tvInteger = 0,
  tvCardinal = 1,
  tvInt64 = 2,
  tvExtended = 3,
  tvString = 4,
  tvBoolean = 5,
  tvProprietes = 6,
  tvSet = 7,
  tvBlob = 8,
  tvTDateTime = 9,
};

// A set of up to 256 elements: bit i of byte i div 8 for element i.
using TypeByteSet = std::array<uint8_t, 32>;

// A date and time as stored: days since 30 December 1899, the fraction being the time of day.
struct TDateTimeProp {
  double Valeur = 0;
};

// A byte block value (distinct from a text).
struct TBlobProp {
  QByteArray Octets;
};

ORB_DECLARER_EXCEPTION(EExceptionPropriete, Exception)
ORB_DECLARER_EXCEPTION(EExceptionProprieteTypeMismatch, EExceptionPropriete)
ORB_DECLARER_EXCEPTION(EExceptionProprieteInexistante, EExceptionPropriete)
ORB_DECLARER_EXCEPTION(EExceptionProprietePathInvalide, EExceptionPropriete)
ORB_DECLARER_EXCEPTION(EExceptionSauvegardeur, EExceptionPropriete)

// A typed value.
class TypeValeurProp {
 public:
  TypeValeurProp() = default;  // the Integer 0
  TypeValeurProp(int32_t AValeur) : FValeur(std::in_place_index<tvInteger>, AValeur) {}
  TypeValeurProp(uint32_t AValeur) : FValeur(std::in_place_index<tvCardinal>, AValeur) {}
  TypeValeurProp(int64_t AValeur) : FValeur(std::in_place_index<tvInt64>, AValeur) {}
  TypeValeurProp(long double AValeur) : FValeur(std::in_place_index<tvExtended>, AValeur) {}
  TypeValeurProp(TDateTimeProp AValeur) : FValeur(std::in_place_index<tvTDateTime>, AValeur.Valeur) {}
  TypeValeurProp(const QString& AValeur) : FValeur(std::in_place_index<tvString>, AValeur.toUtf8()) {}
  TypeValeurProp(bool AValeur) : FValeur(std::in_place_index<tvBoolean>, AValeur) {}
  TypeValeurProp(const TProprietes& AValeur);
  TypeValeurProp(TProprietes&& AValeur);
  TypeValeurProp(const TypeByteSet& AValeur) : FValeur(std::in_place_index<tvSet>, AValeur) {}
  TypeValeurProp(const TBlobProp& AValeur) : FValeur(std::in_place_index<tvBlob>, AValeur.Octets) {}
  // A text is never taken for a Boolean, and a double must say whether it is an Extended or a date.
  TypeValeurProp(const char*) = delete;
  TypeValeurProp(double) = delete;

  TypeValeurProp(const TypeValeurProp& AAutre);
  TypeValeurProp(TypeValeurProp&& AAutre) noexcept;
  TypeValeurProp& operator=(const TypeValeurProp& AAutre);
  TypeValeurProp& operator=(TypeValeurProp&& AAutre) noexcept;
  ~TypeValeurProp();

  TypeTypeProp TypeProp() const { return TypeTypeProp(FValeur.index()); }

  // Each conversion checks the stored kind (EExceptionProprieteTypeMismatch otherwise).
  int32_t AsInteger() const;
  uint16_t AsWord() const { return uint16_t(AsInteger()); }
  uint8_t AsByte() const { return uint8_t(AsInteger()); }
  uint32_t AsCardinal() const;
  int64_t AsInt64() const;
  long double AsExtended() const;
  double AsTDateTime() const;
  QString AsString() const;
  const QByteArray& VString() const;  // the UTF-8 bytes of a text
  bool AsBoolean() const;
  const TProprietes& AsProprietes() const;
  TProprietes& AsProprietes();
  const TypeByteSet& AsSet() const;
  const QByteArray& AsBlob() const;
  // From a sub-tree built as an array (children _0, _1 ...).
  QList<int32_t> AsIntegers() const;
  QStringList AsStrings() const;

  // Same kind and same content (sub-trees compared child by child; texts case-sensitively).
  friend bool operator==(const TypeValeurProp& A, const TypeValeurProp& B);

 private:
  void VerifierType(TypeTypeProp AAttendu) const;
  std::variant<int32_t, uint32_t, int64_t, long double, QByteArray, bool, std::unique_ptr<TProprietes>, TypeByteSet,
               QByteArray, double>
      FValeur;
};

class TProprietes {
 public:
  enum TypeSensLiaison : uint8_t { sLire = 0, sEcrire = 1 };

  // A stored value.
  class TValeurProp {
   public:
    explicit TValeurProp(TypeValeurProp AVal) : FValeur(std::move(AVal)) {}
    static std::unique_ptr<TValeurProp> CreateIntegers(const QList<int32_t>& AValeurs);
    static std::unique_ptr<TValeurProp> CreateStrings(const QStringList& AValeurs);
    // The first ATaille bytes of ASet (at most 32), the rest zero.
    static std::unique_ptr<TValeurProp> CreateSet(int32_t ATaille, const void* ASet);
    static std::unique_ptr<TValeurProp> CreateBlob(const void* ABuffer, int32_t ATaille);
    static std::unique_ptr<TValeurProp> CreateBlobVide();
    // The rest of the stream from its current position.
    static std::unique_ptr<TValeurProp> CreateBlobFromStream(QIODevice& AStream);
    TypeValeurProp FValeur;
  };

  // What enumeration yields: a leaf's dotted path and a copy of its value.
  struct TypeCoupleEnumere {
    QString PathProp;
    TypeValeurProp ValeurProp;
  };

  // Depth-first over the leaves, in sorted order; a sub-tree is not yielded itself.
  class TEnumerateurProprietes {
   public:
    TEnumerateurProprietes(const TProprietes* AProps, const QString& APrefixe);
    bool MoveNext();
    TypeCoupleEnumere Current() const;

    const TProprietes* Props;
    int Indice = -1;
    QString Prefixe;
    std::unique_ptr<TEnumerateurProprietes> Fils;
  };

  TProprietes() = default;
  TProprietes(const TProprietes& AAutre) { CopierDepuis(AAutre); }
  TProprietes(TProprietes&&) noexcept = default;
  TProprietes& operator=(const TProprietes& AAutre);
  TProprietes& operator=(TProprietes&&) noexcept = default;
  ~TProprietes();

  // Adding: missing intermediate sub-trees are created; an existing name at the last level raises
  // the duplicate error.
  void Ajouter(const QString& APathProp, const TypeValeurProp& AVal);
  void AjouterIntegers(const QString& APathProp, const QList<int32_t>& AValeurs);
  void AjouterStrings(const QString& APathProp, const QStringList& AValeurs);
  void AjouterSet(const QString& APathProp, const void* ASet, int32_t ATaille);
  void AjouterBlob(const QString& APathProp, const void* ABuffer, int32_t ATaille);
  void AjouterBlob(const QString& APathProp, QIODevice& AStream);
  // Setting: an existing value is replaced.
  void Affecter(const QString& APathProp, const TypeValeurProp& AVal);
  void AffecterIntegers(const QString& APathProp, const QList<int32_t>& AValeurs);
  void AffecterStrings(const QString& APathProp, const QStringList& AValeurs);
  void AffecterSet(const QString& APathProp, const void* ASet, int32_t ATaille);
  void AffecterBlob(const QString& APathProp, const void* ABuffer, int32_t ATaille);
  void AffecterBlob(const QString& APathProp, QIODevice& AStream);
  // Stores a value object (behind every Ajouter and Affecter).
  void SetValeur(const QString& APathProp, std::unique_ptr<TValeurProp> AValeur, bool AModifiable);

  // The value, or ADefault when the path is absent; another kind raises the type mismatch.
  int32_t Get(const QString& APathProp, int32_t ADefault) const;
  uint32_t Get(const QString& APathProp, uint32_t ADefault) const;
  int64_t Get(const QString& APathProp, int64_t ADefault) const;
  long double Get(const QString& APathProp, long double ADefault) const;
  double Get(const QString& APathProp, TDateTimeProp ADefault) const;
  QString Get(const QString& APathProp, const QString& ADefault) const;
  bool Get(const QString& APathProp, bool ADefault) const;
  // The sub-tree held at the path (read in place), or ADefault when absent.
  const TProprietes* Get(const QString& APathProp, const TProprietes* ADefault) const;
  TProprietes* SousProprietes(const QString& APathProp);
  QString Get(const QString& APathProp, const char*) const = delete;
  QList<int32_t> GetIntegers(const QString& APathProp, const QList<int32_t>& ADefault) const;
  QStringList GetStrings(const QString& APathProp, const QStringList& ADefault) const;
  // Copies ATaille bytes (at most 32) of the stored set into ASet when present; no kind check
  // beyond refusing a value that holds no set bytes.
  bool GetSet(const QString& APathProp, void* ASet, int32_t ATaille) const;
  QByteArray GetBlob(const QString& APathProp) const;
  // Writes the block into ACible, then rewinds it; nothing when absent.
  void BlobToStream(const QString& APathProp, QIODevice& ACible) const;
  TypeValeurProp GetAvecException(const QString& APathProp) const;
  // False, without raising, when an intermediate name does not hold a sub-tree.
  bool ProprieteExiste(const QString& APathProp) const;
  bool Supprimer(const QString& APathProp, bool ASupprimerPropsVide);
  // Removes the entry and hands its sub-tree over; nullptr when absent.
  std::unique_ptr<TProprietes> DetacherSousPropriete(const QString& APathProp);

  void Lier(const QString& APathProp, int32_t& AVal, TypeSensLiaison AMode);
  void Lier(const QString& APathProp, uint32_t& AVal, TypeSensLiaison AMode);
  void Lier(const QString& APathProp, int64_t& AVal, TypeSensLiaison AMode);
  void Lier(const QString& APathProp, long double& AVal, TypeSensLiaison AMode);
  void Lier(const QString& APathProp, TDateTimeProp& AVal, TypeSensLiaison AMode);
  void Lier(const QString& APathProp, QString& AVal, TypeSensLiaison AMode);
  void Lier(const QString& APathProp, bool& AVal, TypeSensLiaison AMode);
  void Lier(const QString& APathProp, TProprietes& AVal, TypeSensLiaison AMode);
  void Lier(const QString& APathProp, QList<int32_t>& AVal, TypeSensLiaison AMode);
  void Lier(const QString& APathProp, QStringList& AVal, TypeSensLiaison AMode);
  // An enumeration stored as its ordinal; reading takes the low byte of the stored integer.
  template <class E>
  void LierEnum(const QString& APathProp, E& AVal, TypeSensLiaison AMode) {
    if (AMode == sEcrire) {
      Ajouter(APathProp, int32_t(AVal));
    } else if (const TValeurProp* v = Chercher(APathProp); v && v->FValeur.TypeProp() == tvInteger) {
      AVal = E(uint8_t(v->FValeur.AsInteger()));
    }
  }
  void LierSet(const QString& APathProp, void* AVal, int32_t ATaille, TypeSensLiaison AMode);
  void LierBlob(const QString& APathProp, QIODevice& AVal, TypeSensLiaison AMode);

  int NbProprietes() const { return int(FProps.size()); }
  void GetPropNumero(int ANumero, QString& ANom, TypeValeurProp& AValeur) const;
  void Vider();
  std::unique_ptr<TProprietes> CreerCopie() const { return std::make_unique<TProprietes>(*this); }
  // For each leaf path of this tree that also exists in ASource, this tree takes the source's value;
  // with APurgerSource that path is then deleted from ASource (empty sub-trees with it).
  void Update(TProprietes& ASource, bool APurgerSource);

  TEnumerateurProprietes GetEnumerator() const { return TEnumerateurProprietes(this, QString()); }
  // Every leaf, in enumeration order.
  std::vector<TypeCoupleEnumere> Feuilles() const;

  friend bool operator==(const TProprietes& A, const TProprietes& B);

  // The stored value at the path, or nullptr (the intermediate checks raise as for Get).
  const TValeurProp* Chercher(const QString& APathProp) const;

 private:
  using Entree = std::pair<QString, std::unique_ptr<TValeurProp>>;
  void CopierDepuis(const TProprietes& AAutre);
  // Position of the name, or -(insertion point + 1).
  int Position(const QString& ANom) const;
  std::vector<Entree> FProps;
};

ORB_CHAINE_RESSOURCE(SProprieteTypeMismatch, "SauvegardeurProprietes", "SProprieteTypeMismatch",
                     "Type mismatch : %d attendu %d trouvé");
ORB_CHAINE_RESSOURCE(SProprieteNonTrouvee, "SauvegardeurProprietes", "SProprieteNonTrouvee",
                     "Propriété non trouvée : %s");
ORB_CHAINE_RESSOURCE(SProprieteSeparateur, "SauvegardeurProprietes", "SProprieteSeparateur",
                     "Séparateur \"%s\" mal placé dans \"%s\"");
ORB_CHAINE_RESSOURCE(SProprietePathLecture, "SauvegardeurProprietes", "SProprietePathLecture",
                     "Path invalide : sous-propriété de type %d et non %d (tvProprietes)");
ORB_CHAINE_RESSOURCE(SProprietePathEcriture, "SauvegardeurProprietes", "SProprietePathEcriture",
                     "Path invalide : sous-propriete de type %d et non %d (tvProprietes)");
ORB_CHAINE_RESSOURCE(SProprieteIndex, "SauvegardeurProprietes", "SProprieteIndex", "Index propriété hors limites (%d)");
// The duplicate error of the sorted name lists.
ORB_CHAINE_RESSOURCE(SProprieteDoublon, "Classes", "SDuplicateString", "La liste de chaînes n'autorise pas les doublons");

// The abstract saver: fills a tree from its source, writes one to it.
class TSauvegardeur {
 public:
  virtual ~TSauvegardeur() = default;
  virtual bool Lire(TProprietes& AProps) = 0;
  virtual void Ecrire(const TProprietes& AProps) = 0;
  virtual void Rewind() = 0;
  // Reads the content into APropsInconnues (emptied first), or a temporary tree when nil; then
  // APropsRef takes the stored value of every path it already had, and what remains in
  // APropsInconnues is what was stored under paths that APropsRef does not know. Answers Lire's result.
  static bool MettreAJour(TSauvegardeur& ASauvegardeur, TProprietes& APropsRef, TProprietes* APropsInconnues);
};
