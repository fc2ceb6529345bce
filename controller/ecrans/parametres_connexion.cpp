#include "parametres_connexion.h"

#include "registre.h"
#include "serveur_controleur.h"

namespace {

// Appends the subkey to the component's key for the life of the object.
class TConnexionSousCle {
 public:
  explicit TConnexionSousCle(VCLRegis::TRegistre& ARegistre) : FRegistre(ARegistre), FRacine(ARegistre.Racine()) {
    FRegistre.SetRacine(FRacine + SousCleParametresConnexion);
  }
  ~TConnexionSousCle() { FRegistre.SetRacine(FRacine); }
  TConnexionSousCle(const TConnexionSousCle&) = delete;
  TConnexionSousCle& operator=(const TConnexionSousCle&) = delete;

 private:
  VCLRegis::TRegistre& FRegistre;
  QString FRacine;
};

// The port of the obsolete integer value when the current port is a number, then the current text.
QString ConnexionLirePort(VCLRegis::TRegistre& ARegistre, const QString& APortCourant, const QString& ANomAncien,
                          const QString& ANomCourant, int AOrdre) {
  QString port = APortCourant;
  bool nombre = false;
  const int32_t courant = port.trimmed().toInt(&nombre);
  if (nombre) port = QString::number(ARegistre.LireEntier(ANomAncien, courant, AOrdre));
  return ARegistre.LireChaine(ANomCourant, port, AOrdre);
}

}  // namespace

QDateTime LireDateDerniereSauvegarde(const QString& ATexte) {
  const QString t = ATexte.simplified();
  for (const char* format : {"d/M/yyyy h:mm:ss", "d/M/yyyy h:mm", "d/M/yyyy"}) {
    const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(format));
    if (d.isValid()) return d;
  }
  return QDateTime();
}

QString TexteDateDerniereSauvegarde(const QDateTime& ADate) {
  return ADate.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

void ChargerParametresConnexion(IOperationsServeur& AServeur, bool& AVerrouillageAuto, VCLRegis::TRegistre& ARegistre) {
  AServeur.InitialiserPorts();
  const TConnexionSousCle sousCle(ARegistre);
  // An unreadable date counts as the earliest one: the other root wins.
  const QDateTime user =
      LireDateDerniereSauvegarde(ARegistre.LireChaineUtilisateur(NomValeurDerniereSauvegarde, DerniereSauvegardeParDefaut));
  const QDateTime machine =
      LireDateDerniereSauvegarde(ARegistre.LireChaineMachine(NomValeurDerniereSauvegarde, DerniereSauvegardeParDefaut));
  const bool userPlusRecent = user.isValid() && (!machine.isValid() || user > machine);
  const int ordre = userPlusRecent ? OLC_MachineUser : OLC_UserMachine;

  AServeur.SetUdpActive(ARegistre.LireEntier(NomValeurActivationUdp, AServeur.GetUdpActive() ? 1 : 0, ordre) != 0);
  AServeur.SetPortUdpServeur(
      ConnexionLirePort(ARegistre, AServeur.GetPortUdpServeur(), NomValeurPortUdpEcoute, NomValeurPortUdpServeur, ordre));
  AServeur.SetPortTcpServeur(ConnexionLirePort(ARegistre, AServeur.GetPortTcpServeur(), NomValeurPremierPortTcpEcoute,
                                               NomValeurPortTcpServeur, ordre));
  AVerrouillageAuto = ARegistre.LireEntier(NomValeurVerrouillageAuto, AVerrouillageAuto ? 1 : 0, ordre) != 0;
}

bool EnregistrerParametresConnexion(IOperationsServeur& AServeur, bool AVerrouillageAuto, VCLRegis::TRegistre& ARegistre,
                                    const QDateTime& ADate) {
  const TConnexionSousCle sousCle(ARegistre);
  // One change of each root's file: a failing disk never leaves a root with the new date over
  // part of the former values (the later date decides which root is read).
  return ARegistre.EcrireValeurs({
      {NomValeurDerniereSauvegarde,
       TexteDateDerniereSauvegarde(ADate.isValid() ? ADate : QDateTime::currentDateTime())},
      {NomValeurActivationUdp, int32_t(AServeur.GetUdpActive() ? 1 : 0)},
      {NomValeurPortUdpServeur, AServeur.GetPortUdpServeur()},
      {NomValeurPortUdpEcoute, {}},
      {NomValeurPortTcpServeur, AServeur.GetPortTcpServeur()},
      {NomValeurVerrouillageAuto, int32_t(AVerrouillageAuto ? 1 : 0)},
      {NomValeurPremierPortTcpEcoute, {}},
      {NomValeurIconifierControleur, {}},
  });
}
