#pragma once
// Small types shared by the programs of the product family: the products carried on the wire,
// the kinds of process, and the field-by-field comparison helpers of records.

#include <QString>
#include <QStringView>

#include <cstdint>

enum TypeProduitVelmora : uint8_t {
  PVM_NONASSIGNE,
  PVM_TAVREN,
  PVM_KRV,
  PVM_NOVARQ,
  PVM_Ob,
  PVM_BASEUTILISATEUR,
  PVM_CSTEST,
  PVM_OUTIL,
};

enum TypeGenreProcess : uint8_t {
  GP_Inconnu,
  GP_Controleur,
  GP_Serveur,
  GP_Client,
  GP_ServeurHttp,
  GP_Relais,
  GP_ServiceWeb,
};

// "Inconnu", "Controleur", ...; empty outside the enumeration.
QString TexteGenreProcess(TypeGenreProcess AGenre);

// The kinds that serve others: data servers, HTTP servers and relays.
inline bool EstGenreServeur(TypeGenreProcess AGenre) {
  return AGenre == GP_Serveur || AGenre == GP_ServeurHttp || AGenre == GP_Relais;
}

// Comparison helpers: AResultat receives -1, 0 or 1; the answer is whether the values differ.
bool ComparerOctet(uint8_t A, uint8_t B, int& AResultat);
bool ComparerOctetSigne(int8_t A, int8_t B, int& AResultat);
bool ComparerCardinal(uint32_t A, uint32_t B, int& AResultat);
// The first differing byte decides.
bool ComparerOctets(const void* A, const void* B, int ALongueur, int& AResultat);
// By the user's locale, without and with case.
bool ComparerChaineSansCasse(QStringView A, QStringView B, int& AResultat);
bool ComparerChaineAvecCasse(QStringView A, QStringView B, int& AResultat);
bool ComparerReel(double A, double B, int& AResultat);
