/*
 * Each change to users, groups, assignments and server profiles goes through `Traiter`. It fetches
 * the live user base and its local proxy list at call time, opens one transaction, runs the steps,
 * and turns the result into a `TypeResultatTraitement`. Work that is done is committed. A refusal
 * is rolled back and journalled. "Nothing to do" is rolled back silently. An exception is rolled
 * back and journalled with its message. Services come from the proxy list by interface ID, so
 * every change keeps the services' own rights checks and notifications. The plannings-screen
 * helpers pick a free TCP port for a new profile and manage the tooltip shown over a list cell.
 */
#include "traitements_utilisateurs.h"

#include "chaines_ressources.h"
#include "exceptions.h"
#include "format.h"
#include "gestionnaire_utilisateurs.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"
#include "net_base_utilisateurs.h"
#include "proxies_services.h"
#include "service_profils_serveur.h"
#include "services_groupes.h"
#include "services_utilisateurs.h"
#include "tables_utilisateurs.h"
#include "transaction_base.h"

#include <algorithm>
#include <set>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>

namespace {

// What a treatment came to: done (committed), refused (rolled back, journalled), nothing to do
// (rolled back, not journalled).
enum class TypeIssue { Fait, Refuse, Rien };
// Outcome of a treatment's steps, read only by `Traiter`. The default is `Fait`, so a step that
// only calls a service needs no other value.
struct TypeIssueTraitement {
  TypeIssue Issue = TypeIssue::Fait;
  QString Message;
};
TypeIssueTraitement Fait() { return {TypeIssue::Fait, QString()}; }
TypeIssueTraitement Refuse(const QString& AMessage) { return {TypeIssue::Refuse, AMessage}; }
// "Nothing to do" still carries `TexteAucunChangement`, so the caller gets a reason even though
// `Traiter` does not journal it.
TypeIssueTraitement Rien() { return {TypeIssue::Rien, TexteAucunChangement}; }

const QString TexteArticleInexistant = QStringLiteral("L'article demandé n'existe pas");

// Built by `Traiter` from the base and proxy list found when the call starts, so the steps never
// look them up again.
struct TContexteTraitement {
  TBaseXiUtilisateurs* BaseXi;
  TListeProxiesServicesInvocables* Liste;
};

// Journals under the base category at error priority, with the treatment name in the summary and
// the reason as details. It falls back to `qWarning` when no event journal is registered, so a
// failure is never silently lost.
void JournaliserEchec(const char* ATraitement, const QString& AMessage) {
  const QString infos =
      Format(LireChaine(TraitementsUtilisateurs_RS_Echec_S), QString::fromLatin1(ATraitement));
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements()) {
    journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(PrioriteErreur), infos, AMessage, 0);
    return;
  }
  qWarning("%s %s", qUtf8Printable(infos), qUtf8Printable(AMessage));
}

// Runs the steps in one transaction of the live user base and turns what happened into the answer.
template <class F>
TypeResultatTraitement Traiter(const char* ANom, F&& AEtapes) {
  // Any failure before or during the steps ends in one of the catch clauses below, which copy the
  // message and journal it. No exception leaves this function, so callers such as the batch
  // deletion only read the returned result.
  TypeResultatTraitement resultat;
  try {
    const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
    TBaseXiUtilisateurs* baseXi = gestion ? gestion->GetBaseXi() : nullptr;
    TNetBaseUtilisateurs* netBase = gestion ? gestion->GetNetBase() : nullptr;
    TListeProxiesServicesInvocables* liste = netBase ? netBase->GetListeProxiesLocale() : nullptr;
    // A missing base or proxy list becomes an ordinary journalled failure, not a crash.
    if (!baseXi || !liste) throw Exception(TexteTraitementSansBase);
    TRef<ITransactionBase> transaction;
    // When called inside an outer transaction (the batch deletion's), this transaction nests in
    // it. A user refused here is rolled back alone while the rest of the batch stays open.
    baseXi->CreerTransaction(false, transaction);
    TypeIssueTraitement issue;
    try {
      issue = AEtapes(TContexteTraitement{baseXi, liste});
    } catch (...) {
      // The rollback's own failure is swallowed so that the original exception, rethrown next, is
      // the one reported.
      try {
        transaction->Annuler();
      } catch (...) {
      }
      throw;
    }
    if (issue.Issue == TypeIssue::Fait) {
      transaction->Valider();
      resultat.Succes = true;
      return resultat;
    }
    // Refusal and "nothing to do" both roll back, so a step may read or check before refusing
    // without leaving anything behind. Only a refusal is journalled.
    transaction->Annuler();
    resultat.Message = issue.Message;
    resultat.RienAFaire = issue.Issue == TypeIssue::Rien;
    if (issue.Issue == TypeIssue::Refuse) JournaliserEchec(ANom, resultat.Message);
  } catch (const Exception& e) {
    resultat.Succes = false;
    resultat.Message = e.Message();
    JournaliserEchec(ANom, resultat.Message);
  } catch (const std::exception& e) {
    resultat.Succes = false;
    resultat.Message = QString::fromUtf8(e.what());
    JournaliserEchec(ANom, resultat.Message);
  } catch (...) {
    resultat.Succes = false;
    resultat.Message = QStringLiteral("?");
    JournaliserEchec(ANom, resultat.Message);
  }
  return resultat;
}

template <class I>
TRef<I> ServiceDeLaListe(TListeProxiesServicesInvocables* AListe, const char* ANom) {
  // Looks the interface up by its IID in the proxy list. A missing list or an unregistered
  // interface throws a formatted message naming the interface. Inside `Traiter`, that becomes a
  // journalled failure.
  TRef<I> service = AListe ? Supports<I>(AListe->GetService(I::IID)) : TRef<I>();
  if (!service) throw Exception(Format(LireChaine(SServiceNonRecense), QString::fromLatin1(ANom)));
  return service;
}

// Copies the bytes one for one into the vector the group service takes. An empty array gives an
// empty vector.
std::vector<uint8_t> EnVecteurTraitementsUtilisateurs(const QByteArray& AOctets) {
  return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(AOctets.constData()),
                              reinterpret_cast<const uint8_t*>(AOctets.constData()) + AOctets.size());
}

// One call of the user service on user n.
template <class F>
TypeResultatTraitement TraiterUtilisateur(const char* ANom, F&& AAppel) {
  // The step always answers `Fait`. A service refusal arrives as an `Exception`, which `Traiter`
  // reports as a failure with the service's text.
  return Traiter(ANom, [&](const TContexteTraitement& c) {
    AAppel(*GetServiceUtilisateur(c.Liste));
    return Fait();
  });
}

}  // namespace

// --- accessors ----------------------------------------------------------------------------------

TRef<IServiceUtilisateur> GetServiceUtilisateur(TListeProxiesServicesInvocables* AListe) {
  // These accessors throw when the service is missing. Callers outside `Traiter` must catch the
  // exception themselves.
  return ServiceDeLaListe<IServiceUtilisateur>(AListe, "IServiceUtilisateur");
}
TRef<IServiceGroupeUtilisateurs> GetServiceGroupeUtilisateurs(TListeProxiesServicesInvocables* AListe) {
  return ServiceDeLaListe<IServiceGroupeUtilisateurs>(AListe, "IServiceGroupeUtilisateurs");
}
TRef<IServiceAffectationUtilisateur> GetServiceAffectationUtilisateur(TListeProxiesServicesInvocables* AListe) {
  return ServiceDeLaListe<IServiceAffectationUtilisateur>(AListe, "IServiceAffectationUtilisateur");
}
TRef<IServiceProfilServeur> GetServiceProfilServeur(TListeProxiesServicesInvocables* AListe) {
  return ServiceDeLaListe<IServiceProfilServeur>(AListe, "IServiceProfilServeur");
}

// --- assignments and profiles -------------------------------------------------------------------

TypeResultatTraitement CreerAffectation(const TypeAffectationUtilisateur& AAffectation) {
  // The number the service assigns to the new assignment is not passed back to the caller.
  return Traiter("CreerAffectation", [&](const TContexteTraitement& c) {
    uint32_t numero = 0;
    GetServiceAffectationUtilisateur(c.Liste)->Creer(AAffectation.NumeroProfilServeur, AAffectation.NumeroUtilisateur,
                                                     AAffectation.NumeroGroupeUtilisateurs, numero);
    return Fait();
  });
}

// A user has at most one assignment per server profile here. With none, one is created. With one
// in another group, only its group changes. With one already in `ANumeroGroupe`, no service is
// called, yet the empty transaction is committed and answered as done. If the assignments table is
// missing, the lookup counts as "none" and a creation is attempted.
TypeResultatTraitement AffecterUtilisateur(uint32_t ANumeroUtilisateur, uint32_t ANumeroGroupe,
                                           uint32_t ANumeroProfilServeur) {
  return Traiter("AffecterUtilisateur", [&](const TContexteTraitement& c) {
    TXiAffectationUtilisateur* table = c.BaseXi->GetTableAffectationUtilisateur();
    TypeAffectationUtilisateur affectation;
    const uint32_t numero = table ? table->RechercherAffectation(ANumeroUtilisateur, ANumeroProfilServeur, affectation) : 0;
    const TRef<IServiceAffectationUtilisateur> service = GetServiceAffectationUtilisateur(c.Liste);
    if (numero == 0) {
      uint32_t cree = 0;
      service->Creer(ANumeroProfilServeur, ANumeroUtilisateur, ANumeroGroupe, cree);
    } else if (affectation.NumeroGroupeUtilisateurs != ANumeroGroupe) {
      service->ModifierGroupe(numero, ANumeroGroupe);
    }
    return Fait();
  });
}

TypeResultatTraitement SupprimerAffectation(uint32_t ANumeroAffectation) {
  return Traiter("SupprimerAffectation", [&](const TContexteTraitement& c) {
    GetServiceAffectationUtilisateur(c.Liste)->Supprimer(ANumeroAffectation);
    return Fait();
  });
}

// `ANumero` is set only after `Traiter` succeeds. A number the service filled in before a failed
// commit would name a rolled-back profile, so it is never exposed; on any failure the caller sees
// 0.
TypeResultatTraitement CreerProfilServeur(const TypeProfilServeur& AProfil, uint32_t& ANumero) {
  ANumero = 0;
  uint32_t numero = 0;
  TypeResultatTraitement r = Traiter("CreerProfilServeur", [&](const TContexteTraitement& c) {
    GetServiceProfilServeur(c.Liste)->Creer(AProfil.Nom, AProfil.PortTcpEcoute, numero);
    return Fait();
  });
  if (r) ANumero = numero;
  return r;
}

TypeResultatTraitement SupprimerProfilServeur(uint32_t ANumeroProfilServeur) {
  return Traiter("SupprimerProfilServeur", [&](const TContexteTraitement& c) {
    GetServiceProfilServeur(c.Liste)->Supprimer(ANumeroProfilServeur);
    return Fait();
  });
}

TypeResultatTraitement RenommerProfilServeur(uint32_t ANumeroProfilServeur, const QString& ANom) {
  return Traiter("RenommerProfilServeur", [&](const TContexteTraitement& c) {
    GetServiceProfilServeur(c.Liste)->ModifierNom(ANumeroProfilServeur, ANom);
    return Fait();
  });
}

TypeResultatTraitement ModifierPortTcpProfilServeur(uint32_t ANumeroProfilServeur, const QString& APortTcp) {
  return Traiter("ModifierPortTcpProfilServeur", [&](const TContexteTraitement& c) {
    GetServiceProfilServeur(c.Liste)->ModifierPortTcp(ANumeroProfilServeur, APortTcp);
    return Fait();
  });
}

TypeResultatTraitement SupprimerPosteHoteProfilServeur(uint32_t ANumeroProfilServeur) {
  return Traiter("SupprimerPosteHoteProfilServeur", [&](const TContexteTraitement& c) {
    GetServiceProfilServeur(c.Liste)->SupprimerAssociationPosteHote(ANumeroProfilServeur);
    return Fait();
  });
}

// --- groups -------------------------------------------------------------------------------------

TypeResultatTraitement CreerGroupeUtilisateurs(const QString& ANom, TypeGenreAutorisation AAutorisation,
                                               const QByteArray& ADroits, const QByteArray& ADroitsKRV,
                                               uint32_t& ANumero) {
  // Same rule as profile creation: the group number reaches the caller only once the creation is
  // committed.
  ANumero = 0;
  uint32_t numero = 0;
  TypeResultatTraitement r = Traiter("CreerGroupeUtilisateurs", [&](const TContexteTraitement& c) {
    GetServiceGroupeUtilisateurs(c.Liste)->Creer(AAutorisation, ANom, EnVecteurTraitementsUtilisateurs(ADroits), EnVecteurTraitementsUtilisateurs(ADroitsKRV), numero);
    return Fait();
  });
  if (r) ANumero = numero;
  return r;
}

TypeResultatTraitement RenommerGroupeUtilisateurs(uint32_t ANumeroGroupe, const QString& ANom) {
  return Traiter("RenommerGroupeUtilisateurs", [&](const TContexteTraitement& c) {
    GetServiceGroupeUtilisateurs(c.Liste)->ModifierNom(ANumeroGroupe, ANom);
    return Fait();
  });
}

// The checks run before any service call, in this order: the group must exist, then administration
// groups are never changed, then an unchanged value answers "nothing to do" without journalling.
TypeResultatTraitement ModifierAutorisationsGroupe(uint32_t ANumeroGroupe, TypeGenreAutorisation AAutorisation) {
  return Traiter("ModifierAutorisationsGroupe", [&](const TContexteTraitement& c) {
    TXiGroupeUtilisateurs* table = c.BaseXi->GetTableGroupeUtilisateurs();
    TypeGroupeUtilisateurs groupe;
    if (!table || !table->EssayerLire(ANumeroGroupe, groupe)) return Refuse(TexteArticleInexistant);
    if (groupe.Autorisations == GA_Admin) return Refuse(TexteGroupeAdministrationIntouchable);
    if (groupe.Autorisations == AAutorisation) return Rien();
    GetServiceGroupeUtilisateurs(c.Liste)->ModifierAutorisations(ANumeroGroupe, AAutorisation);
    return Fait();
  });
}

// Size check example: a group holding 16 bytes of rights accepts exactly 16 bytes. A group with no
// stored rights accepts only `TailleOctets` bytes. Any other size is refused. Identical bytes
// answer "nothing to do".
TypeResultatTraitement ModifierDroitsOctetsGroupe(uint32_t ANumeroGroupe, const QByteArray& ADroits) {
  return Traiter("ModifierDroitsOctetsGroupe", [&](const TContexteTraitement& c) {
    TXiGroupeUtilisateurs* table = c.BaseXi->GetTableGroupeUtilisateurs();
    TypeGroupeUtilisateurs groupe;
    if (!table || !table->EssayerLire(ANumeroGroupe, groupe)) return Refuse(TexteArticleInexistant);
    if (groupe.Autorisations == GA_Admin) return Refuse(TexteGroupeAdministrationIntouchable);
    // A group stored without rights (older or imported data) may take a whole rights set.
    const bool tailleAdmise = ADroits.size() == groupe.Droits.size() ||
                              (groupe.Droits.isEmpty() && ADroits.size() == TypeEnsembleDroits::TailleOctets);
    if (!tailleAdmise) return Refuse(TexteDroitsTailleIncorrecte);
    if (ADroits == groupe.Droits) return Rien();
    GetServiceGroupeUtilisateurs(c.Liste)->ModifierDroits(ANumeroGroupe, EnVecteurTraitementsUtilisateurs(ADroits));
    return Fait();
  });
}

TypeResultatTraitement ModifierDeconnexionAutomatiqueGroupe(uint32_t ANumeroGroupe, bool AActive, int32_t ADelai) {
  return Traiter("ModifierDeconnexionAutomatiqueGroupe", [&](const TContexteTraitement& c) {
    // Only a negative delay is refused here. Zero goes on to the service.
    if (ADelai < 0) return Refuse(TexteDelaiNegatif);
    GetServiceGroupeUtilisateurs(c.Liste)->ModifierOptionsDeconnexionAutomatique(ANumeroGroupe, AActive, ADelai);
    return Fait();
  });
}

TypeResultatTraitement SupprimerGroupeUtilisateurs(uint32_t ANumeroGroupe, bool AAvecUtilisateurs) {
  // The group and its users are deleted in one transaction. If any user deletion throws, the
  // group's deletion is rolled back with it.
  return Traiter("SupprimerGroupeUtilisateurs", [&](const TContexteTraitement& c) {
    // The users go after the group, in increasing number, each once.
    std::set<uint32_t> utilisateurs;
    TXiAffectationUtilisateur* affectations = c.BaseXi->GetTableAffectationUtilisateur();
    TXiUtilisateur* tableUtilisateurs = c.BaseXi->GetTableUtilisateur();
    // The users are gathered from the group's assignments before the group is deleted. Only users
    // that still exist and that the table calls deletable are kept. The set removes a user with
    // several assignments in the group and orders the rest by number.
    if (AAvecUtilisateurs && affectations && tableUtilisateurs) {
      for (const uint32_t a : affectations->ListerAffectationsDuGroupe(ANumeroGroupe)) {
        TypeAffectationUtilisateur affectation;
        if (affectations->EssayerLire(a, affectation) && tableUtilisateurs->ArticleExiste(affectation.NumeroUtilisateur) &&
            tableUtilisateurs->EstSupprimable(affectation.NumeroUtilisateur))
          utilisateurs.insert(affectation.NumeroUtilisateur);
      }
    }
    GetServiceGroupeUtilisateurs(c.Liste)->Supprimer(ANumeroGroupe);
    if (!utilisateurs.empty()) {
      const TRef<IServiceUtilisateur> service = GetServiceUtilisateur(c.Liste);
      for (const uint32_t n : utilisateurs) service->Supprimer(n);
    }
    return Fait();
  });
}

// Checkboxes become a rights set, then a byte array. That array goes through the byte path, so it
// meets the same administration, size and no-change checks.
TypeResultatTraitement ModifierDroitsGroupe(uint32_t ANumeroGroupe, const TypeCochesDroits& ACoches) {
  TypeEnsembleDroits droits;
  CochesEnDroits(ACoches, droits);
  return ModifierDroitsOctetsGroupe(ANumeroGroupe, DroitsEnTableau(droits));
}

// --- users --------------------------------------------------------------------------------------

TypeResultatTraitement ModifierLoginUtilisateur(uint32_t ANumeroUtilisateur, const QString& ALogin) {
  // The login is built from the plain text with `SetValeur` before it is handed to the service.
  return TraiterUtilisateur("ModifierLoginUtilisateur", [&](IServiceUtilisateur& s) {
    TypeLoginCrypte login;
    login.SetValeur(ALogin);
    s.ModifierLogin(ANumeroUtilisateur, login);
  });
}

TypeResultatTraitement ModifierNomUtilisateur(uint32_t ANumeroUtilisateur, const QString& ATexte) {
  return TraiterUtilisateur("ModifierNomUtilisateur",
                            [&](IServiceUtilisateur& s) { s.ModifierNom(ANumeroUtilisateur, ATexte); });
}

TypeResultatTraitement ModifierPrenomUtilisateur(uint32_t ANumeroUtilisateur, const QString& ATexte) {
  return TraiterUtilisateur("ModifierPrenomUtilisateur",
                            [&](IServiceUtilisateur& s) { s.ModifierPrenom(ANumeroUtilisateur, ATexte); });
}

TypeResultatTraitement ModifierCiviliteUtilisateur(uint32_t ANumeroUtilisateur, const QString& ATexte) {
  return TraiterUtilisateur("ModifierCiviliteUtilisateur",
                            [&](IServiceUtilisateur& s) { s.ModifierCivilite(ANumeroUtilisateur, ATexte); });
}

// Creates a user with an empty civility and the standard genre. `ANumero` is cleared first, so a
// call that fails before the service runs leaves 0.
TypeResultatTraitement CreerUtilisateurStandard(const QString& ANom, const QString& APrenom, const TypeLoginCrypte& ALogin,
                                                uint32_t& ANumero) {
  ANumero = 0;
  return TraiterUtilisateur("CreerUtilisateur", [&](IServiceUtilisateur& s) {
    s.Creer(QString(), ANom, APrenom, ALogin, GU_Standard, ANumero);
  });
}

TypeResultatTraitement ModifierEmailUtilisateur(uint32_t ANumeroUtilisateur, const QString& AEmail) {
  return TraiterUtilisateur("ModifierEmailUtilisateur",
                            [&](IServiceUtilisateur& s) { s.ModifierEmail(ANumeroUtilisateur, AEmail); });
}

TypeResultatTraitement ModifierTelephoneFixeUtilisateur(uint32_t ANumeroUtilisateur, const QString& ATexte) {
  return TraiterUtilisateur("ModifierTelephoneFixeUtilisateur",
                            [&](IServiceUtilisateur& s) { s.ModifierTelephoneFixe(ANumeroUtilisateur, ATexte); });
}

TypeResultatTraitement ModifierTelephonePortableUtilisateur(uint32_t ANumeroUtilisateur, const QString& ATexte) {
  return TraiterUtilisateur("ModifierTelephonePortableUtilisateur",
                            [&](IServiceUtilisateur& s) { s.ModifierTelephonePortable(ANumeroUtilisateur, ATexte); });
}

TypeResultatTraitement ModifierMDPModifiableUtilisateur(uint32_t ANumeroUtilisateur, bool AValeur) {
  return TraiterUtilisateur("ModifierMDPModifiableUtilisateur",
                            [&](IServiceUtilisateur& s) { s.ModifierMDPModifiable(ANumeroUtilisateur, AValeur); });
}

TypeResultatTraitement ModifierAdminPotentielUtilisateur(uint32_t ANumeroUtilisateur, bool AValeur) {
  return TraiterUtilisateur("ModifierAdminPotentielUtilisateur",
                            [&](IServiceUtilisateur& s) { s.ModifierAdminPotentiel(ANumeroUtilisateur, AValeur); });
}

// `AForce` skips only this treatment's `MDPModifiable` check. The service still applies its own
// rights rule on who may change a password.
TypeResultatTraitement ModifierMotDePasseUtilisateur(uint32_t ANumeroUtilisateur, const QString& AMotDePasse,
                                                     bool AForce) {
  return Traiter("ModifierMotDePasseUtilisateur", [&](const TContexteTraitement& c) {
    TXiUtilisateur* table = c.BaseXi->GetTableUtilisateur();
    TypeUtilisateur utilisateur;
    if (!table || !table->EssayerLire(ANumeroUtilisateur, utilisateur)) return Refuse(TexteArticleInexistant);
    if (!AForce && !utilisateur.MDPModifiable) return Refuse(TexteMotDePasseNonModifiable);
    TypeMotDePasseCrypte motDePasse;
    motDePasse.SetValeur(AMotDePasse);
    GetServiceUtilisateur(c.Liste)->ModifierMotDePasse(ANumeroUtilisateur, motDePasse);
    return Fait();
  });
}

// The batch deletion calls this once per user, inside its batch transaction.
TypeResultatTraitement SupprimerUtilisateur(uint32_t ANumeroUtilisateur) {
  return TraiterUtilisateur("SupprimerUtilisateur",
                            [&](IServiceUtilisateur& s) { s.Supprimer(ANumeroUtilisateur); });
}

// --- the plannings screen -----------------------------------------------------------------------

namespace {

// The port a profile's text stands for: a whole number from 1 to 65535, or the port of the TCP
// service of that name; 0 when it is neither.
int32_t PortDuTexte(const QString& ATexte) {
  // Worked examples: " 8080 " gives 8080; "70000", "0" and "-5" give 0; "1.5" is not a whole
  // number and falls through to the name lookup, which then returns 0 unless some service carries
  // that name. A name must be printable ASCII with no space before it is looked up in the system's
  // TCP services database.
  const QString texte = ATexte.trimmed();
  if (texte.isEmpty()) return 0;
  bool nombre = false;
  const qlonglong valeur = texte.toLongLong(&nombre);
  if (nombre) return valeur >= 1 && valeur <= 65535 ? int32_t(valeur) : 0;
  for (const QChar ch : texte)
    if (ch.unicode() < 0x21 || ch.unicode() > 0x7E) return 0;
  const QByteArray nom = texte.toLatin1();
  const servent* service = ::getservbyname(nom.constData(), "tcp");
  if (!service) return 0;
  // `getservbyname` returns the port in network byte order, so it is converted before the range
  // check.
  const int32_t port = ntohs(uint16_t(service->s_port));
  return port >= 1 && port <= 65535 ? port : 0;
}

}  // namespace

// Example: with profiles on 8080 and 50000, the highest port is 50000, so the answer is 50001.
// With only 8080, the highest port stays at its 49152 floor, so the answer is 49153. The default
// is returned only for an empty table, or when every port from 1 to 65535 is taken.
int32_t PortTcpLibre(TXiProfilServeur* ATable, int32_t APortParDefaut) {
  const int32_t parDefaut = std::clamp(APortParDefaut, 1, 65535);
  // An out-of-range default is clamped first, e.g. 0 becomes 1 and 70000 becomes 65535.
  if (!ATable || ATable->NombreArticles() == 0) return parDefaut;
  int32_t max = 49152;
  int32_t min = 65535;
  for (const uint32_t numero : ATable->GetNumerosArticles()) {
    TypeProfilServeur profil;
    if (!ATable->EssayerLire(numero, profil)) continue;
    const int32_t port = PortDuTexte(profil.PortTcpEcoute);
    // Profiles whose text gives no port, such as an empty field, do not move either bound.
    if (port == 0) continue;
    max = std::max(max, port);
    min = std::min(min, port);
  }
  if (max < 65535) return max + 1;
  // Reached only when 65535 is used. Example: ports 60000 and 65535 give 59999.
  if (min > 49152) return min - 1;
  // A port counts as taken only if some profile's text equals its decimal form exactly. The lookup
  // uses the port index when there is one, and otherwise reads every profile.
  const auto pris = [ATable](int32_t APort) {
    TypeProfilServeur cle;
    cle.PortTcpEcoute = QString::number(APort);
    if (ATable->IndexPortTcpEcoute) return ATable->IndexPortTcpEcoute->Rechercher(&cle, 0) != 0;
    for (const uint32_t numero : ATable->GetNumerosArticles()) {
      TypeProfilServeur profil;
      if (ATable->EssayerLire(numero, profil) && profil.PortTcpEcoute == cle.PortTcpEcoute) return true;
    }
    return false;
  };
  // Example: ports 8080 and 65535 reach this point. The search tries 8080, 8081 and so on upward,
  // then goes down from 8079 to 1.
  for (int32_t p = min; p <= 65535; ++p)
    if (!pris(p)) return p;
  for (int32_t p = min - 1; p >= 1; --p)
    if (!pris(p)) return p;
  return parDefaut;
}

void AfficherBulleCellule(IListeBulleCellule& AListe, const QPoint& APoint, const QSet<int32_t>& AColonnesToujours,
                          const std::function<QString(int32_t AColonne, int32_t ALigne)>& ATexteCellule,
                          TypeCelluleBulle& ADerniere) {
  int32_t colonne = 0;
  int32_t ligne = 0;
  // Row and column 0 never show a tooltip. Moving off the list or onto them clears the tooltip at
  // the end.
  if (AListe.AfficheBulles() && AListe.CelluleSousPoint(APoint, colonne, ligne) && colonne >= 1 && ligne >= 1) {
    // Staying over the cell whose tooltip is already shown does nothing, so the text callback is
    // not called again on every mouse move.
    if (colonne == ADerniere.Colonne && ligne == ADerniere.Ligne) return;
    const QString texte = ATexteCellule ? ATexteCellule(colonne, ligne) : QString();
    // A column in `AColonnesToujours` shows its tooltip even for short text, but only for column
    // numbers up to 103.
    const bool toujours = colonne <= 103 && AColonnesToujours.contains(colonne);
    // Otherwise the tooltip appears only for text wider than the column minus 4. Example: in a
    // 150-wide column, text 148 wide is shown (148 > 146), and text 140 wide is not.
    if (toujours || AListe.LargeurTexte(texte) > AListe.LargeurColonne(colonne) - 4) {
      AListe.AfficherBulle(texte, APoint);
      ADerniere = TypeCelluleBulle{colonne, ligne};
      return;
    }
  }
  // Clearing also resets the last cell. The next time the pointer is over that cell, the text is
  // measured again instead of being skipped.
  AListe.EffacerBulle();
  ADerniere = TypeCelluleBulle{};
}
