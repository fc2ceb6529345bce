#include "index_xi.h"

#include "assertion.h"

#include <algorithm>

namespace {
TypeLectureOptionVerifIndexes GLectureVerifIndexes = nullptr;
}  // namespace

void DefinirLectureOptionVerifIndexes(TypeLectureOptionVerifIndexes ALecture) { GLectureVerifIndexes = ALecture; }

bool OptionVerifIndexesActive() { return GLectureVerifIndexes && GLectureVerifIndexes(); }

TypeDeclarationIndex GetDeclarationUnicite(bool AUnique) {
  TypeDeclarationIndex d;
  d.Fonction = AUnique ? &TAuxDeclIndex::DeclIndexUnique : &TAuxDeclIndex::DeclIndexNonUnique;
  return d;
}

TypeDeclarationIndex CreerFiltreChampBooleen(const TXi& ATable, const QString& ANomChamp, bool AUnique) {
  if (ANomChamp.isEmpty()) return GetDeclarationUnicite(AUnique);
  QString nom = ANomChamp;
  const bool inverse = nom.startsWith(u'!');
  if (inverse) nom.remove(0, 1);
  const TInfoChamp* champ = TInfosChamps::GetInfoChamp(ATable.GetInfosChamps(), nom);
  // The filter reads one byte of the record: anything else would read past the field.
  if (!champ || champ->FSize != 1 || champ->FOffset < 0 || champ->FOffset >= ATable.Descripteur().TailleDonnees)
    throw EExceptionErreurCreationIndex(LireChaine(RS_ChampFiltreInconnu).arg(ANomChamp));
  auto filtre = std::make_shared<TFiltreChampBool>();
  filtre->FOffset = champ->FOffset;
  const TypeModeIndexation indexe = AUnique ? modeUnique : modeNonUnique;
  filtre->FVals[0] = inverse ? indexe : modeNonIndexe;
  filtre->FVals[1] = inverse ? modeNonIndexe : indexe;
  TypeDeclarationIndex d;
  d.Fonction = &TFiltreChampBool::Declaration;
  d.Objet = std::move(filtre);
  return d;
}

QString TIndexXi::ToString() const { return NomClasse() + u' ' + TexteObjet(); }

// ---------------------------------------------------------------------------------------------
// Natural order

uint32_t TIndexCreation_::NumeroAuRang(int32_t ARang) {
  if (ARang <= 0 || ARang > FTable->NombreArticles()) return 0;
  const TEnsemble_Transactionnel& libres = FTable->NumerosLibres();
  const int32_t nbLibres = libres.Count();
  const uint32_t rang = uint32_t(ARang);
  if (nbLibres == 0) return rang;
  if (rang >= libres.GetVal(nbLibres - 1)) return rang + uint32_t(nbLibres);
  if (nbLibres <= 7) {
    uint32_t numero = rang;
    for (uint32_t libre : libres) {
      if (libre > numero) break;
      ++numero;
    }
    return numero;
  }
  // Free number i (0-based, ascending) has libre - i live numbers at or below it, a sequence that
  // never decreases: the number is the rank plus the count of free numbers whose value minus their
  // position does not exceed the rank.
  int32_t bas = 0, haut = nbLibres;
  while (bas < haut) {
    const int32_t milieu = bas + (haut - bas) / 2;
    if (libres.GetVal(milieu) - uint32_t(milieu) <= rang)
      bas = milieu + 1;
    else
      haut = milieu;
  }
  return rang + uint32_t(bas);
}

int32_t TIndexCreation_::RangDuNumero(uint32_t ANumero) {
  if (!FTable->ArticleExiste(ANumero)) return 0;
  const TEnsemble_Transactionnel& libres = FTable->NumerosLibres();
  const auto dessous = std::lower_bound(libres.begin(), libres.end(), ANumero) - libres.begin();
  return int32_t(ANumero - uint32_t(dessous));
}

void TIndexCreation_::EtapeSuivante(int32_t& ARang, uint32_t& ANumero) {
  ++ARang;
  ANumero = NumeroAuRang(ARang);
}

// ---------------------------------------------------------------------------------------------
// Sorted index: creation

TIndexComparaison_::TIndexComparaison_(TXi& ATable, const TypeDeclarationIndex& ADeclaration,
                                       std::unique_ptr<TComparateurChamps> AComparateur)
    : TIndexXi(ATable), FComparateur(std::move(AComparateur)), FDeclaration(ADeclaration) {
  ORB_VERIFIER(FComparateur != nullptr && FDeclaration.Fonction != nullptr, "index sans comparateur ni déclaration");
  FFonctionComparaison = [](const void* AComparateurChamps, const void* A, const void* B, int32_t ALevel) {
    return static_cast<const TComparateurChamps*>(AComparateurChamps)->ComparerArticles(A, B, ALevel);
  };
  FDonneesComparaison = FComparateur.get();
}

TIndexComparaison_* TIndexComparaison_::Enregistrer(TXi& ATable, TIndexComparaison_* AIndex) {
  std::unique_ptr<TIndexComparaison_> index(AIndex);
  // The index starts empty and would miss existing articles, and a level already open would not
  // have been opened on its lists.
  if (ATable.NombreArticles() != 0 || ATable.EstEnTransaction())
    throw EInvalidOperation(LireChaine(RS_IndexSurTableNonVide));
  ATable.AjouterHook(std::move(index));
  return AIndex;
}

TIndexComparaison_* TIndexComparaison_::Creer(TXi& ATable, const TypeDeclarationIndex& ADeclaration,
                                              std::unique_ptr<TComparateurChamps> AComparateur) {
  return Enregistrer(ATable, new TIndexComparaison_(ATable, ADeclaration, std::move(AComparateur)));
}

TIndexComparaison_* TIndexComparaison_::Creer(TXi& ATable, std::unique_ptr<TIndexXi> AParent,
                                              const TypeDeclarationIndex& ADeclaration,
                                              std::unique_ptr<TComparateurChamps> AComparateur) {
  auto* index = new TIndexComparaison_(ATable, ADeclaration, std::move(AComparateur));
  index->FParent = std::move(AParent);
  return Enregistrer(ATable, index);
}

TIndexComparaison_* TIndexComparaison_::CreerAvecComparateur(TXi& ATable, std::unique_ptr<TIndexXi> AParent,
                                                             const TypeDeclarationIndex& ADeclaration,
                                                             TypeFonctionComparaisonIndex AFonction,
                                                             const void* ADonneesComparaison,
                                                             std::vector<TInfoChamp*> AChamps) {
  ORB_VERIFIER(AFonction != nullptr, "index sans fonction de comparaison");
  auto* index = new TIndexComparaison_(ATable, ADeclaration, std::make_unique<TComparateurChamps>());
  index->FComparateur.reset();
  index->FFonctionComparaison = AFonction;
  index->FDonneesComparaison = ADonneesComparaison;
  index->FChamps = std::move(AChamps);
  index->FParent = std::move(AParent);
  return Enregistrer(ATable, index);
}

TIndexComparaison_* TrouverIndex(const TXi& ATable, const std::vector<TInfoChamp*>& AChamps, int32_t ANombre) {
  const int32_t k = std::clamp<int32_t>(ANombre, 0, int32_t(AChamps.size()));
  TIndexComparaison_* nonUnique = nullptr;
  for (const auto& hook : ATable.Hooks()) {
    auto* index = dynamic_cast<TIndexComparaison_*>(hook.get());
    if (!index || !index->Declaration().EstSimple()) continue;
    const std::vector<TInfoChamp*> champs = index->Champs();
    if (int32_t(champs.size()) < k) continue;
    const auto fin = champs.begin() + k;
    bool convient = true;
    for (int32_t i = 0; i < k && convient; ++i) convient = std::find(champs.begin(), fin, AChamps[size_t(i)]) != fin;
    if (!convient) continue;
    if (index->EstUniqueSimple()) return index;
    if (!nonUnique) nonUnique = index;
  }
  return nonUnique;
}

TIndexComparaisonInterne_* CreerIndexReferencement(TXi& ATable, std::unique_ptr<TComparateurChamps> AComparateur) {
  auto* index = new TIndexComparaisonInterne_(ATable, GetDeclarationUnicite(false), std::move(AComparateur));
  return static_cast<TIndexComparaisonInterne_*>(TIndexComparaison_::Enregistrer(ATable, index));
}

// ---------------------------------------------------------------------------------------------
// Sorted index: order and searches

const void* TIndexComparaison_::DonneesDe(uint32_t ANumero) const {
  const TArticleXi_* article = FTable->GetArticle(ANumero, 0);
  ORB_VERIFIER(article != nullptr, "index listant un article absent");
  return article ? FTable->Donnees(article) : FTable->Donnees(FTable->GetArticle(0, 2));
}

bool TIndexComparaison_::Avant(uint32_t A, uint32_t B) const {
  const void* a = DonneesDe(A);
  const void* b = DonneesDe(B);
  const int c = Comparer(a, b, 0);
  if (c != 0) return c < 0;
  const TypeModeIndexation ma = FDeclaration.Mode(a), mb = FDeclaration.Mode(b);
  if (ma != mb) return ma < mb;
  return A < B;
}

int32_t TIndexComparaison_::BorneInf(const void* ADonnees, int32_t ALevel, TypeModeIndexation AMode,
                                     uint32_t ANumero, int32_t ADebut, bool& ATrouve) const {
  int32_t bas = std::clamp(ADebut, 0, FListe.Count());
  int32_t haut = FListe.Count();
  while (bas < haut) {
    const int32_t milieu = bas + (haut - bas) / 2;
    const uint32_t entree = FListe.GetVal(milieu);
    const void* donnees = DonneesDe(entree);
    const int c = Comparer(donnees, ADonnees, ALevel);
    bool gauche;
    if (c != 0) {
      gauche = c > 0;
    } else {
      ATrouve = true;
      const TypeModeIndexation mode = FDeclaration.Mode(donnees);
      gauche = AMode < mode || (AMode == mode && entree >= ANumero);
    }
    if (gauche)
      haut = milieu;
    else
      bas = milieu + 1;
  }
  return bas;
}

bool TIndexComparaison_::DoublonAutour(const void* ADonnees, int32_t APos, uint32_t ANumero) const {
  // The nearest entry on each side of the insertion point, the article's own entry skipped (it
  // may sit on either side when a modification keeps its key).
  for (int32_t pas : {-1, 1}) {
    int32_t p = pas < 0 ? APos - 1 : APos;
    if (p >= 0 && p < FListe.Count() && FListe.GetVal(p) == ANumero) p += pas;
    if (p < 0 || p >= FListe.Count()) continue;
    if (Comparer(DonneesDe(FListe.GetVal(p)), ADonnees, 0) == 0) return true;
  }
  return false;
}

void TIndexComparaison_::Placer(uint32_t ANumero, TypeModeIndexation AMode, int32_t ARang) {
  if (AMode == modeUnique) {
    FListe.Insert(ARang, ANumero);
    VerifierOrdre();
  } else if (AMode == modeNonUnique) {
    FEnAttente.Add(ANumero);
  }
}

void TIndexComparaison_::PlacerLesEntreesEnAttente() {
  const int32_t nb = FEnAttente.Count();
  if (nb == 0) return;
  VerifierOrdre();
  std::vector<uint32_t> numeros(FEnAttente.begin(), FEnAttente.end());
  if (nb > 1)
    std::stable_sort(numeros.begin(), numeros.end(), [this](uint32_t A, uint32_t B) { return Avant(A, B); });
  FEnAttente.Clear();
  int32_t debut = 0;
  for (uint32_t numero : numeros) {
    const void* donnees = DonneesDe(numero);
    const TypeModeIndexation mode = FDeclaration.Mode(donnees);
    if (mode == modeNonIndexe) continue;
    bool trouve = false;
    const int32_t rang = BorneInf(donnees, 0, mode, numero, debut, trouve);
    FListe.Insert(rang, numero);
    debut = rang;
  }
  FDernierRang = 0;
  VerifierOrdre();
}

void TIndexComparaison_::VerifierOrdre() const {
  if (!OptionVerifIndexesActive()) return;
  for (int32_t i = 1; i < FListe.Count(); ++i) {
    const uint32_t na = FListe.GetVal(i - 1), nb = FListe.GetVal(i);
    const void* a = DonneesDe(na);
    const void* b = DonneesDe(nb);
    const int c = Comparer(a, b, 0);
    if (c > 0) throw Exception(LireChaine(RS_ErreurTri));
    if (c < 0) continue;
    const TypeModeIndexation ma = FDeclaration.Mode(a), mb = FDeclaration.Mode(b);
    if (ma > mb) throw Exception(LireChaine(RS_ErreurTriModeIndexation));
    if (ma == modeUnique && mb == modeUnique) throw Exception(LireChaine(RS_ErreurTriDoublon));
    if (ma == mb && na >= nb) throw Exception(LireChaine(RS_ErreurTriNumeros));
  }
}

int32_t TIndexComparaison_::RechercherRang(const void* ADonnees, int32_t ALevel, bool& ATrouve) {
  PlacerEnAttente();
  bool rencontre = false;
  const int32_t pos = BorneInf(ADonnees, ALevel, modeNonIndexe, 0, 0, rencontre);
  ATrouve = pos < FListe.Count() && Comparer(DonneesDe(FListe.GetVal(pos)), ADonnees, ALevel) == 0;
  if (ATrouve) FDernierRang = pos + 1;
  return pos + 1;
}

int32_t TIndexComparaison_::CompterCle(const void* ADonnees, int32_t ALevel, int32_t& APremierRang) {
  bool trouve = false;
  APremierRang = RechercherRang(ADonnees, ALevel, trouve);
  int32_t nb = 0;
  if (trouve)
    while (APremierRang - 1 + nb < FListe.Count() &&
           Comparer(DonneesDe(FListe.GetVal(APremierRang - 1 + nb)), ADonnees, ALevel) == 0)
      ++nb;
  return nb;
}

std::vector<uint32_t> TIndexComparaison_::RechercherNumeros(const void* ADonnees, int32_t ALevel) {
  int32_t premier = 0;
  const int32_t nb = CompterCle(ADonnees, ALevel, premier);
  std::vector<uint32_t> numeros;
  numeros.reserve(size_t(nb));
  for (int32_t i = 0; i < nb; ++i) numeros.push_back(FListe.GetVal(premier - 1 + i));
  return numeros;
}

std::vector<const TArticleXi_*> TIndexComparaison_::RechercherArticles(const void* ADonnees, int32_t ALevel) {
  std::vector<const TArticleXi_*> articles;
  for (uint32_t numero : RechercherNumeros(ADonnees, ALevel)) articles.push_back(FTable->GetArticle(numero, 0));
  return articles;
}

uint32_t TIndexComparaison_::Rechercher(const void* ADonnees, int32_t ALevel) {
  bool trouve = false;
  const int32_t rang = RechercherRang(ADonnees, ALevel, trouve);
  return trouve ? FListe.GetVal(rang - 1) : 0;
}

// ---------------------------------------------------------------------------------------------
// Sorted index: reads

int32_t TIndexComparaison_::NombreEntrees() {
  PlacerEnAttente();
  return FListe.Count();
}

std::vector<uint32_t> TIndexComparaison_::TousLesNumeros() {
  PlacerEnAttente();
  return std::vector<uint32_t>(FListe.begin(), FListe.end());
}

uint32_t TIndexComparaison_::NumeroAuRang(int32_t ARang) {
  PlacerEnAttente();
  return ARang >= 1 && ARang <= FListe.Count() ? FListe.GetVal(ARang - 1) : 0;
}

int32_t TIndexComparaison_::RangDuNumero(uint32_t ANumero) {
  PlacerEnAttente();
  const int32_t nb = FListe.Count();
  if (FDernierRang >= 1 && FDernierRang <= nb) {
    if (FListe.GetVal(FDernierRang - 1) == ANumero) return FDernierRang;
    if (FDernierRang < nb && FListe.GetVal(FDernierRang) == ANumero) return ++FDernierRang;
  }
  if (!FTable->ArticleExiste(ANumero)) return 0;
  const void* donnees = DonneesDe(ANumero);
  const TypeModeIndexation mode = FDeclaration.Mode(donnees);
  if (mode == modeNonIndexe) return 0;
  bool trouve = false;
  const int32_t pos = BorneInf(donnees, 0, mode, ANumero, 0, trouve);
  if (pos >= nb || FListe.GetVal(pos) != ANumero) return 0;
  FDernierRang = pos + 1;
  return FDernierRang;
}

void TIndexComparaison_::EtapeSuivante(int32_t& ARang, uint32_t& ANumero) {
  PlacerEnAttente();
  const int32_t ancien = ARang;
  ++ARang;
  if (ARang > FListe.Count()) {
    ANumero = 0;
    return;
  }
  if (ancien >= 1 && FListe.GetVal(ancien - 1) == ANumero) {
    ANumero = FListe.GetVal(ARang - 1);
    return;
  }
  // The current article moved or went away.
  const int32_t rang = ANumero != 0 ? RangDuNumero(ANumero) : 0;
  ANumero = rang != 0 && rang + 1 > ARang ? NumeroAuRang(rang + 1) : 0;
}

// ---------------------------------------------------------------------------------------------
// Sorted index: hook protocol

void TIndexComparaison_::Localiser(uint32_t ANumero, const void* ADonnees, TypeModeIndexation AMode) {
  FPlace = plAucune;
  FPosition = 0;
  if (AMode == modeNonIndexe) return;
  if (AMode == modeNonUnique) {
    int32_t pos = 0;
    if (FEnAttente.Chercher(ANumero, pos)) {
      FPlace = plEnAttente;
      FPosition = pos;
      return;
    }
  }
  bool trouve = false;
  const int32_t pos = BorneInf(ADonnees, 0, AMode, ANumero, 0, trouve);
  ORB_VERIFIER(pos < FListe.Count() && FListe.GetVal(pos) == ANumero, "article absent de son index");
  if (pos < FListe.Count() && FListe.GetVal(pos) == ANumero) {
    FPlace = plListe;
    FPosition = pos;
  }
}

bool TIndexComparaison_::AvantCreation(uint32_t ANumero, const void* ADonnees) {
  FModeNouveau = FDeclaration.Mode(ADonnees);
  if (FModeNouveau != modeUnique) return true;
  // Pending entries are placed first, so that every key is seen.
  PlacerEnAttente();
  // A key above the last one (articles read in key order) goes at the end, and has no equal.
  const int32_t nb = FListe.Count();
  if (nb == 0 || Comparer(DonneesDe(FListe.ValeurA(nb - 1)), ADonnees, 0) < 0) {
    FRangNouveau = nb;
    return true;
  }
  bool trouve = false;
  FRangNouveau = BorneInf(ADonnees, 0, modeUnique, ANumero, 0, trouve);
  return !DoublonAutour(ADonnees, FRangNouveau, ANumero);
}

void TIndexComparaison_::ApresCreation(uint32_t ANumero) { Placer(ANumero, FModeNouveau, FRangNouveau); }

bool TIndexComparaison_::AvantModification(uint32_t ANumero, const void* AActuelles, const void* ANouvelles) {
  const TypeModeIndexation ancien = FDeclaration.Mode(AActuelles);
  FModeNouveau = FDeclaration.Mode(ANouvelles);
  FChangement = !(FModeNouveau == ancien && (ancien == modeNonIndexe || Comparer(AActuelles, ANouvelles, 0) == 0));
  if (!FChangement) return true;
  if (FModeNouveau == modeUnique) PlacerEnAttente();
  Localiser(ANumero, AActuelles, ancien);
  if (FModeNouveau != modeUnique) return true;
  bool trouve = false;
  FRangNouveau = BorneInf(ANouvelles, 0, modeUnique, ANumero, 0, trouve);
  return !DoublonAutour(ANouvelles, FRangNouveau, ANumero);
}

void TIndexComparaison_::ApresModification(uint32_t ANumero) {
  if (!FChangement) return;
  FChangement = false;
  FDernierRang = 0;
  if (FPlace == plEnAttente && FModeNouveau == modeNonUnique) return;
  if (FPlace == plListe && FModeNouveau == modeUnique) {
    int32_t rang = FRangNouveau;
    if (FPosition < rang) --rang;
    FListe.MovePos(FPosition, rang);
    VerifierOrdre();
    return;
  }
  if (FPlace == plEnAttente) FEnAttente.Delete(FPosition);
  if (FPlace == plListe) FListe.Delete(FPosition);
  Placer(ANumero, FModeNouveau, FRangNouveau);
}

bool TIndexComparaison_::AvantSuppression(uint32_t ANumero, const void* ADonnees) {
  Localiser(ANumero, ADonnees, FDeclaration.Mode(ADonnees));
  return true;
}

void TIndexComparaison_::ApresSuppression(uint32_t) {
  FDernierRang = 0;
  if (FPlace == plEnAttente) FEnAttente.Delete(FPosition);
  if (FPlace == plListe) FListe.Delete(FPosition);
  FPlace = plAucune;
}

void TIndexComparaison_::Reserver(int32_t ANombre) {
  if (ANombre > 0)
    FListe.Reserver(int32_t(std::min<int64_t>(INT32_MAX / int64_t(sizeof(uint32_t)), int64_t(FListe.Count()) + ANombre)));
}

void TIndexComparaison_::Vidage() {
  FEnAttente.Clear();
  FListe.Clear();
  FDernierRang = 0;
}

std::unique_ptr<TObject> TIndexComparaison_::InitTransaction() {
  FListe.InitTrans();
  FEnAttente.InitTrans();
  return nullptr;
}

void TIndexComparaison_::Rollback(TObject*) {
  FEnAttente.Rollback();
  FListe.Rollback();
  FDernierRang = 0;
}

void TIndexComparaison_::Commit(TObject*) {
  FListe.Commit();
  FEnAttente.Commit();
}

// ---------------------------------------------------------------------------------------------
// Walks

void ParcoursTriDepuisDebut(TypeParcoursTri& AParcours, TIndexXi& AIndex) {
  AParcours.Etat = 0;
  AParcours.Index = &AIndex;
  AParcours.Table = AIndex.Table();
  AParcours.Rang = 1;
  AParcours.Numero = AIndex.NumeroAuRang(1);
}

bool ParcoursTriDepuisCle(TypeParcoursTri& AParcours, TIndexComparaison_& AIndex, const void* ADonnees,
                          int32_t ALevel) {
  bool trouve = false;
  AParcours.Etat = 0;
  AParcours.Index = &AIndex;
  AParcours.Table = AIndex.Table();
  AParcours.Rang = AIndex.RechercherRang(ADonnees, ALevel, trouve);
  AParcours.Numero = AIndex.NumeroAuRang(AParcours.Rang);
  return trouve;
}

bool ParcoursTriSuivant(TypeParcoursTri& AParcours, uint32_t& ANumero) {
  ANumero = 0;
  switch (AParcours.Etat) {
    case 0:
      if (AParcours.Numero != 0 && AParcours.Table && AParcours.Table->ArticleExiste(AParcours.Numero)) {
        AParcours.Etat = 1;
        ANumero = AParcours.Numero;
        return true;
      }
      AParcours.Etat = 2;
      return false;
    case 1:
      AParcours.Index->EtapeSuivante(AParcours.Rang, AParcours.Numero);
      if (AParcours.Numero == 0) {
        AParcours.Etat = 2;
        return false;
      }
      ANumero = AParcours.Numero;
      return true;
    default: return false;
  }
}
