/*
 * Sends a batch of HTML mails over one SMTP session and reports the outcome. AjouterCourrierHtml
 * gives each mail a boundary and a Message-ID built from the sender's creation time and the mail's
 * position. EnvoyerTout dates the mails, opens the session, sends each mail and, when asked, its
 * kept copy, then empties the batch whatever happened. FClientSmtp is set only during a send,
 * which blocks reentry and lets Interrompre reach the client.
 */
#include "envoi_courriers_html.h"

#include "attente_retour.h"
#include "chaines_utilitaires.h"
#include "client_smtp.h"
#include "exceptions.h"
#include "format.h"
#include "stockage_parametres_smtp.h"

#include <QHostInfo>

ORB_DEFINIR_CLASSE(TResultatEnvoiCourriersHtml, TResultat, &ConstruireObjet<TResultatEnvoiCourriersHtml>)
ORB_DEFINIR_CLASSE(TAvertissementEnvoi, TResultat, &ConstruireErreur<TAvertissementEnvoi>)

void TResultatEnvoiCourriersHtml::AjouterRefus(const QString& AMessage, const QStringList& ADestinataires) {
  ++FNombreRefuses;
  FDestinataires.insert(ADestinataires.begin(), ADestinataires.end());
  TRef<IErreur> erreur = CreerErreur(AMessage);
  AjouterResultat(erreur.get());
}

void TResultatEnvoiCourriersHtml::AjouterAvertissement(const QString& AMessage) {
  TRef<IResultat> avertissement = CreerResultat<TAvertissementEnvoi>(AMessage);
  AjouterResultat(avertissement.get());
}

void TResultatEnvoiCourriersHtml::AjouterCopieNonEnvoyee(const QString& ARaison) {
  ++FNombreCopiesNonEnvoyees;
  QString raison = ARaison;
  while (raison.endsWith(u'\n') || raison.endsWith(u'\r')) raison.chop(1);
  if (!FRaisonsCopies.contains(raison)) FRaisonsCopies << raison;
  AjouterAvertissement(Format(LireChaine(SCopieNonEnvoyee), ARaison));
}

QString TResultatEnvoiCourriersHtml::Texte(int S, int F, const QStringList& ADestinataires, int W,
                                           const QStringList& ARaisonsCopies) {
  const int T = S + F;
  // With a kept copy missing, the mails sent are not said to have gone "avec succès".
  const bool copiesManquantes = W > 0 && S > 0;
  QString r;
  // For S = 2, F = 1, W = 1: T = 3 and a copy is missing. The fifth branch gives
  // SCourriersSurNEnvoyesSansCopie with 2 and 3, then SUnCourrierSurNNonEnvoye with 3. The
  // recipients follow, then SCopieUnCourrierSurNNonEnvoyee with 2.
  if (T == 0)
    r = LireChaine(SAucunCourrierEnvoye);
  else if (F == 0 && copiesManquantes)
    r = T == 1 ? LireChaine(SCourrierEnvoyeSansCopie) : Format(LireChaine(SCourriersEnvoyesSansCopie), T);
  else if (F == 0)
    r = T == 1 ? LireChaine(SCourrierEnvoye) : Format(LireChaine(SCourriersEnvoyes), T);
  else if (S == 0)
    r = T == 1 ? LireChaine(SCourrierNonEnvoye) : Format(LireChaine(SAucunCourrierSurNEnvoye), T);
  else if (copiesManquantes)
    r = (S == 1 ? Format(LireChaine(SUnCourrierSurNEnvoyeSansCopie), T)
                : Format(LireChaine(SCourriersSurNEnvoyesSansCopie), S, T)) +
        QStringLiteral("\r\n") +
        (F == 1 ? Format(LireChaine(SUnCourrierSurNNonEnvoye), T) : Format(LireChaine(SCourriersSurNNonEnvoyes), F, T));
  else
    r = (S == 1 ? Format(LireChaine(SUnCourrierSurNEnvoye), T) : Format(LireChaine(SCourriersSurNEnvoyes), S, T)) +
        QStringLiteral("\r\n") +
        (F == 1 ? Format(LireChaine(SUnCourrierSurNNonEnvoye), T) : Format(LireChaine(SCourriersSurNNonEnvoyes), F, T));
  if (F > 0) {
    // A single recipient goes on its label's line; otherwise each follows on its own tab-indented
    // line.
    if (ADestinataires.size() == 1) {
      r += QStringLiteral("\r\n") + Format(LireChaine(SDestinataireConcerne), ADestinataires.first());
    } else {
      r += QStringLiteral("\r\n") + LireChaine(SDestinatairesConcernes);
      for (const QString& d : ADestinataires) r += QStringLiteral("\r\n\t") + d;
    }
  }
  if (copiesManquantes) {
    r += QStringLiteral("\r\n");
    if (W > 1)
      r += Format(LireChaine(SCopiesCourriersSurNNonEnvoyees), W, S);
    else if (S > 1)
      r += Format(LireChaine(SCopieUnCourrierSurNNonEnvoyee), S);
    else
      r += LireChaine(F == 0 ? SCopieSeulNonEnvoyee : SCopieDuCourrierNonEnvoyee);
    for (const QString& raison : ARaisonsCopies) r += QStringLiteral("\r\n") + raison;
  }
  return r;
}

QString TResultatEnvoiCourriersHtml::GetMessage() {
  return Texte(FNombreEnvoyes, FNombreRefuses, Destinataires(), FNombreCopiesNonEnvoyees, FRaisonsCopies);
}

TEnvoiCourriersHtml::TEnvoiCourriersHtml(const QString& ANomGeneriqueProduit, const QString& ANomProduitEtVersion)
    : FPartieVariable(MaintenantCourrier().toString(QStringLiteral("yyyyMMddhhmmss"))),
      FNomMailer(ANomProduitEtVersion) {
  // Without a host name the suffix stays empty, and the Message-ID is only the time stamp and the
  // position.
  const QString hote = QHostInfo::localHostName();
  if (!hote.isEmpty())
    FSuffixeMessageId = u'.' + QString(ANomGeneriqueProduit).replace(u' ', u'_') + u'@' + hote;
}

TEnvoiCourriersHtml::~TEnvoiCourriersHtml() = default;

TCourrierHtml* TEnvoiCourriersHtml::CreerCourrierHtml(const QString& ASeparateur) {
  return new TCourrierHtml(ASeparateur);
}

void TEnvoiCourriersHtml::DaterCourriersHtml() {
  const QString date = TCourrierHtml::GetDateRfc822();
  for (const auto& c : FCourriers) c->SetDateRfc822(date);
}

TCourrierHtml* TEnvoiCourriersHtml::AjouterCourrierHtml() {
  // The first mail gets the stamp followed by 0, the second the stamp followed by 1. The batch is
  // emptied after each send, so positions restart at 0.
  const QString partieVariable = FPartieVariable + QString::number(FCourriers.size());
  std::unique_ptr<TCourrierHtml> courrier(CreerCourrierHtml(QStringLiteral("NouvelleSection") + partieVariable));
  courrier->SetNomMailer(FNomMailer);
  courrier->SetIdentifiant(partieVariable + FSuffixeMessageId);
  FCourriers.push_back(std::move(courrier));
  return FCourriers.back().get();
}

void TEnvoiCourriersHtml::EnvoyerTout(const TypeParametresSmtp& AParametres, IAttenteRetourAsynchrone* AAttente,
                                      TRef<IResultat>& AResultat, TCustomTraceur* ATraceur) {
  // A call while this object already holds a client is refused.
  if (FClientSmtp) throw Exception(LireChaine(SReentranceEnvoi));
  auto* resultat = Creer<TResultatEnvoiCourriersHtml>();
  TRef<IResultat> refResultat(static_cast<IResultat*>(resultat));
  // Returning here comes before the guard below exists, so nothing is cleared.
  if (FCourriers.empty()) {
    AResultat = TRef<IResultat>(CreerErreur(LireChaine(SAucunCourrierAEnvoyer)));
    return;
  }
  // Whatever happens, the client goes and the sender is emptied.
  std::unique_ptr<TClientSmtp> client;
  // Declared after client, so it is destroyed first, while the client pointer it resets still
  // exists. It runs on every exit: normal end, return or exception.
  struct TypeFinEnvoi {
    TEnvoiCourriersHtml* Envoi;
    std::unique_ptr<TClientSmtp>& Client;
    ~TypeFinEnvoi() {
      Client.reset();
      Envoi->FClientSmtp = nullptr;
      Envoi->FCourriers.clear();
    }
  } fin{this, client};
  try {
    DaterCourriersHtml();
    client = std::make_unique<TClientSmtp>(AParametres, ATraceur, AAttente);
    FClientSmtp = client.get();
    client->DebutSessionSmtp();
    for (const auto& courrier : FCourriers) {
      QStringList adresses;
      try {
        adresses = courrier->AdressesDestinataires();
        client->Envoyer(courrier->EntetesEtContenu(AParametres), adresses);
        // Counted only once Envoyer returns, so a mail that throws counts as refused instead.
        resultat->CompterEnvoye();
      } catch (const Exception& e) {
        resultat->AjouterRefus(e.Message(), adresses);
        // A refused mail gets no kept copy.
        continue;
      }
      if (AParametres.ConserverUneCopie) {
        try {
          // This rewrites the mail itself (banner, identifier, recipients), so it must come after
          // the original has gone; the addresses are then read from the rewritten lists.
          courrier->CreerCopieDeSauvegarde(AParametres.AdresseDesCopies);
          client->Envoyer(courrier->EntetesEtContenu(AParametres), courrier->AdressesDestinataires());
        } catch (const Exception& e) {
          resultat->AjouterCopieNonEnvoyee(e.Message());
        }
      }
    }
    client->FinSessionSmtp();
  } catch (const std::exception& e) {
    // A failure outside the per-mail handlers, such as opening or closing the session, ends the
    // run; the error carries the partial result as a child.
    TRef<IErreur> erreur = CreerErreur(MessageException(e));
    erreur->AjouterResultat(refResultat.get());
    AResultat = TRef<IResultat>(erreur);
    return;
  }
  AResultat = refResultat;
}

void TEnvoiCourriersHtml::EnvoyerTout(TRef<IResultat>& AResultat) {
  TRef<IAttenteRetourAsynchrone> attente(static_cast<IAttenteRetourAsynchrone*>(Creer<TAttenteRetourAsynchrone>()));
  const TypeParametresSmtp parametres = ObtenirParametresSmtp();
  EnvoyerTout(parametres, attente.get(), AResultat, nullptr);
}

bool TEnvoiCourriersHtml::EnvoyerUnEMailIsole(const QString& ANomGeneriqueProduit, const QString& ANomProduitEtVersion,
                                              const QString& ADestinataire, const QString& AObjet,
                                              const QString& ACorps, const TypeParametresSmtp& AParametres,
                                              IAttenteRetourAsynchrone* AAttente, TCustomTraceur* ATraceur) {
  TEnvoiCourriersHtml envoi(ANomGeneriqueProduit, ANomProduitEtVersion);
  // The body is escaped and its line breaks become <br> inside a page titled with the subject.
  const QString page = TCourrierHtml::DebutHTML(AObjet) + RetoursLigneEnBr(EchapperTexteSgml(ACorps, false)) +
                       QStringLiteral("\r\n") + TCourrierHtml::FinHTML();
  // Any exception, including one raised while building the mail, gives false.
  try {
    TCourrierHtml* courrier = envoi.AjouterCourrierHtml();
    courrier->AjouterDestinataire(u'<' + ADestinataire + u'>', TCourrierHtml::Direct);
    courrier->SetTitre(AObjet);
    courrier->SetContenuHtml(page);
    TRef<IResultat> resultat;
    envoi.EnvoyerTout(AParametres, AAttente, resultat, ATraceur);
    return resultat && !resultat->EstErreur();
  } catch (...) {
    return false;
  }
}

void TEnvoiCourriersHtml::Interrompre() {
  // Does nothing unless EnvoyerTout currently holds a client.
  if (FClientSmtp) FClientSmtp->Interrompre();
}
