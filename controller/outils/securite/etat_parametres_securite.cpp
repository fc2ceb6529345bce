/*
 * Keeps the security parameters screen's state and converts it to and from the settings text.
 * LireTexte splits the text on ";" and each item on ":", routing booleans, the level, filters (IP
 * items with both addresses empty) and ranges into fields. ConstruireTexte writes those fields
 * back in a fixed order. Range entry is two calls: SaisirDebut keeps a pending start, and
 * SaisirFin validates both ends, orders them and adds the range through Ajouter, which skips
 * identical ranges. Lignes and Supprimer select and number a list's rows with the same test, so a
 * row index from one is valid in the other.
 */
#include "etat_parametres_securite.h"

#include "chaines_securite.h"

#include <algorithm>

namespace {
// Indexed by kind, 0 to 9, in the order of the GenreAdresse constants; NomGenreAdresse and
// GenreAdresseDeNom both rely on that order.
const char* const NomsGenresSecurite[] = {
    "ParametreSecuriteClientServeur_Erreur",          "ParametreSecuriteClientServeur_Aucune",
    "ParametreSecuriteClientServeur_AdresseControlee", "ParametreSecuriteClientServeur_AdressePrivilegiee",
    "ParametreSecuriteClientServeur_AdresseInderdite", "ParametreSecuriteClientServeur_AdresseServeur",
    "ParametreSecuriteClientServeur_AdresseServeurHttp", "ParametreSecuriteClientServeur_AdresseRelais",
    "ParametreSecuriteClientServeur_AdresseServiceWeb", "ParametreSecuriteClientServeur_AdresseClient",
};

// Addresses are compared as text, ignoring case, and both kinds must match; Ajouter uses this to
// refuse a second identical range.
bool MemePlageSecurite(const TypeEnregistrementParametreSecuriteClientServeur& a,
                       const TypeEnregistrementParametreSecuriteClientServeur& b) {
  return a.IP1.compare(b.IP1, Qt::CaseInsensitive) == 0 && a.IP2.compare(b.IP2, Qt::CaseInsensitive) == 0 &&
         a.TypeAdresse == b.TypeAdresse && a.Interdiction == b.Interdiction;
}
}  // namespace

QString NomGenreAdresse(int32_t AGenre) {
  // Any kind outside 0 to 9 is written with the name at index 0, so the table is never read out of
  // bounds.
  if (AGenre < 0 || AGenre > 9) AGenre = 0;
  return QString::fromLatin1(NomsGenresSecurite[AGenre]);
}

// The match is exact and case-sensitive; an unknown or empty name gives 0, as an absent field does
// in LireTexte.
int32_t GenreAdresseDeNom(const QString& ANom) {
  for (int32_t i = 0; i <= 9; ++i)
    if (ANom == QLatin1String(NomsGenresSecurite[i])) return i;
  return 0;
}

bool EstAdresseIPv4Stricte(const QString& ATexte, uint32_t* AValeur) {
  const QStringList champs = ATexte.split(QLatin1Char('.'));
  if (champs.size() != 4) return false;
  uint32_t valeur = 0;
  for (const QString& c : champs) {
    if (c.isEmpty() || c.size() > 3) return false;
    // Digits are checked before toUInt, so signs, spaces or hex prefixes never reach the
    // conversion.
    for (QChar ch : c)
      if (ch < u'0' || ch > u'9') return false;
    // "0" is accepted but "01" is not; "1.2.3" and "1.2.3.4.5" already failed the field count.
    if (c.size() > 1 && c[0] == u'0') return false;
    const uint32_t n = c.toUInt();
    if (n > 255) return false;
    valeur = (valeur << 8) | n;
  }
  if (AValeur) *AValeur = valeur;
  return true;
}

TypeDescriptionNiveau DescriptionNiveauSecurite(int ANiveau) {
  // The protection label keeps a trailing space so each level can append its blocking text
  // directly.
  const QString protection = LireChaine(ParametresSecurite_RS_Protection) + QLatin1Char(' ');
  const QString limitation = LireChaine(ParametresSecurite_RS_Limitation);
  const auto entreParentheses = [](const TypeChaineRessource& ATexte) {
    return QLatin1Char('(') + LireChaine(ATexte) + QLatin1Char(')');
  };
  switch (ANiveau) {
    case 1:
      return {LireChaine(ParametresSecurite_RS_Desactive),
              LireChaine(ParametresSecurite_RS_Desactive),
              {LireChaine(ParametresSecurite_RS_SansProtection), LireChaine(ParametresSecurite_RS_SansJournal),
               LireChaine(ParametresSecurite_RS_SansLimitation)}};
    case 2:
      return {LireChaine(ParametresSecurite_RS_Faible),
              LireChaine(ParametresSecurite_RS_NiveauFaible),
              {protection + entreParentheses(ParametresSecurite_RS_Blocage5), LireChaine(ParametresSecurite_RS_Journal30),
               limitation + QStringLiteral(" (200)")}};
    case 4:
      // This one carries its own brackets.
      return {LireChaine(ParametresSecurite_RS_Eleve),
              LireChaine(ParametresSecurite_RS_NiveauEleve),
              {protection + LireChaine(ParametresSecurite_RS_BlocageEleve), LireChaine(ParametresSecurite_RS_Journal10),
               limitation + QStringLiteral(" (50)")}};
    // Level 3 and any value other than 1, 2 or 4 get the medium description; the presence limits
    // go 200, 100, 50 from low to high.
    default:
      return {LireChaine(ParametresSecurite_RS_Moyen),
              LireChaine(ParametresSecurite_RS_NiveauMoyen),
              {protection + entreParentheses(ParametresSecurite_RS_Blocage3), LireChaine(ParametresSecurite_RS_Journal30),
               limitation + QStringLiteral(" (100)")}};
  }
}

// An out-of-range level is held at the nearest bound: 0 gives 1, 7 gives 4.
void TEtatEcranParametreSecurite::SetNiveau(int ANiveau) { FNiveau = std::clamp(ANiveau, 1, 4); }

bool TEtatEcranParametreSecurite::LireTexte(const QString& ATexte) {
  // Filters are cleared before the version check, so a rejected text still leaves them all off;
  // ranges already held are not cleared here.
  FFiltres.fill(false);
  const QStringList elements = ATexte.split(QLatin1Char(';'));
  if (elements.isEmpty() || elements.first() != QLatin1String("version 1.0")) return false;
  for (int i = 1; i < elements.size(); ++i) {
    const QString& element = elements[i];
    // An empty item ends the reading, which is how the trailing ";;" written by ConstruireTexte
    // stops it.
    if (element.isEmpty()) break;
    const int deuxPoints = element.indexOf(QLatin1Char(':'));
    const QString nom = deuxPoints < 0 ? element : element.left(deuxPoints);
    const QString reste = deuxPoints < 0 ? QString() : element.mid(deuxPoints + 1);
    if (nom == QLatin1String("BOOLEAN")) {
      const int d = reste.indexOf(QLatin1Char(':'));
      const QString option = d < 0 ? reste : reste.left(d);
      // Only a value of exactly "1" sets the option; "BOOLEAN:Filtrage" with no value turns it
      // off.
      const bool valeur = d >= 0 && reste.mid(d + 1) == QLatin1String("1");
      if (option == QLatin1String("FiltrageDesApplications"))
        FFiltrage = valeur;
      else if (option == QLatin1String("GererParInterdiction"))
        FGererParInterdiction = valeur;
    } else if (nom == QLatin1String("IP")) {
      const QStringList champs = reste.split(QLatin1Char(':'));
      TypeEnregistrementParametreSecuriteClientServeur p;
      p.IP1 = champs.value(0);
      p.IP2 = champs.value(1);
      p.TypeAdresse = GenreAdresseDeNom(champs.value(2));
      p.Interdiction = GenreAdresseDeNom(champs.value(3));
      // A filter item matches one of the five (kind, forbidden kind) pairs in Filtres; a pair that
      // matches none is not kept.
      if (p.IP1.isEmpty() && p.IP2.isEmpty()) {
        for (int f = 0; f < NombreFiltres; ++f)
          if (Filtres[std::size_t(f)] == std::pair{p.TypeAdresse, p.Interdiction}) FFiltres[std::size_t(f)] = true;
      } else {
        Ajouter(p);
      }
    } else if (nom == QLatin1String("NiveauSecurite")) {
      bool ok = false;
      const int niveau = reste.trimmed().toInt(&ok);
      // A level that does not parse as an integer is ignored; a parsed one is clamped by
      // SetNiveau.
      if (ok) SetNiveau(niveau);
    }
  }
  return true;
}

QString TEtatEcranParametreSecurite::ConstruireTexte() const {
  QString t = QStringLiteral("version 1.0;");
  t += QStringLiteral("NiveauSecurite:") + QString::number(FNiveau) + QLatin1Char(';');
  t += QStringLiteral("BOOLEAN:GererParInterdiction:") + (FGererParInterdiction ? u'1' : u'0') + QLatin1Char(';');
  t += QStringLiteral("BOOLEAN:FiltrageDesApplications:") + (FFiltrage ? u'1' : u'0') + QLatin1Char(';');
  std::vector<const TypeEnregistrementParametreSecuriteClientServeur*> ordre;
  for (const auto& p : FPlages) ordre.push_back(&p);
  // The stable sort groups ranges by kind while keeping their order within a kind, so each list's
  // rows are written in the order Lignes shows them.
  std::stable_sort(ordre.begin(), ordre.end(), [](auto* a, auto* b) { return a->TypeAdresse < b->TypeAdresse; });
  // A range with either address empty is not written, since LireTexte would read it back as a
  // filter.
  for (const auto* p : ordre)
    if (!p->IP1.isEmpty() && !p->IP2.isEmpty())
      t += QStringLiteral("IP:") + p->IP1 + QLatin1Char(':') + p->IP2 + QLatin1Char(':') +
           NomGenreAdresse(p->TypeAdresse) + QLatin1Char(':') + NomGenreAdresse(p->Interdiction) + QLatin1Char(';');
  for (int f = 0; f < NombreFiltres; ++f)
    if (FFiltres[std::size_t(f)])
      t += QStringLiteral("IP:::") + NomGenreAdresse(Filtres[std::size_t(f)].first) + QLatin1Char(':') +
           NomGenreAdresse(Filtres[std::size_t(f)].second) + QLatin1Char(';');
  // The extra ";" makes the text end with an empty item.
  t += QLatin1Char(';');
  return t;
}

std::vector<TypeEnregistrementParametreSecuriteClientServeur> TEtatEcranParametreSecurite::Lignes(int32_t AGenre) const {
  std::vector<TypeEnregistrementParametreSecuriteClientServeur> r;
  for (const auto& p : FPlages)
    if (p.TypeAdresse == AGenre && p.Interdiction == GenreAdresseAucune) r.push_back(p);
  return r;
}

bool TEtatEcranParametreSecurite::Ajouter(const TypeEnregistrementParametreSecuriteClientServeur& APlage) {
  for (const auto& p : FPlages)
    if (MemePlageSecurite(p, APlage)) return false;
  FPlages.push_back(APlage);
  return true;
}

TEtatEcranParametreSecurite::TypeResultatSaisie TEtatEcranParametreSecurite::SaisirDebut(const QString& ATexte) {
  if (!EstAdresseIPv4Stricte(ATexte)) {
    // A rejected start also discards any start entered before, so SaisirFin then answers
    // SansDebut.
    FDebutEnAttente.clear();
    return TypeResultatSaisie::Invalide;
  }
  FDebutEnAttente = ATexte;
  return TypeResultatSaisie::Attente;
}

TEtatEcranParametreSecurite::TypeResultatSaisie TEtatEcranParametreSecurite::SaisirFin(int32_t AGenre,
                                                                                         const QString& ATexte) {
  uint32_t fin = 0, debut = 0;
  // The end is checked first, so an invalid end answers Invalide even when no start is pending.
  if (!EstAdresseIPv4Stricte(ATexte, &fin)) {
    FDebutEnAttente.clear();
    return TypeResultatSaisie::Invalide;
  }
  if (!EstAdresseIPv4Stricte(FDebutEnAttente, &debut)) {
    FDebutEnAttente.clear();
    return TypeResultatSaisie::SansDebut;
  }
  TypeEnregistrementParametreSecuriteClientServeur p;
  p.IP1 = FDebutEnAttente;
  p.IP2 = ATexte;
  if (fin < debut) std::swap(p.IP1, p.IP2);
  p.TypeAdresse = AGenre;
  p.Interdiction = GenreAdresseAucune;
  // The pending start is cleared on every outcome, so each range needs a new start.
  FDebutEnAttente.clear();
  return Ajouter(p) ? TypeResultatSaisie::Ajoutee : TypeResultatSaisie::Doublon;
}

bool TEtatEcranParametreSecurite::Supprimer(int32_t AGenre, int ALigne) {
  int rang = 0;
  for (auto it = FPlages.begin(); it != FPlages.end(); ++it) {
    if (it->TypeAdresse != AGenre || it->Interdiction != GenreAdresseAucune) continue;
    // Rows are counted only over ranges of the kind: with kinds [5, 3, 5], Supprimer(5, 1) removes
    // the third range.
    if (rang++ == ALigne) {
      FPlages.erase(it);
      return true;
    }
  }
  return false;
}
