/*
 * Builds and lays out the panel that shows the addresses connected to the server and the recent
 * server saturations. ChargerRessourceFiche creates the widgets, hooks the two lists' sort and
 * cell callbacks, then takes a first snapshot. Each later snapshot, from the refresh button or
 * from Instantane, goes through FEtat and then DisposerColonnes, which refreshes the level texts,
 * rebuilds columns and row counts and lays the panel out again. The lists pull their cells on
 * demand from FLignes and FEtat's saturations.
 */
#include "ecran_panneau_securite.h"

#include "chaines_securite.h"
#include "controles_pack.h"
#include "date_heure.h"
#include "liste_securite.h"
#include "panel_titre.h"

#include <QLabel>
#include <QResizeEvent>

#include <cmath>

TFichePanneauControleSecuriteClientServeur::TFichePanneauControleSecuriteClientServeur(QWidget* AParent)
    : TVmSkinFrame(AParent) {}

// A value counts days from OrigineDatesHeures, its fraction being the time of day: 2.75 gives the
// origin plus two days at 18:00:00, and -0.25 gives the day before the origin at 18:00:00. The
// modulo turns a fraction that rounds up to a full day into 00:00:00 of the same date.
QString TFichePanneauControleSecuriteClientServeur::TexteDateHeure(double AValeur, const QString& AFormat) {
  const double jours = std::floor(AValeur);
  const QDate date = OrigineDatesHeures().addDays(qint64(jours));
  const QTime heure = QTime::fromMSecsSinceStartOfDay(int(std::llround((AValeur - jours) * 86400000.0)) % 86400000);
  return QDateTime(date, heure).toString(AFormat);
}

bool TFichePanneauControleSecuriteClientServeur::ChargerRessourceFiche() {
  // Designed for the main window's screen host; Disposer fits any other size.
  resize(560, 458);
  LabelDerniereConnexion = new TVmSkinPanelTitre(this);
  LabelDerniereConnexion->setObjectName(QStringLiteral("LabelDerniereConnexion"));
  LabelIPPosteConnecte = new QLabel(LireChaine(PanneauSecurite_RS_AdressesConnectees), this);
  LabelIPPosteConnecte->setObjectName(QStringLiteral("LabelIPPosteConnecte"));
  KrVSortedStringListIPPosteConnecte = new TListeSecurite(this);
  KrVSortedStringListIPPosteConnecte->setObjectName(QStringLiteral("KrVSortedStringListIPPosteConnecte"));
  KrVSpeedButtonRafraichir = new TVmbsSkinButton(this);
  KrVSpeedButtonRafraichir->setObjectName(QStringLiteral("KrVSpeedButtonRafraichir"));
  KrVSpeedButtonRafraichir->setText(LireChaine(PanneauSecurite_RS_Rafraichir));
  KrVSpeedButtonRafraichir->resize(90, 25);
  QObject::connect(KrVSpeedButtonRafraichir, &QAbstractButton::clicked, this, [this] { KrVSpeedButtonRafraichirClick(); });
  Labeltitredernieresaturation = new TVmSkinPanelTitre(this);
  Labeltitredernieresaturation->setObjectName(QStringLiteral("Labeltitredernieresaturation"));
  Labeltitredernieresaturation->SetCaption(LireChaine(PanneauSecurite_RS_Saturations));
  KrVStringListSaturation = new TListeSecurite(this);
  KrVStringListSaturation->setObjectName(QStringLiteral("KrVStringListSaturation"));
  LabelRappelNiveauSecurite = new QLabel(this);
  LabelRappelNiveauSecurite->setObjectName(QStringLiteral("LabelRappelNiveauSecurite"));
  // First layout once every widget exists; Disposer lays out nothing while LabelDerniereConnexion
  // is unset, so earlier resizes do no work.
  Disposer();

  // The addresses' list keeps a single sort level, numbered 1.
  KrVSortedStringListIPPosteConnecte->SetNombreTris(1);
  // Sorting goes through FEtat, then DisposerColonnes reloads FLignes in the new order.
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
    // A row past FLignes gives an empty default cell, covering a request made before the row count
    // catches up.
    if (ALigne >= int(FLignes.size())) return c;
    const TypePointeurAffichageIPPosteConnecte& a = FLignes[std::size_t(ALigne)];
    // Column 0 shows the time, 1 the address styled by FEtat, 2 an S for a blacklisted address,
    // and any other the suspension count, left empty when zero.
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
    // One row per saturation; column 0 shows its date and any other column its time.
    if (ALigne >= int(FEtat.Saturations().size())) return c;
    const double d = FEtat.Saturations()[std::size_t(ALigne)].DateHeureSaturation;
    c.Texte = TexteDateHeure(d, ACol == 0 ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("hh:mm:ss"));
    c.Gras = true;
    c.Alignement = Qt::AlignCenter;
    return c;
  };
  // The first snapshot reads BlackListe and Limiteur, and Actualiser reads Niveau, as they stand
  // when the panel loads.
  FEtat.Instantane(BlackListe, Limiteur);
  DisposerColonnes();
  Actualiser();
  return true;
}

void TFichePanneauControleSecuriteClientServeur::KrVSpeedButtonRafraichirClick() {
  // Re-reads the same BlackListe and Limiteur as at load, giving the user a fresh view.
  FEtat.Instantane(BlackListe, Limiteur);
  DisposerColonnes();
}

// Same refresh as the button, from data the caller supplies in place of BlackListe and Limiteur.
void TFichePanneauControleSecuriteClientServeur::Instantane(
    const std::vector<TypeBlackListageCSIP>& AAdresses,
    const std::deque<TypeEvenementLimitationDemandeDePresence>& ASaturations) {
  FEtat.Instantane(AAdresses, ASaturations);
  DisposerColonnes();
}

void TFichePanneauControleSecuriteClientServeur::DisposerColonnes() {
  // Level texts first, then both lists' columns and row counts.
  Actualiser();
  KrVStringListSaturation->SetColonnes(
      {{QStringLiteral("ColSaturationDate"), 100, LireChaine(PanneauSecurite_RS_Date), QString()},
       {QStringLiteral("ColSaturationHeure"), 100, LireChaine(PanneauSecurite_RS_Heure), QString()}});
  KrVStringListSaturation->SetNombreLignes(int(FEtat.Saturations().size()));
  KrVSortedStringListIPPosteConnecte->SetColonnes(
      {{QString::fromLatin1(TEtatPanneauSecurite::ColHeure), 80, LireChaine(PanneauSecurite_RS_Heure), QString()},
       {QString::fromLatin1(TEtatPanneauSecurite::ColIP), 130, LireChaine(PanneauSecurite_RS_IP),
        LireChaine(PanneauSecurite_RS_AideIP)},
       {QString::fromLatin1(TEtatPanneauSecurite::ColEtat), 40, LireChaine(PanneauSecurite_RS_Etat),
        LireChaine(PanneauSecurite_RS_AideEtat)},
       {QString::fromLatin1(TEtatPanneauSecurite::ColNbSusp), 80, LireChaine(PanneauSecurite_RS_NbSusp),
        LireChaine(PanneauSecurite_RS_AideNbSusp)}});
  // FLignes is copied from FEtat before the row count is set, because OnCellule reads FLignes.
  FLignes = FEtat.Adresses();
  KrVSortedStringListIPPosteConnecte->SetNombreLignes(int(FLignes.size()));
  // With no column yet marked for sort level 1, the marker goes on the time column, matching the
  // time order.
  if (KrVSortedStringListIPPosteConnecte->NomColTri(1).isEmpty()) KrVSortedStringListIPPosteConnecte->SetNomColParNumTri(1, QString::fromLatin1(TEtatPanneauSecurite::ColHeure));
  // Each list is as wide as its columns.
  KrVSortedStringListIPPosteConnecte->AjusterLargeur();
  KrVStringListSaturation->AjusterLargeur();
  // The lists' widths just changed, so positions, the refresh button's among them, are recomputed.
  Disposer();
}

void TFichePanneauControleSecuriteClientServeur::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFrame::resizeEvent(AEvenement);
  // Positions all derive from the current size, so every resize lays the panel out again.
  Disposer();
}

// From the top: the band, the addresses' label, their list with the refresh button at its right;
// from the bottom: the level reminder, the saturations' list and its band. The addresses' list
// takes the height the others leave.
void TFichePanneauControleSecuriteClientServeur::Disposer() {
  if (!LabelDerniereConnexion) return;
  // For a 560-pixel width the top band spans 0 to 560 and the labels start at x 8 with width 544.
  // The saturations' list ends 26 pixels above the bottom, its band starts 30 above its top, and
  // the addresses' list stops 10 above that band, with HauteurMinListeAdresses as a floor that
  // wins over the space left.
  constexpr int marge = 8;
  const int largeur = width();
  const int hauteur = height();
  LabelDerniereConnexion->setGeometry(0, 0, largeur, 24);
  LabelIPPosteConnecte->setGeometry(marge, 30, std::max(0, largeur - 2 * marge), 16);
  LabelRappelNiveauSecurite->setGeometry(marge, std::max(0, hauteur - 20), std::max(0, largeur - 2 * marge), 16);
  const int hautSaturations = std::max(0, hauteur - 26 - HauteurListeSaturations);
  KrVStringListSaturation->setGeometry(marge, hautSaturations, KrVStringListSaturation->width(), HauteurListeSaturations);
  Labeltitredernieresaturation->setGeometry(0, std::max(0, hautSaturations - 30), largeur, 24);
  const int hautAdresses = 50;
  const int hauteurAdresses = std::max(HauteurMinListeAdresses, Labeltitredernieresaturation->y() - 10 - hautAdresses);
  KrVSortedStringListIPPosteConnecte->setGeometry(marge, hautAdresses, KrVSortedStringListIPPosteConnecte->width(),
                                                  hauteurAdresses);
  // The button sits 12 pixels right of the list's right edge, level with the list's top.
  KrVSpeedButtonRafraichir->move(KrVSortedStringListIPPosteConnecte->geometry().right() + 12, hautAdresses);
}

void TFichePanneauControleSecuriteClientServeur::Actualiser() {
  // Both the reminder and the band's caption derive from Niveau alone.
  LabelRappelNiveauSecurite->setText(TEtatPanneauSecurite::RappelNiveau(Niveau));
  LabelDerniereConnexion->SetCaption(TEtatPanneauSecurite::TitreBandeau(Niveau));
}
