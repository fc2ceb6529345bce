/*
 * Holds the out-of-line parts of the value methods. The helpers compare reals with NaN ordered
 * last, give texts for reals and references, and build the "Donnee" trace paragraph. Each value
 * type registers its meta information under a fixed GUID, a name and possibly alias names. The
 * texts, comparisons and emptying that are too long for the header are here too. Interface and
 * object values share one text: "$" and the reference in hexadecimal, then "NIL", their own trace
 * or a not-traceable note.
 */
#include "methodes_valeurs.h"

#include "comparaison_textes.h"
#include "conversions_chaines.h"

namespace detail_methodes {

TypeResultatComparaison ComparerReels(double A, double B, int32_t AMode) {
  TypeResultatComparaison r;
  // NaN against NaN gives 0, NaN against 1.0 gives 1 and 1.0 against NaN gives -1, so NaN sorts
  // after every number in ascending order.
  const bool nanA = std::isnan(A), nanB = std::isnan(B);
  if (nanA || nanB)
    r = nanA == nanB ? 0 : (nanA ? 1 : -1);
  else
    r = A < B ? -1 : (A > B ? 1 : 0);
  // Only mode 1 reverses; any other mode keeps ascending order, so NaN comes first when
  // descending.
  return AMode == 1 ? -r : r;
}

QString TexteReel(double AValeur, int APrecision) {
  // Special values get fixed texts before the numeric formatting.
  if (std::isnan(AValeur)) return QStringLiteral("NAN");
  if (std::isinf(AValeur)) return AValeur > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  // General format with APrecision significant digits, upper-cased so exponents read "E": 1.5e-7
  // at 15 digits gives "1.5E-07".
  return QString::number(AValeur, 'g', APrecision).toUpper();
}

QString TracerDonnee(TCustomTraceur* ATraceur, const QString& ALibelle, const QString& ATexte) {
  // Without a tracer the result is an empty text, not an empty paragraph.
  if (!ATraceur) return QString();
  QString r = TCustomTraceur::TracerDebutParagraphe(ATraceur, QStringLiteral("Donnee"), ALibelle);
  r += TCustomTraceur::TracerAttribut(ATraceur, QStringLiteral("Valeur"), ATexte);
  r += TCustomTraceur::TracerFinParagraphe(ATraceur, QStringLiteral("Donnee"));
  return r;
}

QString TexteReference(const void* AReference) {
  // Padded to at least 8 digits and never cut: address 0xABC gives "$00000ABC", and null gives
  // "$00000000".
  return QStringLiteral("$") +
         QString::number(quint64(reinterpret_cast<uintptr_t>(AReference)), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

}  // namespace detail_methodes

// --- Meta information of the value types ------------------------------------------------------------

TRef<IMetaInfo> TMethodes<bool>::DeclarerMetaInfo() {
  // Each value type has its own GUID and upper-case name; a brace list after the name adds further
  // names, such as UINT32 for CARDINAL.
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{D5381AE6-CC50-4DE4-A078-91796D74706F}"), QStringLiteral("BOOLEAN"));
}

TRef<IMetaInfo> TMethodes<uint32_t>::DeclarerMetaInfo() {
  return TSingletonMetaInfo::GetMetaInfo(
      TGUID::Depuis("{D4B4E294-DF27-413D-9616-D75D69765B60}"), QStringLiteral("CARDINAL"),
      {QStringLiteral("LONGWORD"), QStringLiteral("LONGCARD"), QStringLiteral("UINT32")});
}

TRef<IMetaInfo> TMethodes<int32_t>::DeclarerMetaInfo() {
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{E1964C5D-A1DE-4C43-B074-B4E5071FCDA2}"),
                                         QStringLiteral("INTEGER"), {QStringLiteral("LONGINT")});
}

TRef<IMetaInfo> TMethodes<int64_t>::DeclarerMetaInfo() {
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{D15B85B0-D6DE-4430-BC7C-300B6B69116C}"), QStringLiteral("INT64"));
}

TRef<IMetaInfo> TMethodes<double>::DeclarerMetaInfo() {
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{D7216D02-09B3-4B38-9C83-F7435A77B025}"), QStringLiteral("REAL"),
                                         {QStringLiteral("DOUBLE")});
}

TRef<IMetaInfo> TMethodes<float>::DeclarerMetaInfo() {
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{0201C41D-0A02-4722-A7D9-EC276EA5E949}"), QStringLiteral("SINGLE"));
}

TRef<IMetaInfo> TMethodes<TDateTime>::DeclarerMetaInfo() {
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{C975B4F3-007D-4FC7-BC86-0EF14028FD5D}"),
                                         QStringLiteral("TDateTime"));
}

TRef<IMetaInfo> TMethodes<TypeDuree>::DeclarerMetaInfo() {
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{A826BDB1-A2DC-4F9F-8691-1B72E32AE392}"),
                                         QStringLiteral("TypeDuree"));
}

TRef<IMetaInfo> TMethodes<TypeDomaine>::DeclarerMetaInfo() {
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{B4FD8BFA-4CC8-44D2-94F4-409DEE7B6160}"),
                                         QStringLiteral("TypeDomaine"));
}

TRef<IMetaInfo> TMethodes<QString>::DeclarerMetaInfo() {
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{D1A6AC12-502B-45F7-ACB9-66CBE41680B7}"), QStringLiteral("STRING"));
}

TRef<IMetaInfo> TMethodes<TRef<IInterface>>::DeclarerMetaInfo() {
  // Interface values use IInterface's own IID rather than a literal GUID.
  return TSingletonMetaInfo::GetMetaInfo(IInterface::IID, QStringLiteral("IINTERFACE"));
}

TRef<IMetaInfo> TMethodes<TObject*>::DeclarerMetaInfo() {
  // Object values take the class meta information of TObject, returned as IMetaInfo.
  return TRef<IMetaInfo>(TSingletonMetaInfo::GetMetaInfoClasse(&ClasseTObject));
}

// --- Texts and comparisons ------------------------------------------------------------------------------

QString TMethodes<TDateTime>::Texte(const TDateTime& AValeur) {
  // NaN and infinities go through TexteReel so that they show as "NAN", "INF" or "-INF" rather
  // than as a date.
  if (std::isnan(AValeur.FValeur) || std::isinf(AValeur.FValeur)) return detail_methodes::TexteReel(AValeur.FValeur, 15);
  return TMethodesConversionChaine::TDateTimeToString(AValeur.FValeur, true);
}

TypeResultatComparaison TMethodes<TypeDuree>::Comparer(const TypeDuree& A, const TypeDuree& B, int32_t, TObject*) {
  const int r = TComparerDuree::ComparerDurees(&A, &B);
  // Reduces the duration comparer's result to -1, 0 or 1; AMode is not applied.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

QString TMethodes<TypeDuree>::Texte(const TypeDuree& AValeur) { return TFormateurDureePourDebogage().DureeEnChaine(AValeur); }

TypeResultatComparaison TMethodes<QString>::Comparer(const QString& A, const QString& B, int32_t AMode, TObject*) {
  // The signed case-insensitive result is reduced to -1, 0 or 1 and negated in mode 1.
  return detail_methodes::Signe(ComparerTexteSansCasse(A, B), AMode);
}

QString TMethodes<TRef<IInterface>>::Texte(const TRef<IInterface>& AValeur, bool AComplet, TCustomTraceur* ATraceur) {
  // The reference text comes first, so a nil value reads "$00000000 NIL".
  QString r = detail_methodes::TexteReference(AValeur.get());
  if (!AValeur) return r + QStringLiteral(" NIL");
  if (AComplet) {
    // The value's own trace, at depth 1, is used only when AComplet is set and the value supports
    // ITracable; otherwise the not-traceable note follows.
    if (TRef<ITracable> tracable = Supports<ITracable>(AValeur)) return r + QLatin1Char(' ') + tracable->Tracer(1, ATraceur);
  }
  return r + QStringLiteral(" Interface non traçable");
}

void TMethodes<TObject*>::Vider(TObject*& AValeur, bool ALiberer) {
  // The variable is cleared before the object is freed, so it never holds the freed pointer.
  TObject* objet = std::exchange(AValeur, nullptr);
  if (ALiberer && objet) LibererInstance(objet);
}

TypeResultatComparaison TMethodes<TObject*>::Comparer(TObject* const& A, TObject* const& B, int32_t AMode, TObject*) {
  // The first object's IComparable decides; failing that, the second's result is negated because
  // it compares from the other side (B answering -1 means A comes after, so 1); otherwise the
  // objects are ordered by address.
  if (TRef<IComparable> a = Supports<IComparable>(InterfaceInstance(A))) return a->ComparerA(B, AMode);
  if (TRef<IComparable> b = Supports<IComparable>(InterfaceInstance(B))) return -b->ComparerA(A, AMode);
  return detail_methodes::Ordonner(reinterpret_cast<uintptr_t>(A), reinterpret_cast<uintptr_t>(B), AMode);
}

QString TMethodes<TObject*>::Texte(TObject* const& AValeur, bool AComplet, TCustomTraceur* ATraceur) {
  QString r = detail_methodes::TexteReference(AValeur);
  if (!AValeur) return r + QStringLiteral(" NIL");
  if (AComplet) {
    // Same rule as for interfaces, reached through the object's interface.
    if (TRef<ITracable> tracable = Supports<ITracable>(InterfaceInstance(AValeur)))
      return r + QLatin1Char(' ') + tracable->Tracer(1, ATraceur);
  }
  return r + QStringLiteral(" Objet non traçable");
}
