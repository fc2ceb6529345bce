/*
 * Keeps a process-wide allow-list that maps order classes to bit masks of client kinds, and uses
 * it on both ends of an order exchange. The sending side writes a request in request form. It then
 * reads the answer, accepting only the order's own class name or a TOrdreDeclencherException,
 * whose exception it raises here. The receiving side reads the class name and checks that the
 * class is known, is an order and is allowed for the peer. It then creates the order, reads its
 * request, checks every sub-order of a composite, runs it and writes either the response form or
 * an exception answer. The sender's wait flag decides whether any answer is written.
 */
#include "reception_ordres.h"

#include "commandes.h"
#include "formateur_ordre.h"
#include "format.h"
#include "meta_info.h"

#include <mutex>
#include <unordered_map>

// ---------------------------------------------------------------------------------------------
// The allow-list

namespace {
struct TListeAutorisations {
  std::mutex Verrou;
  std::unordered_map<TClasse, uint32_t> Masques;
};

// A function-local static built on first call and shared by every TOrdresAutorises method, each of
// which takes Verrou before touching Masques.
TListeAutorisations& Autorisations() {
  static TListeAutorisations liste;
  return liste;
}
}  // namespace

void TOrdresAutorises::Autoriser(TClasse AClasse, uint32_t ATypesClients) {
  // A null class is ignored rather than stored.
  if (!AClasse) return;
  TListeAutorisations& liste = Autorisations();
  std::lock_guard<std::mutex> verrou(liste.Verrou);
  // operator[] inserts 0 for a new class, so masks accumulate: Autoriser(C, 1) then Autoriser(C,
  // 4) leaves 5.
  liste.Masques[AClasse] |= ATypesClients;
}

void TOrdresAutorises::Retirer(TClasse AClasse) {
  TListeAutorisations& liste = Autorisations();
  std::lock_guard<std::mutex> verrou(liste.Verrou);
  liste.Masques.erase(AClasse);
}

bool TOrdresAutorises::EstAutorise(TClasse AClasse, uint32_t ATypeClient) {
  TListeAutorisations& liste = Autorisations();
  std::lock_guard<std::mutex> verrou(liste.Verrou);
  auto it = liste.Masques.find(AClasse);
  // Allowed when any bit overlaps: mask 5 with kind 4 gives 4, so true; with kind 2 it gives 0, so
  // false. An absent class is refused, and the lookup is by exact class, so a descendant needs its
  // own entry.
  return it != liste.Masques.end() && (it->second & ATypeClient) != 0;
}

void TOrdresAutorises::Vider() {
  TListeAutorisations& liste = Autorisations();
  std::lock_guard<std::mutex> verrou(liste.Verrou);
  liste.Masques.clear();
}

// ---------------------------------------------------------------------------------------------

namespace {
// Upper-cased class name, used in messages and as the expected answer name.
QString NomOrdre(TOrdreReseau* AOrdre) { return AOrdre->ClassType()->NomClasse().toUpper(); }

bool MemeNom(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

QByteArray EcrireReponse(TOrdreReseau* AOrdre, IInterlocuteur* AInterlocuteur) {
  TFormateurOrdre ecrivain(AInterlocuteur);
  ecrivain.Formatter()->EcrireObjet(AOrdre, TFSModeReponse::Classe());
  return ecrivain.Octets();
}

// Refuses a composite holding an order (at any depth) that the peer may not send itself.
void RefuserSousOrdresNonAutorises(TOrdreReseau* AOrdre, uint32_t ATypeClient) {
  // Only composites carry sub-orders; any other order passes unchecked here.
  auto* composee = dynamic_cast<TCommandeReseauComposee*>(AOrdre);
  if (!composee) return;
  for (int32_t i = 0; i < composee->NombreOrdres(); ++i) {
    TOrdreReseau* sousOrdre = composee->GetOrdre(i);
    if (!TOrdresAutorises::EstAutorise(sousOrdre->ClassType(), ATypeClient))
      throw EExceptionOrdreRefuse(Format(LireChaine(SOrdreNonAutorise_S), NomOrdre(sousOrdre)));
    // Recursion covers composites nested in composites; the first refused sub-order raises and
    // ends the walk.
    RefuserSousOrdresNonAutorises(sousOrdre, ATypeClient);
  }
}
}  // namespace

QByteArray EcrireRequeteOrdre(TOrdreReseau* AOrdre) {
  TFormateurOrdre ecrivain(AOrdre->GetInterlocuteur().get());
  ecrivain.Formatter()->EcrireObjet(AOrdre, TFSModeRequete::Classe());
  return ecrivain.Octets();
}

void LireReponseOrdre(const QByteArray& AReponse, TOrdreReseau* AOrdre, TRef<IResultat>& AResultat) {
  const QString attendu = NomOrdre(AOrdre);
  TFormateurOrdre lecteur(AReponse, AOrdre->GetInterlocuteur().get());
  QString nom;
  TOrdrePossede exception;
  // Any failure inside this block, including one from the order's own DeserialiserReponse, is
  // reported as an unreadable answer.
  try {
    lecteur.Formatter()->ReadString(nom);
    if (MemeNom(nom, attendu)) {
      AOrdre->DeserialiserReponse(lecteur.Formatter(), TFSModeReponse::Classe());
      AResultat = AOrdre->GetResultatTraiter();
      return;
    }
    // A peer exception is read into its own order bound to the same interlocutor; any other name
    // leaves exception empty.
    if (MemeNom(nom, TOrdreDeclencherException::DescripteurClasse.NomClasse())) {
      exception = CreerOrdre<TOrdreDeclencherException>();
      exception->SetInterlocuteur(AOrdre->GetInterlocuteur().get());
      exception->DeserialiserReponse(lecteur.Formatter(), TFSModeReponse::Classe());
    }
  } catch (const std::exception& e) {
    throw EExceptionOrdreRefuse(Format(LireChaine(SReponseIllisible_SS), attendu, MessageException(e)));
  }
  // Raised outside the try so that this refusal is not re-wrapped as an unreadable answer.
  if (!exception) throw EExceptionOrdreRefuse(Format(LireChaine(SReponseInattendue_SS), nom, attendu));
  // Raises the peer's exception, read as remote.
  exception->ExecuterLocalement(AResultat);
}

void LeverDelaiReponseDepasse(TOrdreReseau* AOrdre) {
  throw EExceptionOrdreRefuse(Format(LireChaine(SDelaiReponseDepasse_S), NomOrdre(AOrdre)));
}

// ---------------------------------------------------------------------------------------------
// The receiving side

TReceptionOrdre RecevoirOrdre(const QByteArray& ARequete, uint32_t ATypeClient, IInterlocuteur* AInterlocuteur,
                              uint32_t AIdentifiantConnexion) {
  TReceptionOrdre reception;
  // Until the flag is read, the sender counts as waiting.
  bool attend = true;
  TOrdrePossede ordre;
  // Used only on refusals before the body is read; a failed read leaves attend as it was, so the
  // sender still counts as waiting.
  auto lireDrapeau = [&](TFormateurOrdre& ALecteur) {
    try {
      bool drapeau = false;
      ALecteur.Formatter()->ReadBoolean(drapeau);
      attend = drapeau;
    } catch (const std::exception&) {
    }
  };
  try {
    TFormateurOrdre lecteur(ARequete, AInterlocuteur);
    QString nom;
    try {
      lecteur.Formatter()->ReadString(nom);
    } catch (const std::exception& e) {
      // No name could be read, so the message names none and reception.NomClasse stays empty.
      throw EExceptionOrdreRefuse(Format(LireChaine(SOrdreIllisible_SS), QString(), MessageException(e)));
    }
    reception.NomClasse = nom;
    TRef<IMetaInfo> connue;
    TRef<IMetaInfoClasse> meta;
    {
      // The name lookup and the check against TOrdreReseau's descriptor are done under one
      // meta-information lock.
      TVerrouMetaInfo verrou;
      connue = TSingletonMetaInfo::GetMetaInfoParNom(nom);
      meta = ClasseAttendue(connue.get(), &TOrdreReseau::DescripteurClasse);
    }
    if (!connue) {
      lireDrapeau(lecteur);
      throw EExceptionOrdreRefuse(Format(LireChaine(RS_MetaInfoIncompletes_S), nom));
    }
    // A known name without order meta and a class not allowed for ATypeClient get the same refusal
    // text.
    if (!meta || !TOrdresAutorises::EstAutorise(meta->GetClasse(), ATypeClient)) {
      lireDrapeau(lecteur);
      throw EExceptionOrdreRefuse(Format(LireChaine(SOrdreNonAutorise_S), nom));
    }
    TRef<IInstanciateur> fabrique = Supports<IInstanciateur>(meta);
    TObject* objet = fabrique ? fabrique->Instancier() : nullptr;
    ordre.reset(dynamic_cast<TOrdreReseau*>(objet));
    // An instance that is not an order is not owned by ordre, so it is freed here.
    if (objet && !ordre) LibererInstance(objet);
    if (!ordre) {
      lireDrapeau(lecteur);
      throw EExceptionOrdreRefuse(Format(LireChaine(RS_MetaInfoIncompletes_S), nom));
    }
    ordre->SetInterlocuteur(AInterlocuteur);
    ordre->SetIdentifiantConnexionOrigine(AIdentifiantConnexion);
    ordre->SetTypeClientOrigine(ATypeClient);
    // Marks where the body starts: if reading it fails after consuming bytes, the order itself
    // decides whether the sender waits; if nothing was consumed, attend stays true.
    const qint64 apresNom = lecteur.Position();
    try {
      ordre->DeserialiserRequete(lecteur.Formatter(), TFSModeRequete::Classe());
    } catch (const std::exception& e) {
      if (lecteur.Position() > apresNom) attend = ordre->SynchroneMaintenant();
      throw EExceptionOrdreRefuse(Format(LireChaine(SOrdreIllisible_SS), nom, MessageException(e)));
    }
    attend = ordre->SynchroneMaintenant();
    // The orders a composite carries run too: each must be allowed for this peer as well.
    RefuserSousOrdresNonAutorises(ordre.get(), ATypeClient);
    TRef<IResultat> resultat;
    // Execute is set only if Executer returns without raising.
    ordre->Executer(TComportementLocal::Classe(), 0, resultat);
    reception.Execute = true;
    if (attend) reception.Reponse = EcrireReponse(ordre.get(), AInterlocuteur);
  } catch (const std::exception& e) {
    reception.Erreur = MessageException(e);
    reception.ArretServeurNecessaire = DoitArreterServeur(e);
    // Drops any partial answer, e.g. when EcrireReponse failed after the order ran, in which case
    // Execute stays true.
    reception.Reponse.clear();
    if (attend) {
      try {
        // If building the exception answer fails as well, Reponse stays empty although the sender
        // waits.
        auto reponse = CreerOrdre<TOrdreDeclencherException>(e, AInterlocuteur);
        reception.Reponse = EcrireReponse(reponse.get(), AInterlocuteur);
      } catch (const std::exception&) {
        reception.Reponse.clear();
      }
    }
  }
  // Set on every path from the last value of attend.
  reception.ReponseAttendue = attend;
  return reception;
}
