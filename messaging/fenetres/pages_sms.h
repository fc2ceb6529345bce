#pragma once
// The SMS service's pages for the browser: the maker's page on SMS for this product, and the
// status page drawn in the colours of a colour set of the toolkit.

#include "gestionnaire_sms.h"
#include "jeux_couleurs.h"

#include <QDate>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

class QWidget;

// Opens URLPageInscriptionSMS() for the user, AParent being the window that asks; through AOuvrir
// when given (a test watches it), else through the desktop. False when nothing could open it.
bool OuvrirPageInscriptionSMS(QWidget* AParent, const std::function<bool(const QUrl&)>& AOuvrir = {});

// The status page of the client's service with the seven colours of AJeu, light to dark.
QString URLPourEtats(const TGestionnaireSMS& AGestionnaire, const QString& AProduit, const QString& ANoRef,
                     const QDate& ADateDebut, const QDate& ADateFin, uint8_t AGenre, int AHauteur,
                     const TJeuxCouleurs& AJeu);
