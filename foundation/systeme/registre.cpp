/*
 * Stores string, 32-bit integer and multi-string values under a key path in two registry roots,
 * machine and user, through the plateforme layer, converting text to and from the Unicode
 * encoding's bytes. Each public method of both TRegistre classes binds a TypeEchec to the object's
 * FWasError and FErrorMessage. It then calls one helper that clears them and sets them on failure,
 * so they describe the operation just done. A failed read leaves the caller's default in place.
 * Two-root reads nest the single reads by Ordre, and two-root writes go to the user root, then the
 * machine root. Root files the platform refuses are journalled once per process, with a reason and
 * a remedy built from the refusal.
 */
#include "registre.h"

#include "encodage_texte.h"
#include "exceptions.h"
#include "format.h"
#include "journal_evenements.h"
#include "chemins_surs.h"
#include "registre_windows.h"

#include <QSet>
#include <QtEndian>

#include <cstring>
#include <mutex>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using plateforme::RacineRegistre;
using plateforme::TypeValeurBrute;
using plateforme::TypeValeurRegistre;

// Maps each known platform error code to its resource text; any other code gets the unknown-error
// text with the code formatted into it.
QString TexteErreurRegistre(int ACode) {
  switch (ACode) {
    case plateforme::ERREUR_AUCUNE: return LireChaine(SErreurSysteme0);
    case plateforme::ERREUR_FICHIER_INTROUVABLE: return LireChaine(SErreurSysteme2);
    case plateforme::ERREUR_ACCES_REFUSE: return LireChaine(SErreurSysteme5);
    case plateforme::ERREUR_DONNEES_INVALIDES: return LireChaine(SErreurSysteme13);
    case plateforme::ERREUR_ECRITURE: return LireChaine(SErreurSysteme29);
    case plateforme::ERREUR_VERROU: return LireChaine(SErreurSysteme33);
    case plateforme::ERREUR_FICHIER_TROP_GRAND: return LireChaine(SErreurSysteme223);
    case plateforme::ERREUR_PLUS_DE_DONNEES: return LireChaine(SErreurSysteme234);
    case plateforme::ERREUR_REGISTRE_ENDOMMAGE: return LireChaine(SErreurSysteme1015);
    case plateforme::ERREUR_FICHIER_NON_SUR: return LireChaine(SErreurSysteme222);
    case plateforme::ERREUR_TROP_GRAND: return LireChaine(SErreurSysteme1450);
    default: return Format(LireChaine(SErreurSystemeInconnue), ACode);
  }
}

namespace {

// The failure state shared by both wrappers: each operation starts by clearing it.
struct TypeEchec {
  // References to the owner's FWasError and FErrorMessage, bound by ORB_ECHEC, so Effacer and
  // Signaler write straight into the object; a TypeEchec must not outlive that object.
  bool& Erreur;
  QString& Message;
  void Effacer() {
    Erreur = false;
    Message.clear();
  }
  // A later Signaler in the same operation replaces the earlier message, so only the last failure
  // is kept.
  void Signaler(const QString& ATexte) {
    Erreur = true;
    Message = ATexte;
  }
};

// A formatted text; a translation that does not fit its arguments must not make a registry
// operation raise, so the French text is used then.
template <class... A>
QString Texte(const TypeChaineRessource& AChaine, const A&... AArguments) {
  try {
    return Format(LireChaine(AChaine), AArguments...);
  } catch (const Exception&) {
    return Format(QString::fromUtf8(AChaine.Texte), AArguments...);
  }
}

// The encoded text plus two zero bytes, one two-byte NUL that ends the string; the read side cuts
// the text at the first NUL.
QByteArray OctetsChaine(const QString& ATexte) {
  QByteArray r = TEncodage::Unicode()->Encoder(ATexte);
  r.append(2, '\0');
  return r;
}

// An odd last byte is not part of any character.
QString ChaineOctets(const QByteArray& AOctets) {
  // Rounds the size down to even: 7 bytes decode as the first 6.
  return TEncodage::Unicode()->Decoder(QByteArrayView(AOctets).first(AOctets.size() & ~qsizetype(1)));
}

// Why a root file another user could steer is refused, in words.
QString RaisonFichierNonSur(RacineRegistre ARacine) {
  using plateforme::RaisonRefusFichierRegistre;
  // Asks the platform again why the root is refused. Raison picks the case, and Fichier is the
  // file actually refused (the root file or its lock file). Proprietaire, Droits and Chemin carry
  // the details each case prints.
  const plateforme::TypeRefusFichierRegistre refus = plateforme::RefusFichierRacineRegistre(ARacine);
  QString raison, remede;
  switch (refus.Raison) {
    case RaisonRefusFichierRegistre::Lien:
    case RaisonRefusFichierRegistre::PasUnFichier:
      // A link and a non-file share one remedy: replacing the entry named by Fichier.
      raison = Texte(refus.Raison == RaisonRefusFichierRegistre::Lien ? SRegistreLien : SRegistrePasUnFichier);
      remede = Texte(SRegistreRemedeRemplacer_S, refus.Fichier);
      break;
    case RaisonRefusFichierRegistre::AutreProprietaire: {
      raison = Texte(SRegistreAutreProprietaire_S, plateforme::NomCompte(refus.Proprietaire));
      // The remedy hands the file to the effective user's account; account and path are quoted by
      // ArgumentShell.
      remede = Texte(SRegistreRemedeChown_SS, plateforme::ArgumentShell(plateforme::NomCompte(::geteuid())),
                     plateforme::ArgumentShell(refus.Fichier));
      // A root file its group or others may write to is refused for that too, once it is ours (its
      // lock file is not).
      if ((refus.Droits & (S_IWGRP | S_IWOTH)) && refus.Fichier == plateforme::FichierRacineRegistre(ARacine))
        remede += QStringLiteral(" ; ") + Texte(SRegistreRemedeChmod_S, plateforme::ArgumentShell(refus.Fichier));
      break;
    }
    case RaisonRefusFichierRegistre::ModifiableParAutres:
      // Only the permission bits, as four zero-padded octal digits: a mode of 0100666 prints as
      // 0666.
      raison = Texte(SRegistreModifiableParAutres, QStringLiteral("%1").arg(refus.Droits & 07777, 4, 8, QLatin1Char('0')));
      remede = Texte(SRegistreRemedeChmod_S, plateforme::ArgumentShell(refus.Fichier));
      break;
    case RaisonRefusFichierRegistre::Chemin: {
      using plateforme::RaisonCheminNonSur;
      const plateforme::TypeRefusChemin& chemin = refus.Chemin;
      // The remedies name ORB_REGISTRE_MACHINE for the machine root and ORB_REGISTRE_UTILISATEUR
      // for any other root.
      const QString variable = ARacine == RacineRegistre::Machine ? QStringLiteral("ORB_REGISTRE_MACHINE")
                                                                  : QStringLiteral("ORB_REGISTRE_UTILISATEUR");
      // Chemin tells which level of the path to the file is unsafe. Niveau and Chemin or Dossier
      // locate it, and Proprietaire or Droits say why.
      switch (chemin.Raison) {
        case RaisonCheminNonSur::LienAutreProprietaire:
          raison = Texte(SRegistreCheminLien_SSS, chemin.Niveau, chemin.Chemin,
                         plateforme::NomCompte(chemin.Proprietaire));
          remede = Texte(SRegistreRemedeLienChemin_SS, chemin.Niveau, variable);
          break;
        case RaisonCheminNonSur::NiveauAutreProprietaire:
          raison = Texte(SRegistreCheminAutreProprietaire_SSS, chemin.Niveau, chemin.Chemin,
                         plateforme::NomCompte(chemin.Proprietaire));
          remede = Texte(SRegistreRemedeAutreDossier_S, variable);
          break;
        case RaisonCheminNonSur::DossierModifiable:
          raison = Texte(SRegistreCheminDossierModifiable_SSS, chemin.Niveau, chemin.Dossier,
                         QStringLiteral("%1").arg(chemin.Droits & 07777, 4, 8, QLatin1Char('0')));
          remede = Texte(SRegistreRemedeDossier_SSS, plateforme::ArgumentShell(chemin.Dossier),
                         plateforme::ArgumentShell(chemin.Dossier), variable);
          break;
        // A path refusal without a path reason gets only the code's generic text.
        case RaisonCheminNonSur::Aucune:
          return TexteErreurRegistre(plateforme::ERREUR_FICHIER_NON_SUR);
      }
      // Returns here, so a path refusal is never wrapped in the lock-file text below.
      return Texte(SRegistreRemede_SS, raison, remede);
    }
    case RaisonRefusFichierRegistre::Aucune:
      // Changed since it was refused: the code's text says enough.
      return TexteErreurRegistre(plateforme::ERREUR_FICHIER_NON_SUR);
  }
  // When the refused file is not the root file itself (the lock file), the reason is wrapped in a
  // text naming that file.
  if (refus.Fichier != plateforme::FichierRacineRegistre(ARacine)) raison = Texte(SRegistreVerrou_SS, refus.Fichier, raison);
  return Texte(SRegistreRemede_SS, raison, remede);
}

// The root files whose refusal went to standard error as it was journalled (read before the
// journal writes): the start's notice does not say it there a second time.
struct TypeRacinesDites {
  // Guards Fichiers, which SignalerRacineRefusee fills and RacineRefuseeDiteSurSortieErreur reads,
  // possibly from different threads.
  std::mutex Verrou;
  // Paths of root files, as given by FichierRacineRegistre.
  QSet<QString> Fichiers;
};
TypeRacinesDites& RacinesDitesSurSortieErreur() {
  // A function-local static is built on first use, with thread-safe initialisation.
  static TypeRacinesDites dites;
  return dites;
}

// A root file that is refused (damaged, too large, one another user could steer) is told to the
// journal once per process, so that an administrator learns why its values fell back to their
// defaults.

void SignalerRacineRefusee(RacineRegistre ARacine, int ACode) {
  // Only the three refusal codes are told; success, a missing key or a denied access return at
  // once.
  if (ACode != plateforme::ERREUR_REGISTRE_ENDOMMAGE && ACode != plateforme::ERREUR_FICHIER_TROP_GRAND &&
      ACode != plateforme::ERREUR_FICHIER_NON_SUR)
    return;
  // Keyed by the root file's path, so a file is told once, whichever call meets it first.
  static std::mutex verrou;
  static QSet<QString> signales;
  const QString fichier = plateforme::FichierRacineRegistre(ARacine);
  {
    // The file is marked before journalling and under the lock, so concurrent callers cannot both
    // tell it; a failed journal attempt is not retried.
    std::lock_guard garde(verrou);
    if (signales.contains(fichier)) return;
    signales.insert(fichier);
  }
  // Only an unsafe file gets the detailed reason and remedy; a damaged or too-large file gets the
  // code's text.
  const QString raison =
      ACode == plateforme::ERREUR_FICHIER_NON_SUR ? RaisonFichierNonSur(ARacine) : TexteErreurRegistre(ACode);
  // A true answer here is what records the file for RacineRefuseeDiteSurSortieErreur; after a
  // false one, that function answers false for it.
  if (JournaliserDesQuePossible(QStringLiteral("Application"), LireChaine(PrioriteWarning),
                                Texte(SRacineRegistreRefusee, fichier, raison))) {
    TypeRacinesDites& dites = RacinesDitesSurSortieErreur();
    std::lock_guard garde(dites.Verrou);
    dites.Fichiers.insert(fichier);
  }
}

// A change whose file took its name while its folder could not be synced stands: it is said that a
// power cut may still undo it.
void AvisRegistreNonDurable(RacineRegistre, const QString& AFichier, int AErreur) {
  // AErreur is a system error number, turned into text by strerror and decoded in the local 8-bit
  // encoding.
  JournaliserDesQuePossible(QStringLiteral("Application"), LireChaine(PrioriteWarning),
                            Texte(SRegistreNonDurable, AFichier, QString::fromLocal8Bit(std::strerror(AErreur))));
}

// Opens the key and queries the value, in one reading of the root; a failure to open the key is
// reported here, a failure of the value's query is answered through ACodeValeur.
bool Interroger(RacineRegistre ARacine, const QString& AChemin, const QString& ANom, TypeValeurBrute& AValeur,
                TypeEchec& AEchec, int& ACodeValeur) {
  // ACodeValeur stays 0 on success and on a key failure, so callers tell the two failure kinds
  // apart by it.
  ACodeValeur = 0;
  // Starts at Cle: a failure for which the platform leaves the step untouched counts as the key's.
  plateforme::EtapeRegistre etape = plateforme::EtapeRegistre::Cle;
  const int e = plateforme::LireValeurRegistre(ARacine, AChemin, ANom, AValeur, &etape);
  if (!e) return true;
  // Refusal codes are journalled before the failure kind is sorted.
  SignalerRacineRefusee(ARacine, e);
  if (etape == plateforme::EtapeRegistre::Cle) AEchec.Signaler(Texte(SEchecOuvertureCle, AChemin, e));
  else ACodeValeur = e;
  return false;
}

// A string: the value's bytes go into a buffer of 255 characters and a NUL, all zero beforehand;
// the text up to the first NUL is the result.
bool LireChaineValeur(RacineRegistre ARacine, const QString& AChemin, const QString& ANom, QString& AResultat,
                      TypeEchec& AEchec) {
  // Cleared first, so a successful read leaves FWasError false.
  AEchec.Effacer();
  TypeValeurBrute v;
  int code = 0;
  // A key failure is already signalled by Interroger; only a value failure adds the string message
  // with its code.
  if (!Interroger(ARacine, AChemin, ANom, v, AEchec, code)) {
    if (code) AEchec.Signaler(Texte(SEchecLectureChaine, AChemin, ANom, code));
    return false;
  }
  // At most TailleMaxChaineRegistre characters plus the NUL, two bytes each. With 255 characters
  // the limit is 512 bytes, and 514 bytes fail as more data. On failure, AResultat keeps what the
  // caller put there.
  if (v.Octets.size() > (TailleMaxChaineRegistre + 1) * 2) {
    AEchec.Signaler(Texte(SEchecLectureChaine, AChemin, ANom, plateforme::ERREUR_PLUS_DE_DONNEES));
    return false;
  }
  QString texte = ChaineOctets(v.Octets);
  // Drops the terminator and all after it: ab NUL cd gives ab.
  const qsizetype nul = texte.indexOf(QChar(0));
  if (nul >= 0) texte.truncate(nul);
  AResultat = texte;
  return true;
}

// An integer: the value's bytes, whatever its type, go into 4 bytes; a value that does not fit fails.
bool LireEntierValeur(RacineRegistre ARacine, const QString& AChemin, const QString& ANom, int32_t& AResultat,
                      TypeEchec& AEchec) {
  AEchec.Effacer();
  TypeValeurBrute v;
  int code = 0;
  // A key failure is already signalled; a value failure (code set) goes on to the integer message
  // below, which carries no code.
  if (!Interroger(ARacine, AChemin, ANom, v, AEchec, code) && !code) return false;
  // Fewer than 4 bytes are accepted and zero-extended; an empty value reads as 0.
  if (code || v.Octets.size() > 4) {
    AEchec.Signaler(Texte(SEchecLectureEntier, ANom, AChemin));
    return false;
  }
  uint32_t n = 0;
  // Little-endian: byte i lands at bits 8*i, so 10 02 gives 0x0210 = 528, and FF FF FF FF gives -1
  // after the cast.
  for (qsizetype i = 0; i < v.Octets.size(); ++i) n |= uint32_t(uint8_t(v.Octets[i])) << (8 * i);
  AResultat = int32_t(n);
  return true;
}

// A multi-string: the data is cut at each NUL and the empty pieces are dropped.
bool LireMultiChaineValeur(RacineRegistre ARacine, const QString& AChemin, const QString& ANom, QStringList& AListe,
                           TypeEchec& AEchec) {
  AEchec.Effacer();
  TypeValeurBrute v;
  int code = 0;
  if (!Interroger(ARacine, AChemin, ANom, v, AEchec, code)) {
    if (code)
      AEchec.Signaler(Texte(SEchecLectureMultiChaine, AChemin, ANom, code, TexteErreurRegistre(code).left(256)));
    return false;
  }
  // The list is cleared only once the read has succeeded, so a failure leaves the caller's list as
  // it was.
  AListe.clear();
  // Empty pieces vanish: a NUL NUL b NUL NUL gives [a, b], so an empty string written in a list is
  // not read back.
  for (const QString& morceau : ChaineOctets(v.Octets).split(QChar(0), Qt::SkipEmptyParts)) AListe.append(morceau);
  return true;
}

// Shared write: clears the failure, asks the platform, and tells a refused root before testing the
// code.
void EcrireValeur(RacineRegistre ARacine, const QString& AChemin, const QString& ANom, const TypeValeurBrute& AValeur,
                  TypeEchec& AEchec) {
  AEchec.Effacer();
  plateforme::EtapeRegistre etape = plateforme::EtapeRegistre::Cle;
  const int e = plateforme::EcrireValeurRegistre(ARacine, AChemin, ANom, AValeur, &etape);
  // Called before the success test; with a code of 0 it returns at once.
  SignalerRacineRefusee(ARacine, e);
  if (!e) return;
  // Only a key failure's message carries the code; a value failure's names the key and the value.
  if (etape == plateforme::EtapeRegistre::Cle) AEchec.Signaler(Texte(SEchecCreationCle, AChemin, e));
  else AEchec.Signaler(Texte(SEchecEcritureValeur, AChemin, ANom));
}

void EcrireChaineValeur(RacineRegistre ARacine, const QString& AChemin, const QString& ANom, const QString& AValeur,
                        TypeEchec& AEchec) {
  // The same limit LireChaineValeur applies, counted in QString units.
  if (AValeur.size() > TailleMaxChaineRegistre) {
    // Such a value could never be read back: refused rather than cut.
    AEchec.Effacer();
    // EcrireValeur is not reached here, so the failure is cleared and set by hand.
    AEchec.Signaler(Texte(SEchecEcritureValeur, AChemin, ANom));
    return;
  }
  EcrireValeur(ARacine, AChemin, ANom, {TypeValeurRegistre::Chaine, OctetsChaine(AValeur)}, AEchec);
}

void EcrireEntierValeur(RacineRegistre ARacine, const QString& AChemin, const QString& ANom, int32_t AValeur,
                        TypeEchec& AEchec) {
  // Four little-endian bytes, the layout LireEntierValeur reassembles: -1 becomes FF FF FF FF.
  QByteArray o(4, '\0');
  qToLittleEndian(AValeur, o.data());
  EcrireValeur(ARacine, AChemin, ANom, {TypeValeurRegistre::Entier, o}, AEchec);
}

// Each string followed by a NUL, then one more NUL.
void EcrireMultiChaineValeur(RacineRegistre ARacine, const QString& AChemin, const QString& ANom,
                             const QStringList& AValeur, TypeEchec& AEchec) {
  // [a, b] gives a NUL b NUL, then the closing NUL; an empty list gives the closing NUL alone.
  QByteArray o;
  for (const QString& s : AValeur) o += OctetsChaine(s);
  o.append(2, '\0');
  EcrireValeur(ARacine, AChemin, ANom, {TypeValeurRegistre::MultiChaine, o}, AEchec);
}

QString Enfant(const QString& AChemin, const QString& ANom) {
  if (AChemin.isEmpty() || AChemin.endsWith(u'\\')) return AChemin + ANom;
  return AChemin + u'\\' + ANom;
}

// Deletes the subkey; its parent must open, a missing subkey is not reported.
void DetruireCle(RacineRegistre ARacine, const QString& AChemin, const QString& ANom, TypeEchec& AEchec) {
  AEchec.Effacer();
  plateforme::EtapeRegistre etape = plateforme::EtapeRegistre::Cle;
  const int e = plateforme::SupprimerCleRegistre(ARacine, AChemin, ANom, &etape);
  if (!e) return;
  // A parent failure names the parent path. A subkey failure other than not found names the
  // child's full path, built by Enfant.
  if (etape == plateforme::EtapeRegistre::Cle) AEchec.Signaler(Texte(SEchecOuvertureCle, AChemin, e));
  else if (e != plateforme::ERREUR_FICHIER_INTROUVABLE)
    AEchec.Signaler(Texte(SEchecOuvertureCle, Enfant(AChemin, ANom), e));
}

// Deletes a value; its key must open, a missing value is not reported.
void SupprimerValeurCle(RacineRegistre ARacine, const QString& AChemin, const QString& ANom, TypeEchec& AEchec) {
  AEchec.Effacer();
  plateforme::EtapeRegistre etape = plateforme::EtapeRegistre::Cle;
  const int e = plateforme::SupprimerValeurRegistre(ARacine, AChemin, ANom, &etape);
  // Not found is ignored only at the value step; a missing key is still reported.
  if (e && (etape == plateforme::EtapeRegistre::Cle || e != plateforme::ERREUR_FICHIER_INTROUVABLE))
    AEchec.Signaler(Texte(SEchecOuvertureCle, AChemin, e));
}

// The two-root reads: the root read second wins, then the first, then the default.
template <class T, class L1, class L2>
T LireSelonOrdre(int AOrdre, T AValeur, L1 ALireMachine, L2 ALireUtilisateur) {
  // The inner read's result, or its default when it fails, is the outer read's default, so the
  // outer root wins when it holds the value. With OLC_MachineUser, machine 5 and no user value,
  // the answer is 5. FWasError then reflects only the outer read, set here by the missing user
  // value.
  switch (AOrdre) {
    case OLC_MachineUser: return ALireUtilisateur(ALireMachine(AValeur));
    case OLC_UserMachine: return ALireMachine(ALireUtilisateur(AValeur));
    // Any other order reads nothing and returns the default, leaving the failure fields as the
    // previous call left them.
    default: return AValeur;
  }
}

constexpr RacineRegistre Machine = RacineRegistre::Machine;
constexpr RacineRegistre Utilisateur = RacineRegistre::Utilisateur;

}  // namespace

// Looks up the root's file path as FichierRacineRegistre gives it now; true only when
// SignalerRacineRefusee's journal call answered true for that file.
bool RacineRefuseeDiteSurSortieErreur(RacineRegistre ARacine) {
  TypeRacinesDites& dites = RacinesDitesSurSortieErreur();
  std::lock_guard garde(dites.Verrou);
  return dites.Fichiers.contains(plateforme::FichierRacineRegistre(ARacine));
}

// Empty when the platform refuses nothing; otherwise the same text SignalerRacineRefusee journals.
// RaisonFichierNonSur queries the refusal a second time, and gives the generic text if the refusal
// has cleared in between.
QString TexteRacineRegistreNonSure(RacineRegistre racine) {
  if (plateforme::RefusFichierRacineRegistre(racine).Raison == plateforme::RaisonRefusFichierRegistre::Aucune)
    return QString();
  return Texte(SRacineRegistreRefusee, plateforme::FichierRacineRegistre(racine), RaisonFichierNonSur(racine));
}

// ---------------------------------------------------------------------------------------------------
// TRegistre

#define ORB_ECHEC TypeEchec echec{FWasError, FErrorMessage}

// ORB_ECHEC binds echec to this object's FWasError and FErrorMessage. Reading at an explicit path
// starts from an empty string, so a failed read returns an empty text.
QString TRegistre::LireMachineClef(const QString& Path, const QString& NomCle, TypeRegistreAlternatif) {
  ORB_ECHEC;
  QString r;
  LireChaineValeur(Machine, Path, NomCle, r, echec);
  return r;
}

QString TRegistre::LireUserClef(const QString& Path, const QString& NomCle, TypeRegistreAlternatif) {
  ORB_ECHEC;
  QString r;
  LireChaineValeur(Utilisateur, Path, NomCle, r, echec);
  return r;
}

// Reads at FPath; r starts as the caller's Valeur and is replaced only by a successful read.
QString TRegistre::LireMachineClefStr(const QString& NomCle, const QString& Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  QString r = Valeur;
  LireChaineValeur(Machine, FPath, NomCle, r, echec);
  return r;
}

QString TRegistre::LireUserClefStr(const QString& NomCle, const QString& Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  QString r = Valeur;
  LireChaineValeur(Utilisateur, FPath, NomCle, r, echec);
  return r;
}

// Valeur is overwritten only when the read succeeds, so it is the default on failure.
int32_t TRegistre::LireMachineClefInt(const QString& NomCle, int32_t Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  LireEntierValeur(Machine, FPath, NomCle, Valeur, echec);
  return Valeur;
}

int32_t TRegistre::LireUserClefInt(const QString& NomCle, int32_t Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  LireEntierValeur(Utilisateur, FPath, NomCle, Valeur, echec);
  return Valeur;
}

// Fills the caller's list in place and returns it; on failure the list keeps its content.
QStringList& TRegistre::LireMachineClefMultiStr(const QString& NomCle, QStringList& Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  LireMultiChaineValeur(Machine, FPath, NomCle, Valeur, echec);
  return Valeur;
}

QStringList& TRegistre::LireUserClefMultiStr(const QString& NomCle, QStringList& Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  LireMultiChaineValeur(Utilisateur, FPath, NomCle, Valeur, echec);
  return Valeur;
}

// Writes at an explicit path; failures are only recorded in FWasError and FErrorMessage.
void TRegistre::EcrireMachineClef(const QString& Path, const QString& NomCle, const QString& Valeur,
                                  TypeRegistreAlternatif) {
  ORB_ECHEC;
  EcrireChaineValeur(Machine, Path, NomCle, Valeur, echec);
}

void TRegistre::EcrireUserClef(const QString& Path, const QString& NomCle, const QString& Valeur,
                               TypeRegistreAlternatif) {
  ORB_ECHEC;
  EcrireChaineValeur(Utilisateur, Path, NomCle, Valeur, echec);
}

// Writes at FPath; an over-long string is refused without touching the root.
void TRegistre::EcrireMachineClefStr(const QString& NomCle, const QString& Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  EcrireChaineValeur(Machine, FPath, NomCle, Valeur, echec);
}

void TRegistre::EcrireUserClefStr(const QString& NomCle, const QString& Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  EcrireChaineValeur(Utilisateur, FPath, NomCle, Valeur, echec);
}

void TRegistre::EcrireMachineClefInt(const QString& NomCle, int32_t Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  EcrireEntierValeur(Machine, FPath, NomCle, Valeur, echec);
}

void TRegistre::EcrireUserClefInt(const QString& NomCle, int32_t Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  EcrireEntierValeur(Utilisateur, FPath, NomCle, Valeur, echec);
}

void TRegistre::EcrireMachineClefMultiStr(const QString& NomCle, const QStringList& Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  EcrireMultiChaineValeur(Machine, FPath, NomCle, Valeur, echec);
}

void TRegistre::EcrireUserClefMultiStr(const QString& NomCle, const QStringList& Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  EcrireMultiChaineValeur(Utilisateur, FPath, NomCle, Valeur, echec);
}

// Deletes the subkey NomCle under FPath; the overloads below take an explicit path.
void TRegistre::DetruireMachineClef(const QString& NomCle, TypeRegistreAlternatif) {
  ORB_ECHEC;
  DetruireCle(Machine, FPath, NomCle, echec);
}

void TRegistre::DetruireUserClef(const QString& NomCle, TypeRegistreAlternatif) {
  ORB_ECHEC;
  DetruireCle(Utilisateur, FPath, NomCle, echec);
}

void TRegistre::DetruireMachineClef(const QString& Path, const QString& NomCle, TypeRegistreAlternatif) {
  ORB_ECHEC;
  DetruireCle(Machine, Path, NomCle, echec);
}

void TRegistre::DetruireUserClef(const QString& Path, const QString& NomCle, TypeRegistreAlternatif) {
  ORB_ECHEC;
  DetruireCle(Utilisateur, Path, NomCle, echec);
}

// Reads the value in both roots in the order Ordre gives, with Valeur as the last fallback.
QString TRegistre::LireClefsStr(const QString& NomCle, const QString& Valeur, int Ordre) {
  return LireSelonOrdre<QString>(
      Ordre, Valeur, [&](const QString& v) { return LireMachineClefStr(NomCle, v); },
      [&](const QString& v) { return LireUserClefStr(NomCle, v); });
}

int32_t TRegistre::LireClefsInt(const QString& NomCle, int32_t Valeur, int Ordre) {
  return LireSelonOrdre<int32_t>(
      Ordre, Valeur, [&](int32_t v) { return LireMachineClefInt(NomCle, v); },
      [&](int32_t v) { return LireUserClefInt(NomCle, v); });
}

// T is a reference here, so the caller's list passes through both reads and is returned, filled by
// the last root read that holds the value.
QStringList& TRegistre::LireClefsMultiStr(const QString& NomCle, QStringList& Valeur, int Ordre) {
  return LireSelonOrdre<QStringList&>(
      Ordre, Valeur, [&](QStringList& v) -> QStringList& { return LireMachineClefMultiStr(NomCle, v); },
      [&](QStringList& v) -> QStringList& { return LireUserClefMultiStr(NomCle, v); });
}

// User root, then machine root. Each write clears the failure first, so afterwards it reports only
// the machine write.
void TRegistre::EcrireClefsStr(const QString& NomCle, const QString& Valeur) {
  EcrireUserClefStr(NomCle, Valeur);
  EcrireMachineClefStr(NomCle, Valeur);
}

void TRegistre::EcrireClefsInt(const QString& NomCle, int32_t Valeur) {
  EcrireUserClefInt(NomCle, Valeur);
  EcrireMachineClefInt(NomCle, Valeur);
}

void TRegistre::EcrireClefsMultiStr(const QString& NomCle, const QStringList& Valeur) {
  EcrireUserClefMultiStr(NomCle, Valeur);
  EcrireMachineClefMultiStr(NomCle, Valeur);
}

// Same order as the writes; the failure fields report only the machine deletion.
void TRegistre::DetruireClefs(const QString& NomCle) {
  DetruireUserClef(NomCle);
  DetruireMachineClef(NomCle);
}

// ---------------------------------------------------------------------------------------------------
// VCLRegis::TRegistre

namespace VCLRegis {

// The same reads as above, at FRacine instead of FPath.
QString TRegistre::LireChaineMachine(const QString& NomCle, const QString& Defaut, TypeRegistreAlternatif) {
  ORB_ECHEC;
  QString r = Defaut;
  LireChaineValeur(Machine, FRacine, NomCle, r, echec);
  return r;
}

QString TRegistre::LireChaineUtilisateur(const QString& NomCle, const QString& Defaut, TypeRegistreAlternatif) {
  ORB_ECHEC;
  QString r = Defaut;
  LireChaineValeur(Utilisateur, FRacine, NomCle, r, echec);
  return r;
}

int32_t TRegistre::LireEntierMachine(const QString& NomCle, int32_t Defaut, TypeRegistreAlternatif) {
  ORB_ECHEC;
  LireEntierValeur(Machine, FRacine, NomCle, Defaut, echec);
  return Defaut;
}

int32_t TRegistre::LireEntierUtilisateur(const QString& NomCle, int32_t Defaut, TypeRegistreAlternatif) {
  ORB_ECHEC;
  LireEntierValeur(Utilisateur, FRacine, NomCle, Defaut, echec);
  return Defaut;
}

void TRegistre::EcrireChaineMachine(const QString& NomCle, const QString& Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  EcrireChaineValeur(Machine, FRacine, NomCle, Valeur, echec);
}

void TRegistre::EcrireChaineUtilisateur(const QString& NomCle, const QString& Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  EcrireChaineValeur(Utilisateur, FRacine, NomCle, Valeur, echec);
}

void TRegistre::EcrireEntierMachine(const QString& NomCle, int32_t Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  EcrireEntierValeur(Machine, FRacine, NomCle, Valeur, echec);
}

void TRegistre::EcrireEntierUtilisateur(const QString& NomCle, int32_t Valeur, TypeRegistreAlternatif) {
  ORB_ECHEC;
  EcrireEntierValeur(Utilisateur, FRacine, NomCle, Valeur, echec);
}

// Deletes the value NomCle under FRacine, not a subkey; a missing value is not an error.
void TRegistre::SupprimerMachine(const QString& NomCle, TypeRegistreAlternatif) {
  ORB_ECHEC;
  SupprimerValeurCle(Machine, FRacine, NomCle, echec);
}

void TRegistre::SupprimerUtilisateur(const QString& NomCle, TypeRegistreAlternatif) {
  ORB_ECHEC;
  SupprimerValeurCle(Utilisateur, FRacine, NomCle, echec);
}

// Nested by Ordre, as in LireClefsStr.
QString TRegistre::LireChaine(const QString& NomCle, const QString& Defaut, int Ordre) {
  return LireSelonOrdre<QString>(
      Ordre, Defaut, [&](const QString& v) { return LireChaineMachine(NomCle, v); },
      [&](const QString& v) { return LireChaineUtilisateur(NomCle, v); });
}

int32_t TRegistre::LireEntier(const QString& NomCle, int32_t Defaut, int Ordre) {
  return LireSelonOrdre<int32_t>(
      Ordre, Defaut, [&](int32_t v) { return LireEntierMachine(NomCle, v); },
      [&](int32_t v) { return LireEntierUtilisateur(NomCle, v); });
}

// User, then machine; the failure fields end with the machine write's outcome.
void TRegistre::EcrireChaine(const QString& NomCle, const QString& Valeur) {
  EcrireChaineUtilisateur(NomCle, Valeur);
  EcrireChaineMachine(NomCle, Valeur);
}

void TRegistre::EcrireEntier(const QString& NomCle, int32_t Valeur) {
  EcrireEntierUtilisateur(NomCle, Valeur);
  EcrireEntierMachine(NomCle, Valeur);
}

// Same order; only the machine deletion's outcome remains in the failure fields.
void TRegistre::SupprimerValeur(const QString& NomCle) {
  SupprimerUtilisateur(NomCle);
  SupprimerMachine(NomCle);
}

// Converts every component first, so an over-long string stops the call before either root is
// written, and the call returns false.
bool TRegistre::EcrireValeurs(const std::vector<TypeValeurComposant>& AValeurs) {
  ORB_ECHEC;
  echec.Effacer();
  std::vector<plateforme::TypeEcritureRegistre> valeurs;
  for (const TypeValeurComposant& v : AValeurs) {
    if (const QString* texte = std::get_if<QString>(&v.Valeur)) {
      // Such a value could never be read back: refused rather than cut.
      if (texte->size() > TailleMaxChaineRegistre) {
        echec.Signaler(Texte(SEchecEcritureValeur, FRacine, v.Nom));
        return false;
      }
      valeurs.push_back({v.Nom, TypeValeurBrute{TypeValeurRegistre::Chaine, OctetsChaine(*texte)}});
    } else if (const int32_t* entier = std::get_if<int32_t>(&v.Valeur)) {
      QByteArray o(4, '\0');
      qToLittleEndian(*entier, o.data());
      valeurs.push_back({v.Nom, TypeValeurBrute{TypeValeurRegistre::Entier, o}});
    } else {
      // Any alternative other than a string or an int32_t goes as std::nullopt, with no bytes.
      valeurs.push_back({v.Nom, std::nullopt});
    }
  }
  bool ecrit = false;
  // Each root gets all the values in one platform call, user root first. echec is not cleared
  // between roots, so a user failure stays recorded even when the machine write succeeds. The
  // result is true when at least one root took the values.
  for (const RacineRegistre racine : {Utilisateur, Machine}) {
    plateforme::EtapeRegistre etape = plateforme::EtapeRegistre::Cle;
    const int e = plateforme::EcrireValeursRegistre(racine, FRacine, valeurs, &etape);
    SignalerRacineRefusee(racine, e);
    if (!e) {
      ecrit = true;
      continue;
    }
    // A value failure names only the first component, or no name for an empty list.
    if (etape == plateforme::EtapeRegistre::Cle) echec.Signaler(Texte(SEchecCreationCle, FRacine, e));
    else echec.Signaler(Texte(SEchecEcritureValeur, FRacine, AValeurs.empty() ? QString() : AValeurs.front().Nom));
  }
  return ecrit;
}

}  // namespace VCLRegis

#undef ORB_ECHEC

// Gives the platform AvisRegistreNonDurable, which it calls for a change whose folder could not be
// synced; EnregistrerModuleSysteme calls this at registration.
void InstallerAvisRegistre() { plateforme::DefinirAvisRegistreNonDurable(&AvisRegistreNonDurable); }
