#include "cles_utilisateurs.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <utility>

namespace {

uint32_t HachageCle(const QByteArray& ACle) { return uint32_t(qHash(ACle, 0x5bd1e995u)); }

// The users' numbers by the hash of their key, several per hash: open addressing with linear
// probing, 8 bytes a slot and at most half the slots taken (a user's number is never 0, which marks
// a free slot). Taking an entry out moves the entries after it back (no tombstone).
class TTableCles {
 public:
  std::size_t Nombre() const { return FNombre; }
  void Reserver(std::size_t ANombre) {
    if (2 * ANombre <= FCases.size()) return;
    std::vector<TCase> anciennes(std::max<std::size_t>(16, std::bit_ceil(2 * ANombre)));
    anciennes.swap(FCases);
    for (const TCase& c : anciennes)
      if (c.Numero != 0) Placer(c);
  }
  void Ajouter(uint32_t AHachage, uint32_t ANumero) {
    Reserver(FNombre + 1);
    Placer({AHachage, ANumero});
    ++FNombre;
  }
  bool Retirer(uint32_t AHachage, uint32_t ANumero) {
    if (FCases.empty()) return false;
    std::size_t i = AHachage & Masque();
    for (; FCases[i].Numero != 0; i = (i + 1) & Masque())
      if (FCases[i].Hachage == AHachage && FCases[i].Numero == ANumero) break;
    if (FCases[i].Numero == 0) return false;
    // The entries after it that could not sit at their place come back.
    std::size_t j = i;
    for (;;) {
      FCases[i] = TCase();
      for (;;) {
        j = (j + 1) & Masque();
        if (FCases[j].Numero == 0) {
          --FNombre;
          return true;
        }
        const std::size_t place = FCases[j].Hachage & Masque();
        // Movable when its place is not in (i, j], the slots it may not leave.
        if (i <= j ? (place <= i || place > j) : (place <= i && place > j)) break;
      }
      FCases[i] = FCases[j];
      i = j;
    }
  }
  template <class F>
  void PourChaque(uint32_t AHachage, F AFonction) const {
    if (FCases.empty()) return;
    for (std::size_t i = AHachage & Masque(); FCases[i].Numero != 0; i = (i + 1) & Masque())
      if (FCases[i].Hachage == AHachage) AFonction(FCases[i].Numero);
  }

 private:
  struct TCase {
    uint32_t Hachage = 0;
    uint32_t Numero = 0;
  };
  std::size_t Masque() const { return FCases.size() - 1; }
  void Placer(const TCase& ACase) {
    std::size_t i = ACase.Hachage & Masque();
    while (FCases[i].Numero != 0) i = (i + 1) & Masque();
    FCases[i] = ACase;
  }
  std::vector<TCase> FCases;  // a power of two
  std::size_t FNombre = 0;
};

// One change of a level, undone by its rollback.
struct TChangementCle {
  enum TypeGenre : uint8_t { Ajout, Retrait, Vidage };
  TypeGenre Genre = Ajout;
  uint32_t Hachage = 0;
  uint32_t Numero = 0;
  std::unique_ptr<TTableCles> Table;  // Vidage: the entries before it
};

}  // namespace

class TDonneesClesUtilisateurs {
 public:
  TTableCles Table;
  bool Construit = false;
  // A read into the empty table while the keys are not worked out: its articles are left to the
  // first use.
  bool EnLecture = false;
  // Each open level's changes (one vector per level, empty while the keys are not worked out).
  std::vector<std::vector<TChangementCle>> Niveaux;
  // The change between a before-notice and its after-notice.
  bool EnCours = false;
  bool CreationLaissee = false;  // a creation of a read, left to the first use
  uint32_t Numero = 0;
  bool RetirerAncienne = false;
  uint32_t Ancienne = 0;
  bool AjouterNouvelle = false;
  uint32_t Nouvelle = 0;

  void Journaliser(TChangementCle&& AChangement) {
    if (!Niveaux.empty()) Niveaux.back().push_back(std::move(AChangement));
  }
  bool Retirer(uint32_t AHachage, uint32_t ANumero) { return Table.Retirer(AHachage, ANumero); }
  void Appliquer() {
    if (!EnCours) return;
    EnCours = false;
    if (RetirerAncienne && Retirer(Ancienne, Numero)) {
      TChangementCle c;
      c.Genre = TChangementCle::Retrait;
      c.Hachage = Ancienne;
      c.Numero = Numero;
      Journaliser(std::move(c));
    }
    if (AjouterNouvelle) {
      Table.Ajouter(Nouvelle, Numero);
      TChangementCle c;
      c.Genre = TChangementCle::Ajout;
      c.Hachage = Nouvelle;
      c.Numero = Numero;
      Journaliser(std::move(c));
    }
  }
  void Annuler(TChangementCle& AChangement) {
    switch (AChangement.Genre) {
      case TChangementCle::Ajout: Retirer(AChangement.Hachage, AChangement.Numero); break;
      case TChangementCle::Retrait: Table.Ajouter(AChangement.Hachage, AChangement.Numero); break;
      case TChangementCle::Vidage:
        if (AChangement.Table) Table = std::move(*AChangement.Table);
        break;
    }
  }
};

TIndexCleUtilisateur::TIndexCleUtilisateur(TXi& ATable, TypeCle ACle, TypeMemeSource AMemeSource)
    : FTable(ATable), FCle(ACle), FMemeSource(AMemeSource), FDonnees(std::make_unique<TDonneesClesUtilisateurs>()) {}

TIndexCleUtilisateur::~TIndexCleUtilisateur() = default;

bool TIndexCleUtilisateur::Construit() const { return FDonnees->Construit; }

const TypeUtilisateur* TIndexCleUtilisateur::Utilisateur(uint32_t ANumero) const {
  const TArticleXi_* article = FTable.GetArticle(ANumero, 0);
  return article ? static_cast<const TypeUtilisateur*>(FTable.Donnees(article)) : nullptr;
}

void TIndexCleUtilisateur::Construire() {
  TDonneesClesUtilisateurs& d = *FDonnees;
  if (d.Construit) return;
  // The articles as they are now, outside the levels' journals: every change since the table was
  // read or emptied would have worked the keys out first, so nothing a rollback may bring back is
  // missing here.
  TTableCles table;
  const std::vector<uint32_t> numeros = FTable.GetNumerosArticles();
  table.Reserver(numeros.size());
  for (const uint32_t numero : numeros)
    if (const TypeUtilisateur* u = Utilisateur(numero)) {
      const QByteArray cle = FCle(*u);
      if (!cle.isEmpty()) table.Ajouter(HachageCle(cle), numero);
    }
  d.Table = std::move(table);
  d.Construit = true;
  d.EnLecture = false;
}

std::vector<uint32_t> TIndexCleUtilisateur::Rechercher(const QByteArray& ACle) {
  std::vector<uint32_t> numeros;
  if (ACle.isEmpty()) return numeros;
  Construire();
  // Each record is checked against the key (two keys may share a hash); the records whose key is
  // made of the same text as the record checked just before take its answer without working their
  // key out again (a last name shared by hundreds of users, spelled alike).
  const TypeUtilisateur* precedent = nullptr;
  bool precedentRetenu = false;
  FDonnees->Table.PourChaque(HachageCle(ACle), [&](uint32_t ANumero) {
    const TypeUtilisateur* u = Utilisateur(ANumero);
    if (!u) return;
    const bool retenu = precedent && FMemeSource(*precedent, *u) ? precedentRetenu : FCle(*u) == ACle;
    precedent = u;
    precedentRetenu = retenu;
    if (retenu) numeros.push_back(ANumero);
  });
  std::sort(numeros.begin(), numeros.end());
  numeros.erase(std::unique(numeros.begin(), numeros.end()), numeros.end());
  return numeros;
}

bool TIndexCleUtilisateur::AvantCreation(uint32_t ANumero, const void* ADonnees) {
  TDonneesClesUtilisateurs& d = *FDonnees;
  d.EnCours = false;
  d.CreationLaissee = false;
  if (!d.Construit) {
    if (d.EnLecture) {
      // Left to the first use; unless a level opens before the article is made (the keys are then
      // worked out without it), which the after-notice sees.
      d.CreationLaissee = true;
      d.Numero = ANumero;
      return true;
    }
    Construire();
  }
  const QByteArray cle = FCle(*static_cast<const TypeUtilisateur*>(ADonnees));
  d.Numero = ANumero;
  d.RetirerAncienne = false;
  d.AjouterNouvelle = !cle.isEmpty();
  if (d.AjouterNouvelle) d.Nouvelle = HachageCle(cle);
  d.EnCours = d.AjouterNouvelle;
  return true;
}

void TIndexCleUtilisateur::ApresCreation(uint32_t) {
  TDonneesClesUtilisateurs& d = *FDonnees;
  if (d.CreationLaissee) {
    d.CreationLaissee = false;
    if (!d.Construit) return;
    const TypeUtilisateur* u = Utilisateur(d.Numero);
    const QByteArray cle = u ? FCle(*u) : QByteArray();
    if (cle.isEmpty()) return;
    d.EnCours = true;
    d.RetirerAncienne = false;
    d.AjouterNouvelle = true;
    d.Nouvelle = HachageCle(cle);
  }
  d.Appliquer();
}

bool TIndexCleUtilisateur::AvantModification(uint32_t ANumero, const void* AActuelles, const void* ANouvelles) {
  TDonneesClesUtilisateurs& d = *FDonnees;
  d.EnCours = false;
  const auto& actuelles = *static_cast<const TypeUtilisateur*>(AActuelles);
  const auto& nouvelles = *static_cast<const TypeUtilisateur*>(ANouvelles);
  // Only the creations of a read wait for the first use.
  Construire();
  if (FMemeSource(actuelles, nouvelles)) return true;
  const QByteArray ancienne = FCle(actuelles);
  const QByteArray nouvelle = FCle(nouvelles);
  if (ancienne == nouvelle) return true;
  d.Numero = ANumero;
  d.RetirerAncienne = !ancienne.isEmpty();
  d.Ancienne = d.RetirerAncienne ? HachageCle(ancienne) : 0;
  d.AjouterNouvelle = !nouvelle.isEmpty();
  d.Nouvelle = d.AjouterNouvelle ? HachageCle(nouvelle) : 0;
  d.EnCours = true;
  return true;
}

void TIndexCleUtilisateur::ApresModification(uint32_t) { FDonnees->Appliquer(); }

bool TIndexCleUtilisateur::AvantSuppression(uint32_t ANumero, const void* ADonnees) {
  TDonneesClesUtilisateurs& d = *FDonnees;
  d.EnCours = false;
  Construire();
  const QByteArray cle = FCle(*static_cast<const TypeUtilisateur*>(ADonnees));
  if (cle.isEmpty()) return true;
  d.Numero = ANumero;
  d.RetirerAncienne = true;
  d.Ancienne = HachageCle(cle);
  d.AjouterNouvelle = false;
  d.EnCours = true;
  return true;
}

void TIndexCleUtilisateur::ApresSuppression(uint32_t) { FDonnees->Appliquer(); }

void TIndexCleUtilisateur::Vidage() {
  TDonneesClesUtilisateurs& d = *FDonnees;
  d.EnCours = false;
  d.CreationLaissee = false;
  if (d.Niveaux.empty()) {
    // Nothing can bring the articles back: the keys are worked out again on first use.
    d.Table = TTableCles();
    d.Construit = false;
    d.EnLecture = false;
    return;
  }
  // A rollback brings the articles back: their keys go to the level, worked out first.
  Construire();
  TChangementCle c;
  c.Genre = TChangementCle::Vidage;
  c.Table = std::make_unique<TTableCles>(std::move(d.Table));
  d.Table = TTableCles();
  d.Journaliser(std::move(c));
}

void TIndexCleUtilisateur::DebutChargement() {
  TDonneesClesUtilisateurs& d = *FDonnees;
  if (d.Construit) return;
  // Only a read into the empty table outside levels is left to the first use.
  if (FTable.NombreArticles() == 0 && d.Niveaux.empty())
    d.EnLecture = true;
  else
    Construire();
}

void TIndexCleUtilisateur::FinChargement() { FDonnees->EnLecture = false; }

std::unique_ptr<TObject> TIndexCleUtilisateur::InitTransaction() {
  // A level opened during a read left to the first use: what it changes may be rolled back, so the
  // articles read so far are worked out now and the level's changes followed.
  if (!FDonnees->Construit && FDonnees->EnLecture) Construire();
  FDonnees->Niveaux.emplace_back();
  return nullptr;
}

void TIndexCleUtilisateur::Commit(TObject*) {
  auto& niveaux = FDonnees->Niveaux;
  if (niveaux.empty()) return;
  std::vector<TChangementCle> changements = std::move(niveaux.back());
  niveaux.pop_back();
  if (niveaux.empty()) return;
  // Handed over by their moves alone (a reserve to the exact size at each commit would copy the
  // enclosing level's whole journal again for each record of a batch).
  auto& englobant = niveaux.back();
  if (englobant.empty()) {
    englobant = std::move(changements);
    return;
  }
  for (TChangementCle& c : changements) englobant.push_back(std::move(c));
}

void TIndexCleUtilisateur::Rollback(TObject*) {
  auto& niveaux = FDonnees->Niveaux;
  FDonnees->EnCours = false;
  if (niveaux.empty()) return;
  std::vector<TChangementCle> changements = std::move(niveaux.back());
  niveaux.pop_back();
  for (auto it = changements.rbegin(); it != changements.rend(); ++it) FDonnees->Annuler(*it);
}
