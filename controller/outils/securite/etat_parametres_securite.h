#pragma once
// What the security parameters screen edits, without its widgets: the level, the way controlled
// addresses are managed, the application filtering, the five filters and the table of address
// ranges, read from and written back to the security settings text ("version 1.0;" then items
// ended by ";"). Ranges and filters of kinds the screen does not show are kept and written back
// unchanged. Range entry takes strict dotted IPv4 addresses (four decimal fields 0 to 255), puts
// the lower address first and needs a first address before the last.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

// Kinds of addresses in the settings text.
enum : int32_t {
  GenreAdresseErreur = 0,
  GenreAdresseAucune = 1,
  GenreAdresseControlee = 2,
  GenreAdressePrivilegiee = 3,
  GenreAdresseInterdite = 4,
  GenreAdresseServeur = 5,
  GenreAdresseServeurHttp = 6,
  GenreAdresseRelais = 7,
  GenreAdresseServiceWeb = 8,
  GenreAdresseClient = 9,
};

struct TypeEnregistrementParametreSecuriteClientServeur {
  QString IP1;
  QString IP2;
  int32_t TypeAdresse = 0;
  int32_t Interdiction = GenreAdresseAucune;
};

// The name of a kind in the text ("...Erreur" for a kind outside 0 to 9) and back (0 for any
// other name).
QString NomGenreAdresse(int32_t AGenre);
int32_t GenreAdresseDeNom(const QString& ANom);

// Strict dotted IPv4: four decimal fields of 1 to 3 digits, each 0 to 255, no leading zero.
bool EstAdresseIPv4Stricte(const QString& ATexte, uint32_t* AValeur = nullptr);

// A level's description: the title and three lines (each to be shown after "- ").
struct TypeDescriptionNiveau {
  QString Libelle;
  QString Titre;
  std::array<QString, 3> Lignes;
};
TypeDescriptionNiveau DescriptionNiveauSecurite(int ANiveau);

class TEtatEcranParametreSecurite {
 public:
  // The five filters, in the order they are written: (kind of the addresses, kind forbidden).
  static constexpr int NombreFiltres = 5;
  static constexpr std::array<std::pair<int32_t, int32_t>, NombreFiltres> Filtres{
      {{5, 6}, {5, 9}, {5, 8}, {6, 9}, {8, 9}}};
  // The kinds of the five lists: privileged, controlled (by prohibition), servers, HTTP servers,
  // web service.
  static constexpr std::array<int32_t, 5> GenresListes{3, 4, 5, 6, 8};

  enum class TypeResultatSaisie { Invalide, Attente, Ajoutee, Doublon, SansDebut };

  // Reads a settings text; false (and the screen left as it was before, filters cleared) when its
  // first item is not "version 1.0".
  bool LireTexte(const QString& ATexte);
  QString ConstruireTexte() const;

  int Niveau() const { return FNiveau; }
  void SetNiveau(int ANiveau);
  bool GererParInterdiction() const { return FGererParInterdiction; }
  void SetGererParInterdiction(bool AValeur) { FGererParInterdiction = AValeur; }
  bool Filtrage() const { return FFiltrage; }
  void SetFiltrage(bool AValeur) { FFiltrage = AValeur; }
  bool Filtre(int AIndex) const { return FFiltres[std::size_t(AIndex)]; }
  void SetFiltre(int AIndex, bool AValeur) { FFiltres[std::size_t(AIndex)] = AValeur; }
  // The kind the controlled list shows: 4 by prohibition, 2 by authorisation.
  int32_t GenreListeControlee() const { return FGererParInterdiction ? GenreAdresseInterdite : GenreAdresseControlee; }

  const std::vector<TypeEnregistrementParametreSecuriteClientServeur>& Plages() const { return FPlages; }
  // The ranges a list of the kind shows, in row order.
  std::vector<TypeEnregistrementParametreSecuriteClientServeur> Lignes(int32_t AGenre) const;

  // Range entry in a list of the kind: the first address, then the last.
  const QString& DebutEnAttente() const { return FDebutEnAttente; }
  TypeResultatSaisie SaisirDebut(const QString& ATexte);
  TypeResultatSaisie SaisirFin(int32_t AGenre, const QString& ATexte);
  void AnnulerSaisie() { FDebutEnAttente.clear(); }
  // Deletes the range shown on a row (from 0) of the list of the kind; false when there is none.
  bool Supprimer(int32_t AGenre, int ALigne);
  // Adds a range unless an identical one is there; true when added.
  bool Ajouter(const TypeEnregistrementParametreSecuriteClientServeur& APlage);

 private:
  int FNiveau = 3;
  bool FGererParInterdiction = true;
  bool FFiltrage = false;
  std::array<bool, NombreFiltres> FFiltres{};
  std::vector<TypeEnregistrementParametreSecuriteClientServeur> FPlages;
  QString FDebutEnAttente;
};
