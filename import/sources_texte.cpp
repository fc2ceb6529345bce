#include "sources_texte.h"

#include "fichier_texte.h"
#include "format.h"
#include "page_code_ansi.h"

#include <QBuffer>
#include <QStringDecoder>

#include <algorithm>

// --- reader -------------------------------------------------------------------------------------

TTextStreamReader::TTextStreamReader(QIODevice* AStream, const TEncodage* AEncodingSiPasBOM)
    : FStream(AStream), FDefaultEncoding(AEncodingSiPasBOM) {
  PreparerMorceaux();
  Rembobiner();
}

TTextStreamReader::TTextStreamReader(QStringList ALignes)
    : FStrs(std::move(ALignes)), FCharge(true), FLignesDonnees(true), FStream(nullptr), FDefaultEncoding(nullptr) {}

namespace {

// How many bytes at the end of a piece begin a UTF-8 character that the piece does not finish.
qsizetype DebutCaractereCoupe(const QByteArray& AOctets) {
  const qsizetype n = AOctets.size();
  for (qsizetype k = 1; k <= 3 && k <= n; ++k) {
    const uint8_t o = uint8_t(AOctets.at(n - k));
    if ((o & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const qsizetype longueur = (o & 0xE0) == 0xC0 ? 2 : (o & 0xF0) == 0xE0 ? 3 : (o & 0xF8) == 0xF0 ? 4 : 1;
    return longueur > k ? k : 0;
  }
  return 0;
}

// The bytes as UTF-8 (what does not decode becomes U+FFFD, as a whole decode gives it). A U+FEFF
// they start with is dropped only at the start of the text (ADebutTexte), as a whole decode drops
// it: one that a piece starts with is a character of the text.
QString DecoderUtf8(QByteArrayView AOctets, bool* AErreur = nullptr, bool ADebutTexte = true) {
  QStringDecoder utf8(QStringDecoder::Utf8, ADebutTexte ? QStringDecoder::Flag::Stateless
                                                        : QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString texte = utf8.decode(AOctets);
  if (AErreur) *AErreur = *AErreur || utf8.hasError();
  return texte;
}

}  // namespace

void TTextStreamReader::PreparerMorceaux() {
  FParMorceaux = false;
  if (!FStream || FStream->isSequential() || !FStream->isReadable()) return;
  FStream->seek(0);
  const QByteArray debut = FStream->read(4);
  const TEncodage* encodage = nullptr;
  const int marque = DetecterEncodage(debut, encodage, FDefaultEncoding);
  const bool utf8 = encodage == TEncodage::UTF8();
  const bool ansi = encodage == TEncodage::Ansi() || (encodage == nullptr && FDefaultEncoding == nullptr);
  if (!utf8 && !ansi) return;  // UTF-16 and the other pages: read whole
  // The first pass: the lines (CR, LF or CR LF, a break at the very end adding none) and, without
  // a mark nor an encoding given, whether every byte is UTF-8.
  const bool verifier = marque == 0 && FDefaultEncoding == nullptr;
  bool erreur = false;
  int32_t lignes = 0;
  bool crPrecedent = false;
  bool texteEnCours = false;
  QByteArray reste;
  // A line the reader would have to hold past the size it accepts for a whole text, more lines
  // than it can number, or a file that fails to be read, make the first read fail as a text too
  // large read whole does.
  qint64 longueurLigne = 0;
  FIllisible = false;
  FStream->seek(marque);
  while (!FIllisible) {
    QByteArray morceau;
    try {
      morceau = LirePieceFlux(*FStream, TailleMorceau);
    } catch (const EReadError&) {
      FIllisible = true;
      break;
    }
    if (morceau.isEmpty()) break;
    for (const char c : morceau) {
      if (c == '\n' || c == '\r') {
        if (c == '\r' || !crPrecedent) {
          if (lignes == INT32_MAX) {
            FIllisible = true;
            break;
          }
          ++lignes;
        }
        crPrecedent = c == '\r';
        texteEnCours = false;
        longueurLigne = 0;
      } else {
        crPrecedent = false;
        texteEnCours = true;
        if (++longueurLigne > TailleMaximaleFluxTexte) {
          FIllisible = true;
          break;
        }
      }
    }
    if (verifier && !erreur) {
      morceau.prepend(reste);
      const qsizetype coupe = DebutCaractereCoupe(morceau);
      reste = morceau.right(coupe);
      DecoderUtf8(QByteArrayView(morceau).first(morceau.size() - coupe), &erreur);
    }
  }
  if (verifier && !erreur && !reste.isEmpty()) DecoderUtf8(reste, &erreur);
  if (texteEnCours && !FIllisible) {
    if (lignes == INT32_MAX)
      FIllisible = true;
    else
      ++lignes;
  }
  FNbLignesMorceaux = lignes;
  FAnsi = verifier ? erreur : ansi && !utf8;
  FDebutTexte = marque;
  FParMorceaux = true;
}

void TTextStreamReader::Rembobiner() {
  FCurseur = 0;
  if (FLignesDonnees) return;
  // A stream that cannot go back (a pipe, a device) is read once: its lines stay.
  if (FStream && FStream->isSequential() && FCharge) return;
  if (FStream && !FStream->isSequential()) FStream->seek(FParMorceaux ? FDebutTexte : 0);
  FStrs.clear();
  FCharge = false;
  if (!FParMorceaux) return;
  FTexte.clear();
  FPosition = 0;
  FReste.clear();
  FDebutADecoder = true;
  FFinFlux = false;
  FSuivanteLue = false;
  FAvecSuivante = false;
}

bool TTextStreamReader::LireMorceau() {
  if (FFinFlux) return false;
  FTexte.remove(0, FPosition);
  FPosition = 0;
  QByteArray morceau = LirePieceFlux(*FStream, TailleMorceau);
  if (morceau.isEmpty()) {
    FFinFlux = true;
    if (FReste.isEmpty()) return false;
    FTexte += FAnsi ? AnsiVersTexte(FReste) : DecoderUtf8(FReste, nullptr, FDebutADecoder);
    FReste.clear();
    return true;
  }
  if (FAnsi) {
    FTexte += AnsiVersTexte(morceau);
    return true;
  }
  morceau.prepend(FReste);
  const qsizetype coupe = DebutCaractereCoupe(morceau);
  FReste = morceau.right(coupe);
  const QByteArrayView entiers = QByteArrayView(morceau).first(morceau.size() - coupe);
  FTexte += DecoderUtf8(entiers, nullptr, FDebutADecoder);
  if (!entiers.isEmpty()) FDebutADecoder = false;
  return true;
}

void TTextStreamReader::AvancerMorceaux() {
  if (FIllisible) throw EReadError(LireChaine(SReadError));
  FSuivanteLue = true;
  try {
    ChercherSuivante();
  } catch (...) {
    // A file that failed to be read, or grew past what the reader holds, gives no further line:
    // every later read fails as this one.
    FIllisible = true;
    FSuivanteLue = false;
    FAvecSuivante = false;
    throw;
  }
}

void TTextStreamReader::ChercherSuivante() {
  // The characters after FPosition already searched for a break: a line over many pieces is
  // searched once, not again from its start at each piece.
  qsizetype vus = 0;
  for (;;) {
    const qsizetype n = FTexte.size();
    qsizetype i = FPosition + vus;
    while (i < n && FTexte.at(i) != u'\r' && FTexte.at(i) != u'\n') ++i;
    if (i < n) {
      // A CR that ends the piece may be the first half of CR LF. Reading on drops the lines already
      // given from the text, even when nothing follows: the search starts again from the CR.
      if (FTexte.at(i) == u'\r' && i + 1 == n && !FFinFlux) {
        vus = i - FPosition;
        LireMorceau();
        continue;
      }
      FSuivante = FTexte.mid(FPosition, i - FPosition);
      FPosition = i + 1;
      if (FTexte.at(i) == u'\r' && FPosition < FTexte.size() && FTexte.at(FPosition) == u'\n') ++FPosition;
      FAvecSuivante = true;
      return;
    }
    vus = n - FPosition;
    // The first pass held every line within the cap; a file grown since is held there too.
    if (vus > TailleMaximaleFluxTexte) throw EReadError(LireChaine(SReadError));
    if (LireMorceau()) continue;
    FAvecSuivante = FPosition < FTexte.size();
    FSuivante = FAvecSuivante ? FTexte.mid(FPosition) : QString();
    FPosition = FTexte.size();
    return;
  }
}

QString TTextStreamReader::Decoder(const QByteArray& AOctets, const TEncodage* AEncodingSiPasBOM) {
  const TEncodage* encodage = nullptr;
  const int marque = DetecterEncodage(AOctets, encodage, AEncodingSiPasBOM);
  const QByteArrayView corps = QByteArrayView(AOctets).sliced(marque);
  if (marque == 0 && !AEncodingSiPasBOM) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texte = utf8.decode(corps);
    if (!utf8.hasError()) return texte;
    return AnsiVersTexte(corps.constData(), int(corps.size()));
  }
  return encodage ? encodage->Decoder(corps) : AnsiVersTexte(corps.constData(), int(corps.size()));
}

QStringList TTextStreamReader::DecouperLignes(const QString& ATexte) {
  QStringList lignes;
  qsizetype debut = 0;
  const qsizetype n = ATexte.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = ATexte.at(i);
    if (c != u'\r' && c != u'\n') continue;
    lignes.append(ATexte.mid(debut, i - debut));
    if (c == u'\r' && i + 1 < n && ATexte.at(i + 1) == u'\n') ++i;
    debut = i + 1;
  }
  if (debut < n) lignes.append(ATexte.mid(debut));
  return lignes;
}

QStringList TTextStreamReader::LireLignes(QIODevice* AStream, const TEncodage* AEncodingSiPasBOM) {
  return DecouperLignes(Decoder(AStream ? LireOctetsFlux(*AStream) : QByteArray(), AEncodingSiPasBOM));
}

void TTextStreamReader::Charger() {
  if (FCharge) return;
  // A stream that cannot go back and failed to be read has lost what it gave: reading on would
  // give the rest as if it were the whole text.
  if (FIllisible) throw EReadError(LireChaine(SReadError));
  try {
    FStrs = LireLignes(FStream, FDefaultEncoding);
  } catch (...) {
    if (FStream && FStream->isSequential()) FIllisible = true;
    throw;
  }
  FCharge = true;
}

QString TTextStreamReader::ReadLine() {
  if (FParMorceaux) {
    if (!FSuivanteLue) AvancerMorceaux();
    if (!FAvecSuivante) return QString();
    QString ligne = std::move(FSuivante);
    ++FCurseur;
    AvancerMorceaux();
    return ligne;
  }
  Charger();
  if (FCurseur >= FStrs.size()) return QString();
  return FStrs.at(FCurseur++);
}

QString TTextStreamReader::LigneCourante() {
  if (FParMorceaux) {
    if (!FSuivanteLue) AvancerMorceaux();
    return FAvecSuivante ? FSuivante : QString();
  }
  Charger();
  return FCurseur < FStrs.size() ? FStrs.at(FCurseur) : QString();
}

bool TTextStreamReader::Eof() {
  if (FParMorceaux) {
    if (!FSuivanteLue) AvancerMorceaux();
    return !FAvecSuivante;
  }
  Charger();
  return FCurseur >= FStrs.size();
}

int32_t TTextStreamReader::GetNbLignes() {
  if (FParMorceaux) return FNbLignesMorceaux;
  Charger();
  return int32_t(FStrs.size());
}

// --- split and join -----------------------------------------------------------------------------

QStringList DecouperLigneDelimitee(const QString& ALigne, QChar ASeparateur, bool* AGuillemetOuvert) {
  QStringList valeurs;
  if (AGuillemetOuvert) *AGuillemetOuvert = false;
  const qsizetype n = ALigne.size();
  if (n == 0) return valeurs;
  qsizetype i = 0;
  for (;;) {
    QString valeur;
    if (i < n && ALigne.at(i) == u'"') {
      ++i;
      bool ferme = false;
      while (i < n) {
        if (ALigne.at(i) == u'"') {
          if (i + 1 < n && ALigne.at(i + 1) == u'"') {
            valeur += u'"';
            i += 2;
            continue;
          }
          ++i;
          ferme = true;
          break;
        }
        valeur += ALigne.at(i++);
      }
      if (!ferme && AGuillemetOuvert) *AGuillemetOuvert = true;
      valeurs.append(valeur);
      if (i < n && ALigne.at(i) != ASeparateur) continue;  // what follows the quote is a value of its own
    } else {
      while (i < n && ALigne.at(i) != ASeparateur) valeur += ALigne.at(i++);
      valeurs.append(valeur);
    }
    if (i >= n) break;
    ++i;  // the separator
    if (i >= n) {
      valeurs.append(QString());
      break;
    }
  }
  return valeurs;
}

QString JoindreValeursDelimitees(const QStringList& AValeurs, QChar ASeparateur) {
  if (AValeurs.size() == 1 && AValeurs.first().isEmpty()) return QStringLiteral("\"\"");
  QString ligne;
  for (qsizetype i = 0; i < AValeurs.size(); ++i) {
    if (i > 0) ligne += ASeparateur;
    const QString& v = AValeurs.at(i);
    if (v.contains(ASeparateur) || v.contains(u'"')) {
      QString double_ = v;
      double_.replace(QStringLiteral("\""), QStringLiteral("\"\""));
      ligne += u'"' + double_ + u'"';
    } else {
      ligne += v;
    }
  }
  return ligne;
}

// --- TSourceImportTxt ---------------------------------------------------------------------------

namespace {
// The header lines asked for, at most the lines there are: a header line is never a record.
int32_t LignesEntete(int32_t ADemandees, int32_t ANbLignes) { return std::min(ADemandees, ANbLignes > 0 ? ANbLignes : -1); }
}  // namespace

TSourceImportTxt::TSourceImportTxt(QIODevice* AStream, QChar ASeparateurChamps, int32_t ANbLignesIgnorees,
                                   const TOptionsFormatImportExport* AOptionsFormat, const TEncodage* AEncodingSiPasBOM)
    : TSourceImport(AOptionsFormat),
      FReader(std::make_unique<TTextStreamReader>(AStream, AEncodingSiPasBOM)),
      FSeparateurChamps(ASeparateurChamps) {
  FNbLignesIgnorees = LignesEntete(ANbLignesIgnorees, FReader->GetNbLignes());
  CopierOptions();
}

TSourceImportTxt::TSourceImportTxt(QStringList ALignes, QChar ASeparateurChamps, int32_t ANbLignesIgnorees,
                                   const TOptionsFormatImportExport* AOptionsFormat)
    : TSourceImport(AOptionsFormat),
      FReader(std::make_unique<TTextStreamReader>(std::move(ALignes))),
      FSeparateurChamps(ASeparateurChamps) {
  FNbLignesIgnorees = LignesEntete(ANbLignesIgnorees, FReader->GetNbLignes());
  CopierOptions();
}

void TSourceImportTxt::CopierOptions() {
  if (FOptionsFormat) {
    FOptionsTexte.SetDureeEnDecimal(FOptionsFormat->DureeEnDecimal());
    FOptionsTexte.SetOptionListe(FOptionsFormat->OptionListe());
    FOptionsTexte.SetSeparateurListe(FOptionsFormat->SeparateurListe());
    FOptionsTexte.SetFermerApresAction(FOptionsFormat->FermerApresAction());
  }
  FOptionsTexte.SetTypeFormat(ieFormatString);
}

QString TSourceImportTxt::DesignationEntreeLue() { return Format(LireChaine(SourceImportTxt_RS_Ligne), FReader->NumeroLigne()); }

QStringList TSourceImportTxt::Decouper(const QString& ALigne) { return DecouperLigneDelimitee(ALigne, FSeparateurChamps); }

void TSourceImportTxt::InitialiserSource() {
  TChampImportExport::SetLocaleMode(1024);
  FLigneGuillemetOuvert = 0;
  CopierOptions();
  FReader->Rembobiner();
  if (FProgression) {
    FProgression->SetValeurMax(uint32_t(std::max(FReader->GetNbLignes(), 0)));
    FProgression->SetValeur(0);
  }
  for (int32_t i = 0; i < FNbLignesIgnorees; ++i) FReader->ReadLine();
  FCompteur = 0;
}

bool TSourceImportTxt::ProchainTupleImport() {
  if (FNombreTuple != -1 && FCompteur > FNombreTuple) return false;
  return !FReader->Eof();
}

void TSourceImportTxt::ImporterTuple(TCorrespondanceImport& ACorresp) {
  if (!ProchainTupleImport()) throw EExceptionImportExport(QStringLiteral("Import demandé après fin des données"));
  const QString ligne = FReader->ReadLine();
  const int32_t numero = FReader->NumeroLigne();
  bool ouvert = false;
  const QStringList valeurs = DecouperLigneDelimitee(ligne, FSeparateurChamps, &ouvert);
  FStrLigne = JoindreValeursDelimitees(valeurs, FSeparateurChamps);
  // A quoted value cannot hold a line break: a line that leaves a quote open is malformed, and so is
  // the line that closes it (an odd number of quotes after the open one and the lines without any
  // quote between them, which keep their own values).
  QString malformee;
  const int32_t ouverteAvant = FLigneGuillemetOuvert;
  if (ouvert) {
    FLigneGuillemetOuvert = numero;
    malformee = LireChaine(SourceImportTxt_RS_GuillemetOuvert);
  } else if (ouverteAvant != 0 && ligne.contains(u'"')) {
    FLigneGuillemetOuvert = 0;
    if (ligne.count(u'"') % 2 == 1) malformee = Format(LireChaine(SourceImportTxt_RS_SuiteGuillemetOuvert), ouverteAvant);
  }
  try {
    if (!malformee.isEmpty()) throw EExceptionImportExport(malformee);
    for (int32_t i = 0; i < ACorresp.NbChampsSources(); ++i)
      ACorresp.NotifierDonneeImport(GetChampSource(i), FOptionsTexte, i < valeurs.size() ? valeurs.at(i) : QString());
  } catch (...) {
    if (FProgression) FProgression->SetValeur(uint32_t(FReader->NumeroLigne()));
    ++FCompteur;
    throw;
  }
  if (FProgression) FProgression->SetValeur(uint32_t(FReader->NumeroLigne()));
  ++FCompteur;
}

void TSourceImportTxt::InitialiserCorrespondance(std::unique_ptr<TCorrespondanceImport>& ACorrespondance) {
  FReader->Rembobiner();
  for (int32_t i = 0; i < FNbLignesIgnorees; ++i) FReader->ReadLine();
  // The first record that is not malformed (the import refuses the others).
  QStringList valeurs;
  bool ouvertAvant = false;
  for (;;) {
    if (FReader->Eof() || FReader->NumeroLigne() >= FReader->GetNbLignes()) return;
    const QString ligne = FReader->ReadLine();
    bool ouvert = false;
    valeurs = DecouperLigneDelimitee(ligne, FSeparateurChamps, &ouvert);
    if (ouvert) {
      ouvertAvant = true;
      continue;
    }
    if (ouvertAvant && ligne.contains(u'"')) {
      ouvertAvant = false;
      if (ligne.count(u'"') % 2 == 1) continue;
    }
    break;
  }
  if (valeurs.isEmpty()) return;
  if (valeurs.size() > NbMaxColonnesSource)
    throw EExceptionImportExport(Format(LireChaine(SourceImportTxt_RS_TropDeColonnes), int32_t(valeurs.size()), NbMaxColonnesSource));
  // A second initialisation names the columns again, it does not add them twice.
  FChampSource.clear();
  FChampSource.reserve(valeurs.size());
  for (qsizetype i = 0; i < valeurs.size(); ++i) FChampSource.append(QString::number(i + 1));
  if (ACorrespondance) ACorrespondance->Vider();
  else ACorrespondance = std::make_unique<TCorrespondanceImport>(true);
  ACorrespondance->AjouterColonnes(FChampSource);
}

std::unique_ptr<QStringList> TSourceImportTxt::GetEntreeCourante() {
  if (FReader->Eof()) return nullptr;
  return std::make_unique<QStringList>(Decouper(FReader->LigneCourante()));
}

void TSourceImportTxt::CopierLignesIgnorees(const std::function<void(const QString&)>& AEcrireLigne) {
  FReader->Rembobiner();
  for (int32_t i = 0; i < FNbLignesIgnorees; ++i) AEcrireLigne(FReader->ReadLine());
}

// --- clipboard ----------------------------------------------------------------------------------

namespace {
TypeFournisseurPressePapiers& FournisseurPressePapiersImport() {
  static TypeFournisseurPressePapiers fournisseur;
  return fournisseur;
}

std::unique_ptr<QIODevice> FluxPressePapiers() {
  const TypeFournisseurPressePapiers& fournisseur = FournisseurPressePapiersImport();
  const QString texte = fournisseur ? fournisseur() : QString();
  auto flux = std::make_unique<QBuffer>();
  flux->open(QIODevice::ReadWrite);
  flux->write(TEncodage::Unicode()->Encoder(texte));
  flux->seek(0);
  return flux;
}
}  // namespace

void DefinirFournisseurPressePapiers(TypeFournisseurPressePapiers AFournisseur) {
  FournisseurPressePapiersImport() = std::move(AFournisseur);
}

TSourceImportClipboard::TSourceImportClipboard(QChar ASeparateurChamps, int32_t ANbLignesIgnorees,
                                               const TOptionsFormatImportExport* AOptionsFormat)
    : TSourceImportClipboard(FluxPressePapiers(), ASeparateurChamps, ANbLignesIgnorees, AOptionsFormat) {}

TSourceImportClipboard::TSourceImportClipboard(std::unique_ptr<QIODevice> AFlux, QChar ASeparateurChamps,
                                               int32_t ANbLignesIgnorees, const TOptionsFormatImportExport* AOptionsFormat)
    : TSourceImportTxt(AFlux.get(), ASeparateurChamps, ANbLignesIgnorees, AOptionsFormat, TEncodage::Unicode()),
      FMemory(std::move(AFlux)) {}

TSourceImportClipboard::~TSourceImportClipboard() = default;

// --- TSourceImportAvecSelection -----------------------------------------------------------------

void TSourceImportAvecSelection::ViderChamps() {
  FChampSource = QStringList();
  FTousChampsSource.clear();
}

void TSourceImportAvecSelection::AjouterTableChamps(const QString& ATable, const QString& AChamps) {
  FTousChampsSource.push_back(TypeChampSelection{ATable, AChamps});
}

void TSourceImportAvecSelection::InitialiserCorrespondance(std::unique_ptr<TCorrespondanceImport>& ACorrespondance) {
  if (FChampSource.size() > NbMaxColonnesSource)
    throw EExceptionImportExport(Format(LireChaine(SourceImport_RS_TropDeColonnesChoisies), int32_t(FChampSource.size()), NbMaxColonnesSource));
  if (ACorrespondance) ACorrespondance->Vider();
  else ACorrespondance = std::make_unique<TCorrespondanceImport>(true);
  ACorrespondance->AjouterColonnes(FChampSource);
}
