#pragma once
// Sends a batch of HTML mails on one SMTP session: numbers them, gives each its boundary and
// message identifier, dates them all with one date, sends each to its recipients and, when the
// settings ask for it, its kept copy to the copy addresses, and reports the outcome as a result:
// the mails sent and refused, each refusal's message and the recipients concerned. A kept copy
// that could not be sent leaves the mail counted as sent, with a warning among the sub-results,
// and the result's text says so (its success sentences then lose their "avec succès").
// The sender is empty after each sending, whatever its outcome.

#include "chaines_ressources.h"
#include "courrier_html.h"
#include "interface.h"
#include "objet.h"
#include "parametres_internet.h"
#include "resultat.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <set>
#include <vector>

class IAttenteRetourAsynchrone;
class TClientSmtp;
class TCustomTraceur;

ORB_CHAINE_RESSOURCE(SReentranceEnvoi, "EnvoiCourriersHtml", "SReentranceEnvoi", "Erreur interne (réentrance)");
ORB_CHAINE_RESSOURCE(SAucunCourrierAEnvoyer, "EnvoiCourriersHtml", "SAucunCourrierAEnvoyer",
                     "Il n'y a aucun courrier électronique à envoyer.");
ORB_CHAINE_RESSOURCE(SAucunCourrierEnvoye, "EnvoiCourriersHtml", "SAucunCourrierEnvoye",
                     "Aucun courrier électronique n'a été envoyé");
ORB_CHAINE_RESSOURCE(SCourrierEnvoye, "EnvoiCourriersHtml", "SCourrierEnvoye",
                     "Le courrier électronique a été envoyé avec succès.");
ORB_CHAINE_RESSOURCE(SCourriersEnvoyes, "EnvoiCourriersHtml", "SCourriersEnvoyes",
                     "Les %d courriers électroniques ont été envoyés avec succès.");
ORB_CHAINE_RESSOURCE(SCourrierNonEnvoye, "EnvoiCourriersHtml", "SCourrierNonEnvoye",
                     "Le courrier électronique n'a pas pu être envoyé.");
ORB_CHAINE_RESSOURCE(SAucunCourrierSurNEnvoye, "EnvoiCourriersHtml", "SAucunCourrierSurNEnvoye",
                     "Aucun courrier électronique sur %d n'a pu être envoyé.");
ORB_CHAINE_RESSOURCE(SUnCourrierSurNEnvoye, "EnvoiCourriersHtml", "SUnCourrierSurNEnvoye",
                     "Un courrier électronique sur %d a été envoyé avec succès.");
ORB_CHAINE_RESSOURCE(SCourriersSurNEnvoyes, "EnvoiCourriersHtml", "SCourriersSurNEnvoyes",
                     "%0:d courriers électroniques sur %1:d ont été envoyés avec succès.");
ORB_CHAINE_RESSOURCE(SUnCourrierSurNNonEnvoye, "EnvoiCourriersHtml", "SUnCourrierSurNNonEnvoye",
                     "Un courrier électronique sur %d n'a pas pu être envoyé.");
ORB_CHAINE_RESSOURCE(SCourriersSurNNonEnvoyes, "EnvoiCourriersHtml", "SCourriersSurNNonEnvoyes",
                     "%0:d courriers électroniques sur %1:d n'ont pas pu être envoyés.");
ORB_CHAINE_RESSOURCE(SDestinataireConcerne, "EnvoiCourriersHtml", "SDestinataireConcerne",
                     "Le destinataire concerné est %s.");
ORB_CHAINE_RESSOURCE(SDestinatairesConcernes, "EnvoiCourriersHtml", "SDestinatairesConcernes",
                     "Les destinataires concernés sont :");
ORB_CHAINE_RESSOURCE(SCopieNonEnvoyee, "EnvoiCourriersHtml", "SCopieNonEnvoyee",
                     "Le courrier électronique a été envoyé, mais sa copie n'a pas pu l'être :\r\n%s");
// The sentences of a sending some of whose kept copies failed.
ORB_CHAINE_RESSOURCE(SCourrierEnvoyeSansCopie, "EnvoiCourriersHtml", "SCourrierEnvoyeSansCopie",
                     "Le courrier électronique a été envoyé.");
ORB_CHAINE_RESSOURCE(SCourriersEnvoyesSansCopie, "EnvoiCourriersHtml", "SCourriersEnvoyesSansCopie",
                     "Les %d courriers électroniques ont été envoyés.");
ORB_CHAINE_RESSOURCE(SUnCourrierSurNEnvoyeSansCopie, "EnvoiCourriersHtml", "SUnCourrierSurNEnvoyeSansCopie",
                     "Un courrier électronique sur %d a été envoyé.");
ORB_CHAINE_RESSOURCE(SCourriersSurNEnvoyesSansCopie, "EnvoiCourriersHtml", "SCourriersSurNEnvoyesSansCopie",
                     "%0:d courriers électroniques sur %1:d ont été envoyés.");
ORB_CHAINE_RESSOURCE(SCopieSeulNonEnvoyee, "EnvoiCourriersHtml", "SCopieSeulNonEnvoyee",
                     "Sa copie n'a pas pu être envoyée à l'adresse des copies :");
ORB_CHAINE_RESSOURCE(SCopieDuCourrierNonEnvoyee, "EnvoiCourriersHtml", "SCopieDuCourrierNonEnvoyee",
                     "La copie du courrier électronique envoyé n'a pas pu être envoyée à l'adresse des copies :");
ORB_CHAINE_RESSOURCE(SCopieUnCourrierSurNNonEnvoyee, "EnvoiCourriersHtml", "SCopieUnCourrierSurNNonEnvoyee",
                     "La copie d'un courrier électronique sur %d n'a pas pu être envoyée à l'adresse des copies :");
ORB_CHAINE_RESSOURCE(SCopiesCourriersSurNNonEnvoyees, "EnvoiCourriersHtml", "SCopiesCourriersSurNNonEnvoyees",
                     "Les copies de %0:d courriers électroniques sur %1:d n'ont pas pu être envoyées à l'adresse "
                     "des copies :");

// The outcome of a sending: an error when at least one mail was refused.
class TResultatEnvoiCourriersHtml : public TResultat {
  ORB_CLASSE(TResultatEnvoiCourriersHtml)
 public:
  explicit TResultatEnvoiCourriersHtml(bool ALibererAZero = true) : TResultat(ALibererAZero) {}

  QString GetMessage() override;
  bool EstErreur() override { return FNombreRefuses > 0; }

  void CompterEnvoye() { ++FNombreEnvoyes; }
  // One refusal: its message as a sub-result, its recipients in the set.
  void AjouterRefus(const QString& AMessage, const QStringList& ADestinataires);
  // A warning sub-result, not an error.
  void AjouterAvertissement(const QString& AMessage);
  // A kept copy that could not be sent, for that reason: counted, said by the text, and a warning.
  void AjouterCopieNonEnvoyee(const QString& ARaison);

  int NombreEnvoyes() const { return FNombreEnvoyes; }
  int NombreRefuses() const { return FNombreRefuses; }
  int NombreCopiesNonEnvoyees() const { return FNombreCopiesNonEnvoyees; }
  QStringList Destinataires() const { return QStringList(FDestinataires.begin(), FDestinataires.end()); }
  // The text of a result with these counts and recipients, and the kept copies not sent (out of
  // the mails sent) with their distinct reasons.
  static QString Texte(int AEnvoyes, int ARefuses, const QStringList& ADestinataires, int ACopiesNonEnvoyees = 0,
                       const QStringList& ARaisonsCopies = {});

 protected:
  ~TResultatEnvoiCourriersHtml() override = default;

 private:
  int FNombreEnvoyes = 0;
  int FNombreRefuses = 0;
  int FNombreCopiesNonEnvoyees = 0;
  std::set<QString> FDestinataires;
  QStringList FRaisonsCopies;
};

// A result that says something without being an error.
class TAvertissementEnvoi : public TResultat {
  ORB_CLASSE(TAvertissementEnvoi)
 public:
  explicit TAvertissementEnvoi(const QString& AMessage = QString()) : TResultat(true), FMessage(AMessage) {}
  QString GetMessage() override { return FMessage; }

 protected:
  ~TAvertissementEnvoi() override = default;

 private:
  QString FMessage;
};

class TEnvoiCourriersHtml : public TObject {
 public:
  TEnvoiCourriersHtml(const QString& ANomGeneriqueProduit, const QString& ANomProduitEtVersion);
  ~TEnvoiCourriersHtml() override;
  TEnvoiCourriersHtml(const TEnvoiCourriersHtml&) = delete;
  TEnvoiCourriersHtml& operator=(const TEnvoiCourriersHtml&) = delete;

  // A new mail owned by the sender, with its boundary, mailer and identifier.
  TCourrierHtml* AjouterCourrierHtml();
  // Sends every mail; "Erreur interne (réentrance)" while a sending runs.
  void EnvoyerTout(const TypeParametresSmtp& AParametres, IAttenteRetourAsynchrone* AAttente,
                   TRef<IResultat>& AResultat, TCustomTraceur* ATraceur);
  // The same with the stored settings (completed when incomplete, else the silent abort), a new
  // wait object and no trace.
  void EnvoyerTout(TRef<IResultat>& AResultat);
  // One plain text sent as an HTML mail; true when it was sent.
  static bool EnvoyerUnEMailIsole(const QString& ANomGeneriqueProduit, const QString& ANomProduitEtVersion,
                                  const QString& ADestinataire, const QString& AObjet, const QString& ACorps,
                                  const TypeParametresSmtp& AParametres, IAttenteRetourAsynchrone* AAttente,
                                  TCustomTraceur* ATraceur);
  // Interrupts the sending in progress; nothing otherwise.
  void Interrompre();

  TCourrierHtml* CourrierHtml(int AIndex) const { return FCourriers.at(size_t(AIndex)).get(); }
  int NombreCourriersHtml() const { return int(FCourriers.size()); }

 protected:
  virtual TCourrierHtml* CreerCourrierHtml(const QString& ASeparateur);
  // Gives every mail one date.
  virtual void DaterCourriersHtml();

 private:
  std::vector<std::unique_ptr<TCourrierHtml>> FCourriers;
  QString FPartieVariable;
  QString FNomMailer;
  QString FSuffixeMessageId;
  TClientSmtp* FClientSmtp = nullptr;
};
