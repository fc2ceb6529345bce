#include "pages_sms.h"

#include <QDesktopServices>

bool OuvrirPageInscriptionSMS(QWidget*, const std::function<bool(const QUrl&)>& AOuvrir) {
  // The desktop opens the page in the user's browser; there is no owner window to give it here.
  const QUrl adresse(URLPageInscriptionSMS());
  if (!adresse.isValid() || adresse.scheme() != QLatin1String("https")) return false;
  return AOuvrir ? AOuvrir(adresse) : QDesktopServices::openUrl(adresse);
}

QString URLPourEtats(const TGestionnaireSMS& AGestionnaire, const QString& AProduit, const QString& ANoRef,
                     const QDate& ADateDebut, const QDate& ADateFin, uint8_t AGenre, int AHauteur,
                     const TJeuxCouleurs& AJeu) {
  const uint32_t couleurs[7] = {AJeu.CouleurLight,   AJeu.CouleurLegere, AJeu.CouleurClaire, AJeu.CouleurMoyen1,
                                AJeu.CouleurMoyen2, AJeu.CouleurFoncee, AJeu.CouleurSombre};
  return AGestionnaire.URLPourEtats(AProduit, ANoRef, ADateDebut, ADateFin, AGenre, AHauteur, couleurs);
}
