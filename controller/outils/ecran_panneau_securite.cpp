/*
 * Shows a read-only security monitor with two lists: connected IP addresses (time, address,
 * suspension mark, suspension count) and recent server saturations (date, time). The data is a
 * snapshot held in FEtat. The snapshot comes either from the BlackListe and Limiteur members, at
 * load and on the refresh button, or from Instantane with explicit containers. DisposerColonnes
 * must follow every snapshot or sort change: it resets the columns, copies the address rows into
 * FLignes for the cell callback, and sets each list's row count. Actualiser only refreshes the two
 * texts that depend on Niveau.
 */
#include "ecran_panneau_securite.h"

#include "controles_pack.h"
#include "date_heure.h"
#include "liste_securite.h"
#include "panel_titre.h"

#include <QLabel>

#include <cmath>

TFichePanneauControleSecuriteClientServeur::TFichePanneauControleSecuriteClientServeur(QWidget* AParent)
    : TVmSkinFrame(AParent) {}

// Values count days from OrigineDatesHeures, and the fraction is the time of day. For 2.75, floor
// gives day 2, and 0.75 × 86400000 = 64800000 ms, which is 18:00:00. For -0.25, floor gives -1 and
// leaves the fraction 0.75, so the result is 18:00 on the day before the origin.
QString TFichePanneauControleSecuriteClientServeur::TexteDateHeure(double AValeur, const QString& AFormat) {
  const double jours = std::floor(AValeur);
  const QDate date = OrigineDatesHeures().addDays(qint64(jours));
  // The modulo keeps the millisecond count below one day, the limit QTime accepts, when rounding
  // reaches 86400000.
  const QTime heure = QTime::fromMSecsSinceStartOfDay(int(std::llround((AValeur - jours) * 86400000.0)) % 86400000);
  return QDateTime(date, heure).toString(AFormat);
}

bool TFichePanneauControleSecuriteClientServeur::ChargerRessourceFiche() {
  resize(560, 470);
  LabelDerniereConnexion = new TVmSkinPanelTitre(this);
  LabelDerniereConnexion->setGeometry(0, 0, 560, 24);
  LabelIPPosteConnecte = new QLabel(QStringLiteral("Adresses IP connectées"), this);
  LabelIPPosteConnecte->setGeometry(8, 30, 300, 16);
  KrVSortedStringListIPPosteConnecte = new TListeSecurite(this);
  KrVSortedStringListIPPosteConnecte->setGeometry(8, 56, 330, 224);
  KrVSpeedButtonRafraichir = new TVmbsSkinButton(this);
  KrVSpeedButtonRafraichir->setText(QStringLiteral("Rafraîchir"));
  KrVSpeedButtonRafraichir->setGeometry(350, 50, 90, 25);
  QObject::connect(KrVSpeedButtonRafraichir, &QAbstractButton::clicked, this, [this] { KrVSpeedButtonRafraichirClick(); });
  Labeltitredernieresaturation = new TVmSkinPanelTitre(this);
  Labeltitredernieresaturation->setGeometry(0, 290, 560, 24);
  Labeltitredernieresaturation->SetCaption(
      QStringLiteral("Dernières saturations du serveur sur le réseau local (1heure)"));
  KrVStringListSaturation = new TListeSecurite(this);
  KrVStringListSaturation->setGeometry(8, 320, 200, 110);
  LabelRappelNiveauSecurite = new QLabel(this);
  LabelRappelNiveauSecurite->setGeometry(8, 440, 540, 16);

  // The address list keeps a single sort key; OnTriColonne receives the identifier of the clicked
  // title.
  KrVSortedStringListIPPosteConnecte->SetNombreTris(1);
  KrVSortedStringListIPPosteConnecte->OnTriColonne = [this](const QString& AColonne) {
    bool retabli = false;
    FEtat.SetOrdreParColonne(AColonne, &retabli);
    // Any other column falls back to the time order, shown on the time column.
    if (retabli)
      KrVSortedStringListIPPosteConnecte->SetNomColParNumTri(1, QString::fromLatin1(TEtatPanneauSecurite::ColHeure));
    DisposerColonnes();
  };
  KrVSortedStringListIPPosteConnecte->OnCellule = [this](int ACol, int ALigne) {
    TypeCelluleListeSecurite c;
    // Rows past the copied snapshot get an empty default cell.
    if (ALigne >= int(FLignes.size())) return c;
    const TypePointeurAffichageIPPosteConnecte& a = FLignes[std::size_t(ALigne)];
    switch (ACol) {
      case 0:
        c.Texte = TexteDateHeure(a.Heure, QStringLiteral("hh:mm:ss"));
        break;
      case 1: {
        const TypeCelluleAdressePanneau cel = FEtat.CelluleAdresse(a);
        c.Texte = cel.Texte;
        c.Gras = cel.Gras;
        c.Italique = cel.Italique;
        break;
      }
      case 2:
        if (a.EnBlackListe) {
          c.Texte = QStringLiteral("S");
          c.Fond = 0x0000FF;
          c.Alignement = Qt::AlignCenter;
        }
        break;
      default:
        // Column 3 and any later column show the suspension count, left blank when it is zero.
        if (a.NombreSuspension != 0) {
          c.Texte = QString::number(a.NombreSuspension);
          c.Couleur = 0x0000FF;
          c.Alignement = Qt::AlignRight | Qt::AlignVCenter;
        }
        break;
    }
    return c;
  };
  KrVStringListSaturation->OnCellule = [this](int ACol, int ALigne) {
    TypeCelluleListeSecurite c;
    // Each saturation row shows one event: its date in column 0 and its time in any other column.
    if (ALigne >= int(FEtat.Saturations().size())) return c;
    const double d = FEtat.Saturations()[std::size_t(ALigne)].DateHeureSaturation;
    c.Texte = TexteDateHeure(d, ACol == 0 ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("hh:mm:ss"));
    c.Gras = true;
    c.Alignement = Qt::AlignCenter;
    return c;
  };
  // The first snapshot is taken before the columns are laid out, so the initial row counts match
  // the data.
  FEtat.Instantane(BlackListe, Limiteur);
  DisposerColonnes();
  Actualiser();
  return true;
}

void TFichePanneauControleSecuriteClientServeur::KrVSpeedButtonRafraichirClick() {
  // Takes a fresh snapshot from the same sources used at load.
  FEtat.Instantane(BlackListe, Limiteur);
  DisposerColonnes();
}

void TFichePanneauControleSecuriteClientServeur::Instantane(
    const std::vector<TypeBlackListageCSIP>& AAdresses,
    const std::deque<TypeEvenementLimitationDemandeDePresence>& ASaturations) {
  FEtat.Instantane(AAdresses, ASaturations);
  DisposerColonnes();
}

void TFichePanneauControleSecuriteClientServeur::DisposerColonnes() {
  Actualiser();
  KrVStringListSaturation->SetColonnes({{QStringLiteral("ColSaturationDate"), 100, QStringLiteral("Date"), QString()},
                                        {QStringLiteral("ColSaturationHeure"), 100, QStringLiteral("Heure"), QString()}});
  KrVStringListSaturation->SetNombreLignes(int(FEtat.Saturations().size()));
  KrVSortedStringListIPPosteConnecte->SetColonnes(
      {{QString::fromLatin1(TEtatPanneauSecurite::ColHeure), 80, QStringLiteral("Heure"), QString()},
       {QString::fromLatin1(TEtatPanneauSecurite::ColIP), 130, QStringLiteral("IP"), QStringLiteral("Adresse IP")},
       {QString::fromLatin1(TEtatPanneauSecurite::ColEtat), 40, QStringLiteral("État"),
        QStringLiteral("S : Machine dont l'adresse IP est suspendue, elle n'a momentanément pas accès au serveur")},
       {QString::fromLatin1(TEtatPanneauSecurite::ColNbSusp), 80, QStringLiteral("Nb. sus."),
        QStringLiteral("Nombre de suspensions")}});
  // FLignes is copied after the snapshot or sort, so the cell callback indexes the same rows that
  // SetNombreLignes counts.
  FLignes = FEtat.Adresses();
  KrVSortedStringListIPPosteConnecte->SetNombreLignes(int(FLignes.size()));
  // While no sort column is named, the time column is shown as the sort key.
  if (KrVSortedStringListIPPosteConnecte->NomColTri(1).isEmpty()) KrVSortedStringListIPPosteConnecte->SetNomColParNumTri(1, QString::fromLatin1(TEtatPanneauSecurite::ColHeure));
  // Each list is as wide as its columns.
  KrVSortedStringListIPPosteConnecte->AjusterLargeur();
  KrVStringListSaturation->AjusterLargeur();
  // The lists' widths follow their columns, so the button is moved to stay 12 pixels right of the
  // address list.
  KrVSpeedButtonRafraichir->move(KrVSortedStringListIPPosteConnecte->geometry().right() + 12, 50);
}

void TFichePanneauControleSecuriteClientServeur::Actualiser() {
  // Both texts come from static helpers of TEtatPanneauSecurite and depend only on Niveau, not on
  // the snapshot.
  LabelRappelNiveauSecurite->setText(TEtatPanneauSecurite::RappelNiveau(Niveau));
  LabelDerniereConnexion->SetCaption(TEtatPanneauSecurite::TitreBandeau(Niveau));
}
