/*
 * Shows the plannings as a grid (one row per planning number, below two fixed title rows) with an
 * information panel for the single selected planning's connected server. Data comes through the
 * Source callbacks, changes go through the Traitements callbacks, and boxes go through Message and
 * Confirmer; the constructor installs defaults for all of these that read the global user and
 * server-profile tables. ChargerRessourceFiche builds the widgets, configures the columns, lays
 * them out and fills the list. Each edit first asks DecisionEditionPlanning what the operator may
 * do, then runs an editor and a treatment, and finally refreshes the list through Actualiser.
 */
#include "ecran_plannings.h"

#include "choix_utilisateurs.h"
#include "dictionnaire_extensions.h"
#include "groupe_box.h"
#include "images.h"
#include "liste_moteur.h"
#include "liste_saisies.h"
#include "panel_titre.h"
#include "pile_gestion_message_simple.h"
#include "serveur_controleur.h"
#include "skin_liste.h"
#include "tables_utilisateurs.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

// Passes each text to ORB_CHAINE_RESSOURCE in the "EcrListeProfilsServeur" group, with the macro's
// first argument stringized as its key and the French text as its default.
#define ORB_RS_PLANNINGS(Nom, Texte) ORB_CHAINE_RESSOURCE(Nom, "EcrListeProfilsServeur", #Nom, Texte)
ORB_RS_PLANNINGS(Plannings_RS_Titre, "Liste des plannings");
ORB_RS_PLANNINGS(Plannings_RS_Aucun, "Aucun planning créé !");
ORB_RS_PLANNINGS(Plannings_RS_Creation, "La création des plannings se fait sur Serveur ORBALIS.");
ORB_RS_PLANNINGS(Plannings_RS_Etat, "E.");
ORB_RS_PLANNINGS(Plannings_RS_Label, "Label");
ORB_RS_PLANNINGS(Plannings_RS_Base, "Base de données");
ORB_RS_PLANNINGS(Plannings_RS_Poste, "Poste");
ORB_RS_PLANNINGS(Plannings_RS_Administ, "Administ.");
ORB_RS_PLANNINGS(Plannings_RS_Port, "Port TCP");
ORB_RS_PLANNINGS(Plannings_RS_HintEtat, "État du planning (Fermé / ouvert / en service)");
ORB_RS_PLANNINGS(Plannings_RS_HintAdministrateurs, "Administrateurs du planning");
ORB_RS_PLANNINGS(Plannings_RS_EnService, "Planning en service");
ORB_RS_PLANNINGS(Plannings_RS_Arrete, "Planning arrêté");
ORB_RS_PLANNINGS(Plannings_RS_Ferme, "Planning fermé");
ORB_RS_PLANNINGS(Plannings_RS_Application, "Application");
ORB_RS_PLANNINGS(Plannings_RS_Version, "Version : %d.%d.%d.%d");
// The "%s" is replaced by "address:port" in ActualiserPanneau.
ORB_RS_PLANNINGS(Plannings_RS_AdresseIP, "Adresse IP : %s");
ORB_RS_PLANNINGS(Plannings_RS_EnServiceDepuis, "Base en service depuis");

namespace {

constexpr TColor CouleurFixePlannings = 0xE5FFFE;  // RGB (254, 255, 229)
// Disposer takes this height plus 5 pixels off the list whenever the information panel is shown.
constexpr int HauteurPanneauPlannings = 93;

// Id is the column's name in the grid and the key that ColonneDe and Disposer look up. Largeur is
// its starting width, and Genre selects its drawing, text, hint and edit behaviour.
struct ColonnePlannings {
  const char* Id;
  const TypeChaineRessource* Titre;
  int Largeur;
  TypeColonnePlannings Genre;
};

// Columns are added in this order, so their display ranks start out from 1 to 6. The "01" label
// column is the one Disposer stretches to fill the list's width.
const ColonnePlannings ColonnesPlannings[] = {
    {"00", &Plannings_RS_Etat, 16, TypeColonnePlannings::Etat},
    {"01", &Plannings_RS_Label, 150, TypeColonnePlannings::Label},
    {"02", &Plannings_RS_Base, 150, TypeColonnePlannings::Base},
    {"03", &Plannings_RS_Poste, 100, TypeColonnePlannings::Poste},
    {"04", &Plannings_RS_Administ, 60, TypeColonnePlannings::Administrateurs},
    {"09", &Plannings_RS_Port, 60, TypeColonnePlannings::PortTcp},
};

QString TextePostePlannings(const TypePlanningEcran& APlanning) {
  if (APlanning.AdresseHote == 0) return {};
  // The address is held in network order: its first byte in memory is the first number.
  const uint8_t* o = reinterpret_cast<const uint8_t*>(&APlanning.AdresseHote);
  return QStringLiteral("%1 (%2.%3.%4.%5)").arg(APlanning.PosteHote).arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
}

// A host-order IPv4 address in dotted form.
QString AdresseIPv4TextePlannings(uint32_t AAdresse) {
  return QStringLiteral("%1.%2.%3.%4").arg(AAdresse >> 24).arg((AAdresse >> 16) & 0xFF).arg((AAdresse >> 8) & 0xFF).arg(AAdresse & 0xFF);
}

// Returns the logins of the planning's administrators, joined by ", ", with super-users left out.
// It returns empty when either table is missing or when the planning has no administrators.
QString AdministrateursTablesPlannings(uint32_t APlanning) {
  TXiUtilisateur* utilisateurs = GetTableUtilisateur();
  TXiAffectationUtilisateur* affectations = GetTableAffectationUtilisateur();
  if (!utilisateurs || !affectations) return {};
  QStringList logins;
  std::vector<uint32_t> numeros = utilisateurs->GetNumerosArticles();
  // Sorting by user number keeps the order of the logins the same however the table returns its
  // numbers.
  std::sort(numeros.begin(), numeros.end());
  for (const uint32_t n : numeros) {
    TypeUtilisateur u;
    if (!utilisateurs->EssayerLire(n, u) || u.GenreUtilisateur == GU_SuperUtilisateur) continue;
    if (affectations->EstAdministrateurDuProfil(n, APlanning)) logins << u.LoginUtilisateur.GetValeur();
  }
  return logins.join(QStringLiteral(", "));
}

// Returns true when a planning other than APlanning passes ATest, so a planning never conflicts
// with itself. It returns false when the table is missing.
bool AutrePlanningAvecPlannings(uint32_t APlanning, const std::function<bool(const TypeProfilServeur&)>& ATest) {
  TXiProfilServeur* t = GetTableProfilServeur();
  if (!t) return false;
  for (const uint32_t n : t->GetNumerosArticles()) {
    TypeProfilServeur p;
    if (n != APlanning && t->EssayerLire(n, p) && ATest(p)) return true;
  }
  return false;
}

// The hints of the plannings list's cells: columns by display rank from 1, rows by grid row.
class BullesListePlannings final : public IListeBulleCellule {
 public:
  explicit BullesListePlannings(TVmSkinListe* AListe) : FListe(AListe) {}
  // Returns false for points over the fixed title rows or outside any column. Columns become
  // display ranks from 1, so grid column 0 is rank 1.
  bool CelluleSousPoint(const QPoint& APoint, int32_t& AColonne, int32_t& ALigne) override {
    const TListCoord k = FListe->MouseCoord(APoint.x(), APoint.y());
    if (k.X < 0 || k.Y < FListe->FixedRows()) return false;
    AColonne = k.X + 1;
    ALigne = k.Y;
    return true;
  }
  bool AfficheBulles() override { return true; }
  int32_t LargeurTexte(const QString& ATexte) override {
    return FListe->ListeInterne()->fontMetrics().horizontalAdvance(ATexte);
  }
  // Turns the display rank back into the grid's 0-based column.
  int32_t LargeurColonne(int32_t AColonne) override { return FListe->ColWidths(AColonne - 1); }
  void AfficherBulle(const QString& ATexte, const QPoint& APoint) override {
    QWidget* v = FListe->ListeInterne()->viewport();
    QToolTip::showText(v->mapToGlobal(APoint), ATexte, v);
  }
  void EffacerBulle() override { QToolTip::hideText(); }

 private:
  TVmSkinListe* FListe;
};

}  // namespace

TFrameListeProfilsServeur::TFrameListeProfilsServeur(QWidget* AParent) : TVmSkinFrame(AParent) {
  // Planning numbers come in the name index's order; without the table or that index, the list is
  // empty.
  Source.Plannings = [] {
    TXiProfilServeur* t = GetTableProfilServeur();
    return t && t->IndexNom ? t->IndexNom->TousLesNumeros() : std::vector<uint32_t>{};
  };
  // Returns false when the table is missing or the record can't be read; Planning then shows an
  // empty record. Planning calls this for every cell it paints, and each call also rebuilds the
  // administrators' text.
  Source.Lire = [](uint32_t APlanning, TypePlanningEcran& AEcran) {
    TXiProfilServeur* t = GetTableProfilServeur();
    TypeProfilServeur p;
    if (!t || !t->EssayerLire(APlanning, p)) return false;
    AEcran = {APlanning, p.Nom, p.BaseAssociee, p.PosteHote, p.AdresseHote.Adresse, p.Charge, p.EnService,
              p.PortTcpEcoute, AdministrateursTablesPlannings(APlanning)};
    return true;
  };
  // An operator number of 0, a missing table or an unreadable user counts as Autre. A super-user
  // is a Superviseur whatever the assignments say.
  Source.GenreOperateur = [](uint32_t AOperateur, uint32_t APlanning) {
    TXiUtilisateur* u = GetTableUtilisateur();
    TXiAffectationUtilisateur* a = GetTableAffectationUtilisateur();
    TypeUtilisateur lu;
    if (!u || !a || AOperateur == 0 || !u->EssayerLire(AOperateur, lu)) return TypeOperateurEcran::Autre;
    if (lu.GenreUtilisateur == GU_SuperUtilisateur) return TypeOperateurEcran::Superviseur;
    return a->EstAdministrateurDuProfil(AOperateur, APlanning) ? TypeOperateurEcran::AdministrateurPlanning
                                                               : TypeOperateurEcran::Autre;
  };
  Source.Login = [](uint32_t AOperateur) {
    TXiUtilisateur* u = GetTableUtilisateur();
    TypeUtilisateur lu;
    return u && AOperateur && u->EssayerLire(AOperateur, lu) ? lu.LoginUtilisateur.GetValeur() : QString();
  };
  // The comparison ignores case, and the planning itself is excluded, so "Accueil" clashes with
  // another planning's "ACCUEIL" but not with its own name.
  Source.NomUtilise = [](const QString& ANom, uint32_t APlanning) {
    return AutrePlanningAvecPlannings(APlanning, [&](const TypeProfilServeur& p) {
      return p.Nom.compare(ANom, Qt::CaseInsensitive) == 0;
    });
  };
  Source.PortUtilise = [](const QString& APort, uint32_t APlanning) {
    return AutrePlanningAvecPlannings(APlanning, [&](const TypeProfilServeur& p) {
      return p.PortTcpEcoute.compare(APort, Qt::CaseInsensitive) == 0;
    });
  };
  TexteVersion = [](const TypeVersion& AVersion) { return TypeVersion::Create(AVersion, 4).EnChaine(); };
  // Fills AServeur from the client list of the running server service. It returns false when there
  // is no such service, no client list, an unreadable planning, or no connected GP_Serveur client
  // with the planning's Ident.
  Source.Serveur = [this](uint32_t APlanning, TypeServeurPlanning& AServeur) {
    TXiProfilServeur* t = GetTableProfilServeur();
    TypeProfilServeur p;
    const TRef<IServeur> serveur = GetService<IServeur>();
    auto* operations = dynamic_cast<IOperationsServeur*>(serveur.get());
    TXiClientConnecte* clients = operations ? operations->GetClientsConnectes() : nullptr;
    TypeClientIP pair;
    if (!t || !t->EssayerLire(APlanning, p) || !clients ||
        clients->RechercherParGenreEtProfilServeur(GP_Serveur, p.Ident, pair) == 0)
      return false;
    // Days since 30 December 1899, shown as a short date and a long time.
    const QDateTime heure = QDateTime(QDate(1899, 12, 30), QTime(0, 0))
                                .addMSecs(static_cast<qint64>(std::llround(pair.HeureConnexion * 86400000.0)));
    AServeur.HeureConnexion = QLocale().toString(heure.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                              QLocale().toString(heure.time(), QLocale::LongFormat);
    // The peer's address and port are turned to host order and joined as "a.b.c.d:port".
    AServeur.Adresse = QStringLiteral("%1:%2").arg(AdresseIPv4TextePlannings(AdresseHoteDe(pair.Adresse))).arg(PortHoteDe(pair.Adresse));
    // The numbers a peer announces are those of a version, one byte each; a peer that claims more
    // is shown its numbers as they came.
    const uint32_t numeros[] = {pair.Version.NoVersion, pair.Version.NoSousVersion, pair.Version.NoRelease,
                                pair.Version.NoSousRelease};
    if (std::all_of(std::begin(numeros), std::end(numeros), [](uint32_t n) { return n <= 255; })) {
      const TypeVersion version({uint8_t(numeros[0]), uint8_t(numeros[1]), uint8_t(numeros[2]), uint8_t(numeros[3])});
      AServeur.Version = TexteVersion ? TexteVersion(version) : version.EnChaine();
    } else {
      AServeur.Version = QStringLiteral("%1.%2.%3.%4").arg(numeros[0]).arg(numeros[1]).arg(numeros[2]).arg(numeros[3]);
    }
    return true;
  };
  Traitements.Renommer = [](uint32_t p, const QString& n) { return RenommerProfilServeur(p, n); };
  Traitements.ModifierPort = [](uint32_t p, const QString& t) { return ModifierPortTcpProfilServeur(p, t); };
  Traitements.SupprimerPoste = [](uint32_t p) { return SupprimerPosteHoteProfilServeur(p); };
  Traitements.ChoisirAdministrateurs = [](QWidget* l, uint32_t p) { return ChoisirAdministrateurPlanning(l, p, true); };
  // Plain boxes: the text is the box's content (a control given to the service would be shown
  // in its place).
  Message = [](const QString& m, const QString& t) { AfficherMessageSimple(true, m, t, GMS_Information, 0); };
  // Returns true only when the box returns mrYes, from its Oui button.
  Confirmer = [](const QString& m, const QString& t) {
    return AfficherMessageSimple(true, m, t, GMS_Confirmation, GMS_BoutonOui | GMS_BoutonNon) == mrYes;
  };
  // Returns nullopt when EditerCelluleTexte is cancelled; the key that ended the edit is not used.
  EditeurNom = [this](int ACol, int ARow, const QString& AInitial) -> std::optional<QString> {
    QString texte = AInitial;
    uint8_t touche = 0;
    if (!EditerCelluleTexte(ListeProfils->ListeInterne(), ACol, ARow, 32, true, true, {}, touche, texte)) return std::nullopt;
    return texte;
  };
  EditeurPort = [this](int ACol, int ARow, const QString& AInitial) -> std::optional<QString> {
    QString texte = AInitial;
    uint8_t touche = 0;
    if (!EditerCellulePort(ListeProfils->ListeInterne(), ACol, ARow, texte, 1, true, touche)) return std::nullopt;
    return texte;
  };
}

// The list and the information panel are children of PanelPrincipal, and the information panel's
// labels are children of KrVPanelInfos. ConfigurerListe must run before Actualiser, because
// Actualiser sets the row count on the configured columns.
bool TFrameListeProfilsServeur::ChargerRessourceFiche() {
  resize(760, 420);
  PanelPrincipal = new TVmCustomSkinPanel(this);
  PanelPrincipal->setObjectName(QStringLiteral("PanelPrincipal"));
  PanelTitreListe = new TVmSkinPanelTitre(PanelPrincipal);
  PanelTitreListe->setObjectName(QStringLiteral("PanelTitreListe"));
  PanelTitreListe->SetCaption(QStringLiteral(" ") + LireChaine(Plannings_RS_Titre));
  Label1 = new QLabel(PanelPrincipal);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->hide();
  ListeProfils = new TVmSkinListe(PanelPrincipal);
  ListeProfils->setObjectName(QStringLiteral("ListeProfils"));
  KrVPanelInfos = new TVmCustomSkinPanel(PanelPrincipal);
  KrVPanelInfos->setObjectName(QStringLiteral("KrVPanelInfos"));
  KrVPanelInfos->resize(700, HauteurPanneauPlannings);
  LabelServeurSelectionne = new TVmSkinPanelTitre(KrVPanelInfos);
  LabelServeurSelectionne->setObjectName(QStringLiteral("LabelServeurSelectionne"));
  // Creates one label on the information panel at a fixed place; titles are bold and values are
  // plain.
  const auto libelle = [this](const char* ANom, const QString& ATexte, const QRect& AGeometrie, bool AGras) {
    auto* l = new QLabel(ATexte, KrVPanelInfos);
    l->setObjectName(QString::fromLatin1(ANom));
    l->setGeometry(AGeometrie);
    if (AGras) {
      QFont f = l->font();
      f.setBold(true);
      l->setFont(f);
    }
    return l;
  };
  LabelTitreConnexion = libelle("LabelTitreConnexion", LireChaine(Plannings_RS_EnServiceDepuis), {8, 28, 160, 16}, true);
  LabelHeureConnexion = libelle("LabelHeureConnexion", QString(), {170, 28, 300, 16}, false);
  LabelTitreOridinateurHote = libelle("LabelTitreOridinateurHote", LireChaine(Plannings_RS_Poste), {8, 48, 160, 16}, true);
  LabelAdresseHote = libelle("LabelAdresseHote", LireChaine(Plannings_RS_AdresseIP), {170, 48, 300, 16}, false);
  LabelTitreApplication = libelle("LabelTitreApplication", LireChaine(Plannings_RS_Application), {8, 68, 160, 16}, true);
  LabelVersionApplication = libelle("LabelVersionApplication", LireChaine(Plannings_RS_Version), {170, 68, 300, 16}, false);
  // Stays hidden until ActualiserPanneau finds exactly one selected planning with a connected
  // server.
  KrVPanelInfos->hide();
  ConfigurerListe();
  // Label1 is shown by Actualiser only when there is no planning at all.
  Label1->setText(LireChaine(Plannings_RS_Aucun) + QStringLiteral("\n\n") + LireChaine(Plannings_RS_Creation));
  Label1->adjustSize();
  Disposer();
  Actualiser();
  return true;
}

// Looks the kind up through the display rank, so a column the user has moved keeps its behaviour.
// An unknown id falls back to Etat, which is never editable.
TypeColonnePlannings TFrameListeProfilsServeur::ColonneDe(int ACol) const {
  // Grid columns count from 0, display ranks from 1.
  const QString id = ListeProfils->GetNomColParRangAffiche(ACol + 1);
  for (const ColonnePlannings& c : ColonnesPlannings)
    if (id == QLatin1String(c.Id)) return c.Genre;
  return TypeColonnePlannings::Etat;
}

// Two fixed rows carry the titles, there is no fixed column, and AvecModification lets edit
// requests reach SurRequeteModification.
void TFrameListeProfilsServeur::ConfigurerListe() {
  ListeProfils->SetDefaultRowHeight(19);
  ListeProfils->SetDefaultMinColWidth(5);
  ListeProfils->SetFixedCols(0);
  ListeProfils->SetFixedRows(2);
  ListeProfils->SetKrVOptions(AvecModification);
  ListeProfils->ListeInterne()->Peinture.FixedColor = CouleurFixePlannings;
  for (const ColonnePlannings& c : ColonnesPlannings) {
    const QString titre = LireChaine(*c.Titre);
    // The title is captured by value, so each column keeps its own text after the loop moves on.
    const auto dessinTitre = [this, titre](TKrVListeColonnes*, int, int ARow, QRect& ARect, TListKrVDrawState) {
      QPainter* p = ListeProfils->GetCanvasListe();
      // One title for both fixed rows, on the second (the first stays blank).
      if (!p || ARow != 1) return;
      p->save();
      QFont f = p->font();
      f.setBold(true);
      p->setFont(f);
      p->drawText(ARect, Qt::AlignCenter, titre);
      p->restore();
    };
    const TypeColonnePlannings genre = c.Genre;
    // A cell that is not selected and that CelluleClaire marks gets the light colour. That colour
    // holds red in its lowest byte, as CouleurFixePlannings does (0xE5FFFE gives red 254).
    const auto dessinCellule = [this, genre](TKrVListeColonnes*, int ACol, int ARow, QRect& ARect, TListKrVDrawState AEtat) {
      QPainter* p = ListeProfils->GetCanvasListe();
      const std::optional<TypePlanningEcran> pl = Planning(ARow);
      if (!p || !pl) return;
      p->save();
      if (!(AEtat & gdSelected) && CelluleClaire(ACol, ARow))
        p->fillRect(ARect, QColor::fromRgb(ListeProfils->GetCouleurLegereListe() & 0xFF,
                                           (ListeProfils->GetCouleurLegereListe() >> 8) & 0xFF,
                                           (ListeProfils->GetCouleurLegereListe() >> 16) & 0xFF));
      // A loaded planning's row is drawn in italics.
      if (pl->Charge) {
        QFont f = p->font();
        f.setItalic(true);
        p->setFont(f);
      }
      if (genre == TypeColonnePlannings::Etat) {
        // A planning in service shows the "PlanningPublie" image, one that is only loaded shows
        // "PlanningCharge", and a closed one shows no image.
        const TGraphique* g = pl->EnService ? ImageEtat(true) : pl->Charge ? ImageEtat(false) : nullptr;
        if (g && !g->Image.isNull()) p->drawImage(QPoint(ARect.left(), ARect.top() + 2), g->Image);
      } else {
        const Qt::Alignment a = genre == TypeColonnePlannings::PortTcp ? Qt::AlignHCenter : Qt::AlignLeft;
        // The port is centred and the other texts are left-aligned, each inset 1 pixel from the
        // left and 2 pixels from the top.
        p->drawText(ARect.adjusted(1, 2, 0, 0), a | Qt::AlignTop, TexteCellule(ACol, ARow));
      }
      p->restore();
    };
    // Setting AContinuer to false stops the grid from opening its own editor; Editer runs the edit
    // instead.
    const auto edition = [this](TKrVListeColonnes*, int ACol, int ARow, TypeToucheDeValidation&, bool& AContinuer) {
      AContinuer = false;
      Editer(ACol, ARow);
    };
    QString hint;
    if (c.Genre == TypeColonnePlannings::Etat) hint = LireChaine(Plannings_RS_HintEtat);
    if (c.Genre == TypeColonnePlannings::Administrateurs) hint = LireChaine(Plannings_RS_HintAdministrateurs);
    ListeProfils->AjouterColonne(QString::fromLatin1(c.Id), c.Largeur, dessinTitre, {}, dessinCellule, edition, hint);
  }
  ListeProfils->SurRequeteModification = [this](QObject*, TListCoord k) {
    return ListeProfilsSurRequeteModification(k.X, k.Y);
  };
  ListeProfils->SurSelection = [this](QObject*) { ListeProfilsSurSelection(); };
  ListeProfils->OnMouseMove = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
    // "E." and "Base de données" always show their hint, the others when their text overflows.
    BullesListePlannings bulles(ListeProfils);
    // Display ranks 1 and 3 always show their hint; the hint callback gets back the 0-based column
    // TexteBulle expects.
    AfficherBulleCellule(bulles, QPoint(X, Y), QSet<int32_t>{1, 3},
                         [this](int32_t AColonne, int32_t ALigne) { return TexteBulle(AColonne - 1, ALigne); }, FBulle);
  };
  ListeProfils->SurAccederInfoFantome = [this](QObject*, int, int ARow) {
    const std::optional<TypePlanningEcran> pl = Planning(ARow);
    return pl ? pl->Nom : QString();
  };
}

// Tries the shared image cache first and swallows its exceptions. Failing that, the image is
// loaded once into FImagesEtat (slot 1 in service, slot 0 loaded) and kept for the screen's
// lifetime. The pointer is owned by the cache or by FImagesEtat.
const TGraphique* TFrameListeProfilsServeur::ImageEtat(bool AEnService) {
  const QString nom = AEnService ? QStringLiteral("PlanningPublie") : QStringLiteral("PlanningCharge");
  if (GetGestionCacheImages()) {
    try {
      return GetImageCache(nom, nullptr, false);
    } catch (const std::exception&) {
      // The cache failed: the screen's own copy below.
    }
  }
  std::shared_ptr<TGraphique>& g = FImagesEtat[AEnService ? 1 : 0];
  if (!g) g = ChargerGraphiqueRessource(TClasseGraphique::TVmPngImage, nom);
  return g.get();
}

// Grid row 2 is the first data row, so row 2 gives FPlannings[0] and rows 0 and 1 give nullopt.
// When Source.Lire is unset or fails, the record is empty except for its number, and it shows as
// closed.
std::optional<TypePlanningEcran> TFrameListeProfilsServeur::Planning(int ARow) const {
  const int i = ARow - 2;
  if (i < 0 || i >= int(FPlannings.size())) return std::nullopt;
  TypePlanningEcran p;
  if (!Source.Lire || !Source.Lire(FPlannings[std::size_t(i)], p)) {
    // An unreadable planning shows as an empty record.
    p = TypePlanningEcran{};
    p.Numero = FPlannings[std::size_t(i)];
  }
  return p;
}

QString TFrameListeProfilsServeur::TexteCellule(int ACol, int ARow) const {
  const std::optional<TypePlanningEcran> p = Planning(ARow);
  if (!p) return {};
  switch (ColonneDe(ACol)) {
    case TypeColonnePlannings::Etat:
      return LireChaine(p->EnService ? Plannings_RS_EnService : p->Charge ? Plannings_RS_Arrete : Plannings_RS_Ferme);
    case TypeColonnePlannings::Label: return p->Nom;
    // Only the base's file name is shown; its full path is the hint (TexteBulle).
    case TypeColonnePlannings::Base: return QFileInfo(p->BaseAssociee).fileName();
    case TypeColonnePlannings::Poste: return TextePostePlannings(*p);
    case TypeColonnePlannings::Administrateurs: return p->Administrateurs;
    case TypeColonnePlannings::PortTcp: return p->PortTcp;
  }
  return {};
}

QString TFrameListeProfilsServeur::TexteBulle(int ACol, int ARow) const {
  if (ColonneDe(ACol) == TypeColonnePlannings::Base) {
    const std::optional<TypePlanningEcran> p = Planning(ARow);
    return p ? p->BaseAssociee : QString();
  }
  return TexteCellule(ACol, ARow);
}

// Uses the same rule the cell painter uses for italics: the planning is loaded.
bool TFrameListeProfilsServeur::LigneItalique(int ARow) const {
  const std::optional<TypePlanningEcran> p = Planning(ARow);
  return p && p->Charge;
}

// Marks with the light colour the cells the current operator can't change. Every cell is marked
// for an operator of kind Autre; operator 0 skips that rule. Otherwise, a planning in service
// marks all columns but Administrateurs, a loaded one marks all but Label, Administrateurs and
// PortTcp, and a closed one marks only Base and Poste.
bool TFrameListeProfilsServeur::CelluleClaire(int ACol, int ARow) const {
  using C = TypeColonnePlannings;
  const std::optional<TypePlanningEcran> p = Planning(ARow);
  if (!p) return false;
  const uint32_t operateur = Operateur ? Operateur() : 0;
  if (operateur != 0 && Source.GenreOperateur &&
      Source.GenreOperateur(operateur, p->Numero) == TypeOperateurEcran::Autre)
    return true;
  const C c = ColonneDe(ACol);
  if (p->Charge && p->EnService) return c != C::Administrateurs;
  if (p->Charge) return c != C::Label && c != C::Administrateurs && c != C::PortTcp;
  return c == C::Base || c == C::Poste;
}

// Reloads the planning numbers, switches between the list and the empty-base text, resizes the
// grid, repaints it and updates the information panel.
void TFrameListeProfilsServeur::Actualiser() {
  if (!ListeProfils) return;
  FPlannings = Source.Plannings ? Source.Plannings() : std::vector<uint32_t>{};
  // Without any planning the screen says how one is made; the list shows as soon as one is
  // created (a data server announcing its planning while the screen is shown).
  const bool aucun = Source.Plannings && FPlannings.empty();
  // Visibility is only switched when it must change.
  if (ListeProfils->isHidden() != aucun) {
    ListeProfils->setVisible(!aucun);
    Label1->setVisible(aucun);
  }
  ListeProfils->SetNbLignes(int(FPlannings.size()), 0, 1);
  ListeProfils->ListeInterne()->viewport()->update();
  ActualiserPanneau();
}

void TFrameListeProfilsServeur::ListeProfilsSurSelection() { ActualiserPanneau(); }

void TFrameListeProfilsServeur::ActualiserPanneau() {
  if (!KrVPanelInfos) return;
  bool visible = false;
  if (ListeProfils->GetNbLignesSelectionnees() == 1) {
    // Selected rows are counted from the first data row.
    const std::optional<TypePlanningEcran> p = Planning(int(ListeProfils->GetLigneSelectionnee(1)) + 1);
    TypePlanningEcran lu;
    TypeServeurPlanning serveur;
    if (p && Source.Lire && Source.Lire(p->Numero, lu) && Source.Serveur && Source.Serveur(p->Numero, serveur)) {
      visible = true;
      LabelServeurSelectionne->SetCaption(lu.Nom);
      // The connection time is shown only while the planning is in service.
      LabelHeureConnexion->setText(lu.EnService ? serveur.HeureConnexion : QString());
      LabelAdresseHote->setText(LireChaine(Plannings_RS_AdresseIP).replace(QStringLiteral("%s"), serveur.Adresse));
      LabelVersionApplication->setText(serveur.Version);
    }
  }
  KrVPanelInfos->setVisible(visible);
  Disposer();
}

// Decides whether an edit request goes through. Etat cells never do, and any operator kind other
// than Autre always does. For Autre (including operator 0), the refusal message from
// DecisionEditionPlanning is shown and the request is refused.
bool TFrameListeProfilsServeur::ListeProfilsSurRequeteModification(int ACol, int ARow) {
  const std::optional<TypePlanningEcran> p = Planning(ARow);
  if (!p) return false;
  const TypeColonnePlannings c = ColonneDe(ACol);
  if (c == TypeColonnePlannings::Etat) return false;
  const uint32_t operateur = Operateur ? Operateur() : 0;
  const TypeOperateurEcran genre =
      operateur != 0 && Source.GenreOperateur ? Source.GenreOperateur(operateur, p->Numero) : TypeOperateurEcran::Autre;
  if (genre != TypeOperateurEcran::Autre) return true;
  const TypeDecisionEcran d =
      DecisionEditionPlanning(genre, Source.Login ? Source.Login(operateur) : QString(), TypeLignePlanning{}, c);
  if (d.Action == TypeActionEcran::Refus && Message) Message(d.Message, d.Titre);
  return false;
}

void TFrameListeProfilsServeur::SignalerRefus(const TypeResultatTraitement& AResultat) {
  // The treatment's refusal message is shown without a title.
  if (AResultat.Refuse() && Message) Message(AResultat.Message, QString());
}

// Asks DecisionEditionPlanning what to do for this operator, row and column, then refuses,
// confirms a host removal, opens the administrators' choice, or runs the name or port editor and
// its treatment.
void TFrameListeProfilsServeur::Editer(int ACol, int ARow) {
  const std::optional<TypePlanningEcran> p = Planning(ARow);
  if (!p) return;
  // A box pumps events: the screen may go while one is shown.
  QPointer<TFrameListeProfilsServeur> moi(this);
  const uint32_t operateur = Operateur ? Operateur() : 0;
  const TypeOperateurEcran genre =
      operateur != 0 && Source.GenreOperateur ? Source.GenreOperateur(operateur, p->Numero) : TypeOperateurEcran::Autre;
  const TypeColonnePlannings c = ColonneDe(ACol);
  // The line tells the decision whether the planning is loaded, in service or hosted, and gives
  // its name and port.
  const TypeLignePlanning ligne{p->Nom, p->Charge, p->EnService, !p->PosteHote.isEmpty(), p->PortTcp};
  const TypeDecisionEcran d = DecisionEditionPlanning(genre, Source.Login ? Source.Login(operateur) : QString(), ligne, c);
  switch (d.Action) {
    case TypeActionEcran::Refus:
      if (Message) Message(d.Message, d.Titre);
      return;
    case TypeActionEcran::Confirmer:
      // The screen is checked after the box, since the box may have let the screen be destroyed.
      if (Confirmer && Confirmer(d.Message, d.Titre) && moi) {
        if (Traitements.SupprimerPoste) SignalerRefus(Traitements.SupprimerPoste(p->Numero));
        // Checked again because the removal may also let events through.
        if (moi) Actualiser();
      }
      return;
    case TypeActionEcran::ChoisirListe:
      // The list is refreshed only when the choice returns true.
      if (Traitements.ChoisirAdministrateurs && Traitements.ChoisirAdministrateurs(ListeProfils, p->Numero)) Actualiser();
      return;
    case TypeActionEcran::Editeur: {
      if (c == TypeColonnePlannings::Label) {
        const std::optional<QString> entree = EditeurNom ? EditeurNom(ACol, ARow, d.TexteInitial) : std::nullopt;
        if (!entree) return;
        QString nom;
        // DecisionRenommagePlanning checks the text and fills nom; NomUtilise excludes this
        // planning from the clash test.
        const TypeDecisionEcran r = DecisionRenommagePlanning(
            *entree, [&](const QString& n) { return Source.NomUtilise && Source.NomUtilise(n, p->Numero); }, nom);
        if (r.Action == TypeActionEcran::Refus) {
          if (Message) Message(r.Message, r.Titre);
          return;
        }
        // Only Appeler runs the rename; any other accepted action only refreshes the list.
        if (r.Action == TypeActionEcran::Appeler && Traitements.Renommer) SignalerRefus(Traitements.Renommer(p->Numero, nom));
        if (moi) Actualiser();
        return;
      }
      if (c == TypeColonnePlannings::PortTcp) {
        const std::optional<QString> entree = EditeurPort ? EditeurPort(ACol, ARow, d.TexteInitial) : std::nullopt;
        if (!entree) return;
        QString port;
        const TypeDecisionEcran r = DecisionPortPlanning(
            *entree, p->PortTcp, [&](const QString& t) { return Source.PortUtilise && Source.PortUtilise(t, p->Numero); },
            port);
        // Rien leaves the list untouched, with no refresh.
        if (r.Action == TypeActionEcran::Rien) return;
        if (r.Action == TypeActionEcran::Refus) {
          if (Message) Message(r.Message, r.Titre);
        } else if (Traitements.ModifierPort) {
          SignalerRefus(Traitements.ModifierPort(p->Numero, port));
        }
        if (moi) Actualiser();
      }
      return;
    }
    default: return;
  }
}

// Every resize lays the screen out again.
void TFrameListeProfilsServeur::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFrame::resizeEvent(AEvenement);
  Disposer();
}

// For example, at 760 by 420 with a 24-pixel title, the list is 756 pixels wide and 386 pixels
// high, or 288 high when the panel shows. With the starting widths the other columns take 391
// pixels, so the label column gets 756 - 391 - 24 = 341 pixels, and never less than 150.
void TFrameListeProfilsServeur::Disposer() {
  if (!PanelPrincipal) return;
  PanelPrincipal->setGeometry(rect());
  const int bord = 2;
  const int largeur = std::max(0, PanelPrincipal->width() - 2 * bord);
  PanelTitreListe->setGeometry(bord, bord, largeur, 24);
  int hauteur = height() - PanelTitreListe->height() - 10;
  // Shown or hidden by the selection, whether or not the window is on screen yet.
  if (!KrVPanelInfos->isHidden()) {
    KrVPanelInfos->setGeometry(bord, PanelPrincipal->height() - bord - HauteurPanneauPlannings, largeur,
                               HauteurPanneauPlannings);
    LabelServeurSelectionne->setGeometry(0, 0, largeur, 22);
    hauteur -= HauteurPanneauPlannings + 5;
  }
  // The text of an empty base stands 10 pixels in, below the title band.
  Label1->move(10, PanelTitreListe->geometry().bottom() + 1 + 10);
  ListeProfils->setGeometry(bord, PanelTitreListe->geometry().bottom() + 1 + 5, largeur, std::max(0, hauteur));
  // The label column takes what the other columns leave of the list's width.
  int autres = 0;
  for (const ColonnePlannings& c : ColonnesPlannings)
    if (QLatin1String(c.Id) != QLatin1String("01")) autres += ListeProfils->GetLargeurColParNom(QString::fromLatin1(c.Id)) + 1;
  ListeProfils->SetLargeurColParNom(QStringLiteral("01"), std::max(150, largeur - autres - 24));
}

// Declares the texts of this file to the translation catalogue.
void DeclarerChainesEcranPlannings();
// Declares all 18 texts made by ORB_RS_PLANNINGS above; a text added there must be added here too
// to reach the catalogue.
void DeclarerChainesEcranPlannings() {
  TCatalogueChaines::Declarer({&Plannings_RS_Titre, &Plannings_RS_Aucun, &Plannings_RS_Creation, &Plannings_RS_Etat,
                               &Plannings_RS_Label, &Plannings_RS_Base, &Plannings_RS_Poste, &Plannings_RS_Administ,
                               &Plannings_RS_Port, &Plannings_RS_HintEtat, &Plannings_RS_HintAdministrateurs,
                               &Plannings_RS_EnService, &Plannings_RS_Arrete, &Plannings_RS_Ferme,
                               &Plannings_RS_Application, &Plannings_RS_Version, &Plannings_RS_AdresseIP,
                               &Plannings_RS_EnServiceDepuis});
}
