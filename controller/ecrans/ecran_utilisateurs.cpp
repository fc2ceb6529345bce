/*
 * Shows the users in an editable grid whose first two rows are fixed, with a band below it for
 * restoring the users of an older version and for LDAP or ASCII import. Actualiser fills
 * FAffichage with user Idents in login order, and every cell's drawing, text and editing reads its
 * user back through LireLigne. EditerCellule asks DecisionEditionUtilisateur what a cell allows,
 * then calls the replaceable Traitements callbacks. A creation is typed over three cells (login,
 * name, first name) and only the first name's validation creates the user. Deletion asks
 * DecisionSuppressionUtilisateur for each selected row, confirms once and, for several users,
 * first keeps a copy of the base and then deletes in batches under a wait window.
 */
#include "ecran_utilisateurs.h"

#include "application_velmora.h"
#include "attente_patience.h"
#include "controles_pack.h"
#include "exceptions.h"
#include "fiche_import_ascii.h"
#include "fiche_import_ldap.h"
#include "format.h"
#include "gestionnaire_utilisateurs.h"
#include "groupe_box.h"
#include "images.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"
#include "liste_aides.h"
#include "liste_moteur.h"
#include "liste_saisies.h"
#include "net_base_utilisateurs.h"
#include "panel_titre.h"
#include "pile_gestion_message_simple.h"
#include "proxies_services.h"
#include "rendu_colonnes.h"
#include "services_utilisateurs.h"
#include "skin_liste.h"
#include "suppression_utilisateurs.h"
#include "tables_utilisateurs.h"
#include "transaction_base.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>
#include <unordered_map>

// Passes each resource string to ORB_CHAINE_RESSOURCE under the section "EcrListeUtilisateurs",
// with the macro argument's own name, stringized, as its key and the given French text.
#define ORB_RS_UTILISATEURS(Nom, Texte) ORB_CHAINE_RESSOURCE(Nom, "EcrListeUtilisateurs", #Nom, Texte)
// The same for texts with a singular and a plural form; the name's suffix gives the order of its
// placeholders, e.g. _DS is a %d then a %s.
#define ORB_RS_UTILISATEURS_NOMBRE(Nom, Singulier, Pluriel) \
  ORB_CHAINE_NOMBRE(Nom, "EcrListeUtilisateurs", #Nom, Singulier, Pluriel)
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_Titre, "Utilisateurs ORBALIS");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_Creation, "Cliquez ici pour créer un utilisateur");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_Recuperer, "Récupérer les utilisateurs ... d'une version");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_Valider, "Valider");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_ImportLdap, "Import LDAP");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_ImportAscii, "Import ASCII");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_Login, "Id. de connexion");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_Nom, "Nom");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_Prenom, "Prénom");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_Civilite, "Civ.");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_Admin, "Adm.");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_MotDePasse, "Mot de passe");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_Verrou, "V");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_Email, "Email");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_TelFixe, "Tél. Fixe");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_TelPortable, "Tél. portable");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_Ldap, "Ident. LDAP");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_HintAdmin,
                    "Administrateurs : Désigner dans cette colonne les utilisateurs qui pourront devenir "
                    "administrateurs de planning");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_HintVerrou,
                    "Verrou : pour interdire la modification du mot de passe par l'utilisateur");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_LoginExistant, "Identifiant déjà existant");
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_UtilisateurExistant, "Cet utilisateur existe déjà");
// The deletion of several selected users, with one confirmation; those a rule keeps are named.
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_SupprimerPlusieurs_D, "Voulez-vous vraiment supprimer les %d utilisateurs sélectionnés ?");
ORB_RS_UTILISATEURS_NOMBRE(ListeUtilisateurs_RS_NonSupprimes_DS, "%d ne le sera pas : %s", "%d ne le seront pas : %s");
// The deletion of many users under the wait window, and what it says when it did not go to its end.
ORB_RS_UTILISATEURS(ListeUtilisateurs_RS_SuppressionEnCours, "Suppression des utilisateurs sélectionnés ...");
ORB_RS_UTILISATEURS_NOMBRE(ListeUtilisateurs_RS_SuppressionInterrompue_DD,
                           "Suppression interrompue : %d utilisateur supprimé sur %d. Les autres restent dans la base.",
                           "Suppression interrompue : %d utilisateurs supprimés sur %d. Les autres restent dans la base.");
ORB_RS_UTILISATEURS_NOMBRE(ListeUtilisateurs_RS_SuppressionEchec_SDD,
                           "La suppression s'est arrêtée : %s\n%d utilisateur supprimé sur %d. Les autres restent dans la base.",
                           "La suppression s'est arrêtée : %s\n%d utilisateurs supprimés sur %d. Les autres restent dans la base.");
ORB_RS_UTILISATEURS_NOMBRE(ListeUtilisateurs_RS_SuppressionRefus_DS, "%d utilisateur n'a pas été supprimé : %s",
                           "%d utilisateurs n'ont pas été supprimés : %s");

namespace {

using ColU = TypeColonneUtilisateurs;

constexpr TColor CouleurFixeUtilisateurs = 0xE5FFFE;  // RGB (254, 255, 229)
// Rows 0 and 1 are fixed, and the creation row is row 1; user rows start at row 2, so row 2 shows
// FAffichage[0].
constexpr int FixesUtilisateurs = 2;
constexpr int LigneCreationUtilisateurs = FixesUtilisateurs - 1;

// One grid column: Id is the name it is added and looked up by, Titre its header text, Largeur its
// width in pixels and Genre the column kind that every callback switches on.
struct ColonneUtilisateurs {
  const char* Id;
  const TypeChaineRessource* Titre;
  int Largeur;
  ColU Genre;
};

// In the order they are added (their numbers from 1).
const ColonneUtilisateurs ColonnesUtilisateurs[] = {
    {"00", &ListeUtilisateurs_RS_Login, 100, ColU::Login},
    {"01", &ListeUtilisateurs_RS_Nom, 100, ColU::Nom},
    {"07", &ListeUtilisateurs_RS_Prenom, 80, ColU::Prenom},
    {"10", &ListeUtilisateurs_RS_Civilite, 30, ColU::Civilite},
    {"02", &ListeUtilisateurs_RS_Admin, 32, ColU::Admin},
    {"03", &ListeUtilisateurs_RS_MotDePasse, 80, ColU::MotDePasse},
    {"04", &ListeUtilisateurs_RS_Verrou, 20, ColU::Verrou},
    // Wide enough for a school's usual addresses (first.last@school.domain) to show whole.
    {"05", &ListeUtilisateurs_RS_Email, 170, ColU::Email},
    {"08", &ListeUtilisateurs_RS_TelFixe, 80, ColU::TelFixe},
    {"09", &ListeUtilisateurs_RS_TelPortable, 80, ColU::TelPortable},
    {"06", &ListeUtilisateurs_RS_Ldap, 100, ColU::Ldap},
};

// Compares the stored login exactly, with no trimming or case folding; EstSuperviseur trims and
// upper-cases the operator's login before the same comparison.
bool EstLigneSprUtilisateurs(const TypeUtilisateur& AUtilisateur) {
  return AUtilisateur.LoginUtilisateur.GetValeur() == QLatin1String("SPR");
}

// TColor keeps red in its low byte and blue in its third byte, so 0x0000FF gives pure red.
QColor CouleurQtUtilisateurs(TColor ACouleur) {
  return QColor::fromRgb(ACouleur & 0xFF, (ACouleur >> 8) & 0xFF, (ACouleur >> 16) & 0xFF);
}

// The answer of a treatment that may be unset (a test leaving it out: nothing to do).
template <class F, class... A>
TypeResultatTraitement AppelerUtilisateurs(const F& AFonction, A&&... AArguments) {
  // An unset callback is never called; its answer is "nothing to do", which Refuse() callers treat
  // as no refusal.
  if (AFonction) return AFonction(std::forward<A>(AArguments)...);
  TypeResultatTraitement rien;
  rien.RienAFaire = true;
  return rien;
}

}  // namespace

QString EmailNettoyeEcran(const QString& AEmail) {
  qsizetype debut = 0;
  qsizetype fin = AEmail.size();
  while (debut < fin && AEmail[debut].unicode() <= 0x20) ++debut;
  while (fin > debut && AEmail[fin - 1].unicode() <= 0x20) --fin;
  return AEmail.mid(debut, fin - debut);
}

TFicheListeUtilisateurs::TFicheListeUtilisateurs(QWidget* AParent) : TVmSkinFrame(AParent) {
  // Each treatment defaults to the matching user service; they are plain fields, so they can be
  // replaced, and AppelerUtilisateurs copes with one left unset.
  Traitements.Creer = [](const QString& n, const QString& p, const TypeLoginCrypte& l, uint32_t& numero) {
    return CreerUtilisateurStandard(n, p, l, numero);
  };
  Traitements.ModifierLogin = [](uint32_t n, const QString& t) { return ModifierLoginUtilisateur(n, t); };
  Traitements.ModifierNom = [](uint32_t n, const QString& t) { return ModifierNomUtilisateur(n, t); };
  Traitements.ModifierPrenom = [](uint32_t n, const QString& t) { return ModifierPrenomUtilisateur(n, t); };
  Traitements.ModifierCivilite = [](uint32_t n, const QString& t) { return ModifierCiviliteUtilisateur(n, t); };
  Traitements.ModifierEmail = [](uint32_t n, const QString& t) { return ModifierEmailUtilisateur(n, t); };
  Traitements.ModifierTelephoneFixe = [](uint32_t n, const QString& t) { return ModifierTelephoneFixeUtilisateur(n, t); };
  Traitements.ModifierTelephonePortable = [](uint32_t n, const QString& t) {
    return ModifierTelephonePortableUtilisateur(n, t);
  };
  Traitements.ModifierAdminPotentiel = [](uint32_t n, bool v) { return ModifierAdminPotentielUtilisateur(n, v); };
  Traitements.ModifierMDPModifiable = [](uint32_t n, bool v) { return ModifierMDPModifiableUtilisateur(n, v); };
  // A password typed here is passed to the service with the flag true.
  Traitements.ModifierMotDePasse = [](uint32_t n, const QString& m) { return ModifierMotDePasseUtilisateur(n, m, true); };
  Traitements.Supprimer = [](uint32_t n) { return SupprimerUtilisateur(n); };
  // Plain boxes: the text is the box's content (a control given to the service would be shown
  // in its place).
  Message = [](const QString& m, const QString& t) { AfficherMessageSimple(true, m, t, GMS_Information, 0); };
  Confirmer = [](const QString& m) {
    return AfficherMessageSimple(true, m, QString(), GMS_Confirmation, GMS_BoutonOui | GMS_BoutonNon) == mrYes;
  };
  // Opens the cell's in-place editor according to the decision: a masked password editor, or a
  // text editor bounded by LongueurMax. It returns the text, or nothing when the editor did not
  // validate.
  Editeur = [this](int ACol, int ARow, const TypeDecisionEcran& ADecision,
                   TypeToucheDeValidation& AToucheFinale) -> std::optional<QString> {
    QString texte = ADecision.TexteInitial;
    uint8_t touche = 0;
    TKrVStringList* l = ListeUtilisateurs->ListeInterne();
    const bool ok = ADecision.Masque
                        ? EditerCelluleMotDePasse(l, ACol, ARow, ADecision.LongueurMax, !ADecision.VideAccepte,
                                                  ValiderSurEntree, touche, texte)
                        // A compulsory text validated empty comes back to the screen, which says
                        // why (an editor that ignores Return says nothing).
                        : EditerCelluleTexte(l, ACol, ARow, ADecision.LongueurMax, true, false, ValiderSurEntree,
                                             touche, texte, ADecision.SansControle);
    // Only the editor's key code 1 counts as Return; any other ending gives tvAucune, which later
    // stops the edition chain.
    AToucheFinale = touche == 1 ? tvRetour : tvAucune;
    if (!ok) return std::nullopt;
    return texte;
  };
  TexteVersion = [](const TypeVersion& AVersion) {
    // Turns the major version into a year, e.g. major 10 gives " 2012" with a leading space that
    // BtnValiderClick trims off.
    return QLatin1Char(' ') + QString::number(int(AVersion.VersionMajeure()) + 2002);
  };
  ImporterLdap = [](IActualisable* AEcran) { OuvrirImportUtilisateurs(AEcran); };
  ImporterAscii = [](IActualisable* AEcran) { OuvrirImportAsciiUtilisateurs(AEcran); };
}

TFicheListeUtilisateurs::~TFicheListeUtilisateurs() = default;

bool TFicheListeUtilisateurs::ChargerRessourceFiche() {
  // The order of the last three calls matters: the columns must exist before the rows are counted,
  // and the layout sizes the list from the columns' total width.
  resize(823, 458);
  FImageAdministrateur = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("COCHEVERTE"));
  FImageVerrou = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("VERROUROUGE"));
  PanelPrincipal = new TVmCustomSkinPanel(this);
  PanelPrincipal->setObjectName(QStringLiteral("PanelPrincipal"));
  PanelTitre = new TVmSkinPanelTitre(PanelPrincipal);
  PanelTitre->setObjectName(QStringLiteral("PanelTitre"));
  PanelTitre->SetCaption(LireChaine(ListeUtilisateurs_RS_Titre));
  PanelTitre->SetAlignment(Qt::AlignLeft);
  PanelTitre->SetIdentifiantAide(QStringLiteral("MFicheUtilisateurs"));
  PanelTitre->SetBoutonAide(true);
  {
    QFont f = PanelTitre->font();
    f.setBold(true);
    PanelTitre->setFont(f);
  }
  ListeUtilisateurs = new TVmSkinListe(PanelPrincipal);
  ListeUtilisateurs->setObjectName(QStringLiteral("ListeUtilisateurs"));
  ListeUtilisateurs->setGeometry(5, 30, 460, 343);
  PanelRecupererUtilisateurs = new QWidget(PanelPrincipal);
  PanelRecupererUtilisateurs->setObjectName(QStringLiteral("PanelRecupererUtilisateurs"));
  PanelRecupererUtilisateurs->resize(458, 41);
  LabelRecupererUtilisateurs = new QLabel(LireChaine(ListeUtilisateurs_RS_Recuperer), PanelRecupererUtilisateurs);
  LabelRecupererUtilisateurs->setObjectName(QStringLiteral("LabelRecupererUtilisateurs"));
  // The label is sized to its text first, because the combo box is placed from the label's right
  // edge.
  LabelRecupererUtilisateurs->adjustSize();
  LabelRecupererUtilisateurs->move(4, 13);
  CBVersions = new TVmbsSkinComboBox(PanelRecupererUtilisateurs);
  CBVersions->setObjectName(QStringLiteral("CBVersions"));
  CBVersions->setEditable(false);
  CBVersions->setGeometry(LabelRecupererUtilisateurs->geometry().right() + 6, 9, 69, 22);
  // The older versions' years, 10 (2012) down to 4 (2006); the second one chosen.
  for (uint32_t n = 10; n >= 4; --n) CBVersions->addItem(TexteVersion ? TexteVersion(TypeVersion({uint8_t(n), 0, 0, 0})) : QString());
  // Index 1 is the second entry, " 2011".
  CBVersions->setCurrentIndex(1);
  BtnValider = new TVmbsSkinButton(PanelRecupererUtilisateurs);
  BtnValider->setObjectName(QStringLiteral("BtnValider"));
  BtnValider->setText(LireChaine(ListeUtilisateurs_RS_Valider));
  BtnValider->setGeometry(CBVersions->geometry().right() + 8, 7, 83, 26);
  // Each button forwards to its own handler, which keeps the click logic callable without the
  // button.
  QObject::connect(BtnValider, &QPushButton::clicked, this, [this] { BtnValiderClick(); });
  BtnImporter = new TVmbsSkinButton(PanelPrincipal);
  BtnImporter->setObjectName(QStringLiteral("BtnImporter"));
  BtnImporter->setText(LireChaine(ListeUtilisateurs_RS_ImportLdap));
  BtnImporter->resize(83, 26);
  QObject::connect(BtnImporter, &QPushButton::clicked, this, [this] { BtnImporterClick(); });
  BtnImportAscii = new TVmbsSkinButton(PanelPrincipal);
  BtnImportAscii->setObjectName(QStringLiteral("BtnImportAscii"));
  BtnImportAscii->setText(LireChaine(ListeUtilisateurs_RS_ImportAscii));
  BtnImportAscii->resize(83, 26);
  QObject::connect(BtnImportAscii, &QPushButton::clicked, this, [this] { BtnImportAsciiClick(); });
  ConfigurerListe();
  Actualiser();
  PanelPrincipalPostResize();
  return true;
}

void TFicheListeUtilisateurs::ConfigurerListe() {
  TVmSkinListe* l = ListeUtilisateurs;
  // Two fixed rows, no fixed column; the fixed rows get the light yellow of
  // CouleurFixeUtilisateurs.
  l->SetDefaultRowHeight(19);
  l->SetDefaultMinColWidth(5);
  l->SetFixedCols(0);
  l->SetFixedRows(FixesUtilisateurs);
  l->SetFixedColor(CouleurFixeUtilisateurs);
  l->SetOptions(l->Options() | goRangeSelect | goThumbTracking);
  // Range selection (Shift-click, Shift with the arrows) and Ctrl-click: the deletion acts on every
  // selected user.
  l->SetKrVOptions(AvecCreation | AvecSuppression | AvecModification | AvecMultiSelec);
  l->SetShowKrVHint(true);
  l->SetLibelleCreationCourt(LireChaine(ListeUtilisateurs_RS_Creation));
  l->SetLibelleCreationLong(LireChaine(ListeUtilisateurs_RS_Creation));
  for (const ColonneUtilisateurs& c : ColonnesUtilisateurs) {
    const QString titre = LireChaine(*c.Titre);
    const ColU genre = c.Genre;
    // Each column's callbacks capture its kind, so one DessinerCellule and one EditerCellule serve
    // every column.
    const auto dessinTitre = [this, titre](TKrVListeColonnes*, int, int, QRect& ARect, TListKrVDrawState) {
      if (QPainter* p = ListeUtilisateurs->GetCanvasListe()) DessinerTitreGras(p, ARect, titre);
    };
    TKrVDrawCellProc dessinCreation;
    // Only the login and name cells of the creation row draw anything; the first name is never
    // held, since validating it creates the user at once.
    if (genre == ColU::Login || genre == ColU::Nom) {
      dessinCreation = [this, genre](TKrVListeColonnes*, int, int, QRect& ARect, TListKrVDrawState) {
        QPainter* p = ListeUtilisateurs->GetCanvasListe();
        // What the creation under way has validated so far.
        if (!p || ListeUtilisateurs->ListeInterne()->ModeEdition() != meCreation) return;
        const QString texte = genre == ColU::Login ? FLoginEnCreation.GetValeur() : FNomEnCreation;
        p->drawText(ARect.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter, texte);
      };
    }
    const auto dessinCellule = [this, genre](TKrVListeColonnes*, int, int ARow, QRect& ARect, TListKrVDrawState AEtat) {
      DessinerCellule(genre, ARow, ARect, AEtat & gdSelected);
    };
    TKrVEditCellProc edition;
    // The LDAP column gets no editor and is also marked not editable by name, so the list never
    // opens it.
    if (genre != ColU::Ldap) {
      edition = [this, genre](TKrVListeColonnes*, int ACol, int ARow, TypeToucheDeValidation& ATouche, bool& AContinuer) {
        EditerCellule(genre, ACol, ARow, ATouche, AContinuer);
      };
    }
    QString hint;
    if (genre == ColU::Admin) hint = LireChaine(ListeUtilisateurs_RS_HintAdmin);
    if (genre == ColU::Verrou) hint = LireChaine(ListeUtilisateurs_RS_HintVerrou);
    l->AjouterColonne(QString::fromLatin1(c.Id), c.Largeur, dessinTitre, dessinCreation, dessinCellule, edition, hint);
    if (genre == ColU::Ldap) l->SetColEditableParNom(QString::fromLatin1(c.Id), false);
  }
  // A creation runs login, name, first name, then ends.
  l->SetColonneOrdreEdition(1, 1);
  l->SetColonneOrdreEdition(2, 2);
  l->SetColonneOrdreEdition(3, 3);
  l->SetColonneOrdreEdition(0, 4);
  l->SurContinuerEdition = [this](QObject*, TListCoord ACellule, TypeToucheDeValidation ATouche, TListCoord& AOffset) {
    ListeUtilisateursSurContinuerEdition(ACellule, ATouche, AOffset);
  };
  l->SurSuppression = [this](QObject*) { ListeUtilisateursSurSuppression(); };
  // These handlers are set to do nothing, and SurAvancer always allows moving on.
  l->SurSelection = [](QObject*) {};
  l->SurAvancer = [](TListCoord) { return true; };
  l->SurSauverPointeurs = [] {};
  l->SurRestaurerPointeurs = [] {};
  l->SurAccederInfoFantome = [this](QObject*, int, int ARow) { return ListeUtilisateursSurAccederInfoFantome(ARow); };
}

// Maps a column kind to its zero-based displayed position, found through the column's Id; it
// returns -1 for a kind missing from ColonnesUtilisateurs.
int TFicheListeUtilisateurs::Colonne(TypeColonneUtilisateurs AColonne) const {
  for (const ColonneUtilisateurs& c : ColonnesUtilisateurs)
    if (c.Genre == AColonne)
      return ListeUtilisateurs->GetRangAfficheColParNum(ListeUtilisateurs->GetNumColParNom(QString::fromLatin1(c.Id))) - 1;
  return -1;
}

bool TFicheListeUtilisateurs::EstSuperviseur() const {
  // False when no LoginOperateur is set; otherwise the operator's login, trimmed and upper-cased,
  // must equal "SPR".
  return LoginOperateur && LoginOperateur().trimmed().toUpper() == QLatin1String("SPR");
}

// Rebuilds the display order from scratch, then resizes the grid to it and repaints. Every row
// lookup depends on FAffichage, so this must run after any change to the users.
void TFicheListeUtilisateurs::Actualiser() {
  if (!ListeUtilisateurs) return;
  FAffichage.clear();
  if (TXiUtilisateur* t = GetTableUtilisateur()) {
    // The rank of each user in the login order.
    std::unordered_map<uint32_t, uint32_t> rangs;
    if (t->IndexLogin) {
      const std::vector<uint32_t> parLogin = t->IndexLogin->TousLesNumeros();
      rangs.reserve(parLogin.size());
      for (std::size_t i = 0; i < parLogin.size(); ++i) rangs.emplace(parLogin[i], uint32_t(i + 1));
    }
    // The user returned by NumeroInvite is never listed.
    const uint32_t invite = t->NumeroInvite();
    for (const uint32_t n : t->GetNumerosArticles()) {
      if (n == invite) continue;
      const auto r = rangs.find(n);
      // A user missing from the login index gets a rank after every indexed one. For example, an
      // index [7, 3, 9] gives ranks 1, 2 and 3, and user 12 gets 4; the stable sort keeps such
      // users in table order.
      FAffichage.push_back({t->IdentParNumero(n), r == rangs.end() ? uint32_t(rangs.size() + 1) : r->second});
    }
    std::stable_sort(FAffichage.begin(), FAffichage.end(),
                     [](const TypeAffUtilisateur& a, const TypeAffUtilisateur& b) { return a.Rang < b.Rang; });
  }
  ListeUtilisateurs->SetNbLignes(int(FAffichage.size()));
  ListeUtilisateurs->ListeInterne()->Actualiser();
  ListeUtilisateurs->ListeInterne()->viewport()->update();
}

// Converts a grid row to its user: the row minus the two fixed rows indexes FAffichage, whose
// Ident is turned back into the current number. It is false for fixed rows, rows past the end, or
// a user gone since the last Actualiser.
bool TFicheListeUtilisateurs::LireLigne(int ARow, uint32_t& ANumero, TypeUtilisateur& AUtilisateur) const {
  const int i = ARow - FixesUtilisateurs;
  TXiUtilisateur* t = GetTableUtilisateur();
  if (!t || i < 0 || i >= int(FAffichage.size())) return false;
  ANumero = t->NumeroParIdent(FAffichage[std::size_t(i)].IdentUtil);
  return ANumero != 0 && t->EssayerLire(ANumero, AUtilisateur);
}

// Returns the grid row of a user, or 0 when he is not shown; row 0 is fixed, so 0 never names a
// user row.
int TFicheListeUtilisateurs::LigneUtilisateur(uint32_t ANumero) const {
  TXiUtilisateur* t = GetTableUtilisateur();
  if (!t || ANumero == 0) return 0;
  const uint32_t ident = t->IdentParNumero(ANumero);
  for (std::size_t i = 0; i < FAffichage.size(); ++i)
    if (FAffichage[i].IdentUtil == ident) return int(i) + FixesUtilisateurs;
  return 0;
}

QString TFicheListeUtilisateurs::TexteCellule(TypeColonneUtilisateurs AColonne, int ARow) const {
  uint32_t n = 0;
  TypeUtilisateur u;
  if (!LireLigne(ARow, n, u)) return {};
  switch (AColonne) {
    case ColU::Login: return u.LoginUtilisateur.GetValeur();
    case ColU::Nom: return u.Nom;
    case ColU::Prenom: return u.Prenom;
    case ColU::Civilite: return u.Civilite;
    // The password is never shown, nor its length.
    case ColU::MotDePasse: return TexteMotDePasseEcran(u.MotDePasse.Longueur() > 0);
    case ColU::Email: return u.Email;
    case ColU::TelFixe: return u.NumTelephoneFixe;
    case ColU::TelPortable: return u.NumTelephonePortable;
    case ColU::Ldap: return u.IdentifiantLDAP;
    // These two columns draw an image instead of text, in DessinerCellule.
    case ColU::Admin:
    case ColU::Verrou: return {};
  }
  return {};
}

QString TFicheListeUtilisateurs::ImageCellule(TypeColonneUtilisateurs AColonne, int ARow) const {
  uint32_t n = 0;
  TypeUtilisateur u;
  if (!LireLigne(ARow, n, u)) return {};
  if (AColonne == ColU::Admin && u.AdminPotentiel) return QStringLiteral("COCHEVERTE");
  if (AColonne == ColU::Verrou && !u.MDPModifiable) return QStringLiteral("VERROUROUGE");
  return {};
}

// Tells which cells are painted with the list's light color. The LDAP column always is. On the
// "SPR" row, its login, names, civility, admin and lock cells always are, and the others unless
// the operator is the supervisor. On other rows, only the admin and password cells are, and only
// for an operator who is not the supervisor.
bool TFicheListeUtilisateurs::CelluleClaire(TypeColonneUtilisateurs AColonne, int ARow) const {
  uint32_t n = 0;
  TypeUtilisateur u;
  if (!LireLigne(ARow, n, u)) return false;
  if (AColonne == ColU::Ldap) return true;
  const bool spr = EstSuperviseur();
  if (EstLigneSprUtilisateurs(u)) {
    switch (AColonne) {
      case ColU::Login:
      case ColU::Nom:
      case ColU::Prenom:
      case ColU::Civilite:
      case ColU::Admin:
      case ColU::Verrou: return true;
      default: return !spr;
    }
  }
  return !spr && (AColonne == ColU::Admin || AColonne == ColU::MotDePasse);
}

void TFicheListeUtilisateurs::DessinerCellule(TypeColonneUtilisateurs AColonne, int ARow, const QRect& ARect,
                                              bool ASelection) {
  QPainter* p = ListeUtilisateurs->GetCanvasListe();
  uint32_t n = 0;
  TypeUtilisateur u;
  if (!p || !LireLigne(ARow, n, u)) return;
  // Painter state is saved and restored so that the fill and text settings of one cell never reach
  // the next.
  p->save();
  // A selected cell keeps the list's own selection look, so the light fill is left out.
  if (!ASelection && CelluleClaire(AColonne, ARow))
    p->fillRect(ARect, CouleurQtUtilisateurs(ListeUtilisateurs->GetCouleurLegereListe()));
  if (AColonne == ColU::Admin) {
    if (u.AdminPotentiel && FImageAdministrateur)
      DessinerGraphique(*p, QPoint(ARect.left() + 7, ARect.top() + (ARect.height() - FImageAdministrateur->Height()) / 2),
                        *FImageAdministrateur);
  } else if (AColonne == ColU::Verrou) {
    if (!u.MDPModifiable && FImageVerrou)
      DessinerGraphique(*p, QPoint(ARect.left(), ARect.top() + (ARect.height() - FImageVerrou->Height()) / 2), *FImageVerrou);
  } else {
    p->drawText(ARect.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter, TexteCellule(AColonne, ARow));
  }
  p->restore();
}

void TFicheListeUtilisateurs::InformationUtilisateurs(const QString& AMessage, const QString& ATitre) {
  if (Message) Message(AMessage, ATitre);
}

// Shows the service's message only when it refused, so success and "nothing to do" stay silent.
void TFicheListeUtilisateurs::SignalerRefusUtilisateurs(const TypeResultatTraitement& AResultat) {
  if (AResultat.Refuse()) InformationUtilisateurs(AResultat.Message);
}

// Looks up the name and first name index with a key holding only those two fields. Another user
// holding them counts as taken; the user numbered ANumero himself does not.
bool TFicheListeUtilisateurs::NomPrenomPris(const QString& ANom, const QString& APrenom, uint32_t ANumero) const {
  TXiUtilisateur* table = GetTableUtilisateur();
  if (!table || !table->IndexNomPrenom) return false;
  TypeUtilisateur cle;
  cle.Nom = ANom;
  cle.Prenom = APrenom;
  const uint32_t autre = table->IndexNomPrenom->Rechercher(&cle, 0);
  return autre != 0 && autre != ANumero;
}

// Runs one cell edit from start to end: it asks the screen's rule, then toggles, refuses or opens
// the editor. It then cleans and checks the entry and calls the matching treatment. It always sets
// AContinuerEdition and AToucheFinale, which the list uses to move to the next cell or stop.
void TFicheListeUtilisateurs::EditerCellule(TypeColonneUtilisateurs AColonne, int ACol, int ARow,
                                            TypeToucheDeValidation& AToucheFinale, bool& AContinuerEdition) {
  const bool creation = ARow == LigneCreationUtilisateurs;
  uint32_t n = 0;
  TypeUtilisateur u;
  // A row whose user cannot be read any more ends the edition.
  if (!creation && !LireLigne(ARow, n, u)) {
    AContinuerEdition = false;
    return;
  }
  TXiUtilisateur* table = GetTableUtilisateur();
  TXiAffectationUtilisateur* affectations = GetTableAffectationUtilisateur();
  TypeLigneUtilisateur ligne;
  ligne.Creation = creation;
  if (!creation) {
    ligne.Superviseur = EstLigneSprUtilisateurs(u);
    ligne.Nom = u.Nom;
    ligne.TexteCellule = TexteCellule(AColonne, ARow);
    ligne.AdminPotentiel = u.AdminPotentiel;
    // The rule sees the operator, whether the row is the "SPR" user, the cell's current text, and
    // whether the user already administers a profile.
    ligne.AdministreUnPlanning = affectations && affectations->EstAdministrateurDUnProfil(n);
  }
  const TypeOperateurEcran operateur = EstSuperviseur() ? TypeOperateurEcran::Superviseur : TypeOperateurEcran::Autre;
  const TypeDecisionEcran d = DecisionEditionUtilisateur(operateur, ligne, AColonne);
  // Message boxes and editors run their own event loop, during which this screen may be destroyed;
  // every step after such a call first checks this pointer.
  QPointer<TFicheListeUtilisateurs> moi(this);
  switch (d.Action) {
    case TypeActionEcran::Refus:
      AContinuerEdition = false;
      InformationUtilisateurs(d.Message, d.Titre);
      return;
    case TypeActionEcran::Basculer:
      // The admin and lock columns toggle at once, with no editor; the list then refreshes and the
      // key counts as Return.
      AContinuerEdition = false;
      SignalerRefusUtilisateurs(AColonne == ColU::Admin
                                    ? AppelerUtilisateurs(Traitements.ModifierAdminPotentiel, n, !u.AdminPotentiel)
                                    : AppelerUtilisateurs(Traitements.ModifierMDPModifiable, n, !u.MDPModifiable));
      if (!moi) return;
      Actualiser();
      AToucheFinale = tvRetour;
      return;
    case TypeActionEcran::Editeur: break;
    default:
      AContinuerEdition = false;
      return;
  }
  // The list goes on from an empty cell of a row, and through a creation from its login.
  if (!creation)
    AContinuerEdition = d.ContinuerEdition;
  else if (AColonne == ColU::Login)
    AContinuerEdition = true;
  TypeToucheDeValidation touche = tvRetour;
  // Without an Editeur nothing is entered, and the edition ends further down.
  std::optional<QString> entree = Editeur ? Editeur(ACol, ARow, d, touche) : std::nullopt;
  if (!moi) return;
  AToucheFinale = touche;
  // Names keep no blanks around them (the login's own type trims it).
  if (entree && (AColonne == ColU::Nom || AColonne == ColU::Prenom || AColonne == ColU::Civilite))
    *entree = entree->trimmed();
  // A compulsory text left empty is no entry; validated so with Return, the screen says why and
  // a creation stays on that cell, so that nothing typed next lands in another field.
  if (entree && !d.VideAccepte && entree->trimmed().isEmpty()) {
    entree.reset();
    if (touche == tvRetour && (AColonne == ColU::Login || AColonne == ColU::Nom)) {
      InformationUtilisateurs(LireChaine(AColonne == ColU::Login ? ListeUtilisateurs_RS_LoginVide
                                                                 : ListeUtilisateurs_RS_NomVide));
      if (!moi) return;
      if (creation) {
        AToucheFinale = tvAucune;
        AContinuerEdition = true;
        return;
      }
    }
  }
  // Any ending other than a validated entry stops the chain of cells.
  if (!entree || touche == tvAucune) AContinuerEdition = false;
  // Leaving the name cell, including while nothing was entered, drops the name held for a
  // creation, so a later creation cannot reuse it.
  const auto finNom = [&] {
    if (AColonne == ColU::Nom && !AContinuerEdition) FNomEnCreation.clear();
  };
  if (!entree) {
    finNom();
    return;
  }
  // After a handled entry the list is rebuilt and the key counts as Return, so the list goes on to
  // the next cell.
  const auto accepte = [&] {
    if (!moi) return;
    Actualiser();
    AToucheFinale = tvRetour;
  };
  // A failed name or first name: what refused it, unless another user holds that name and first
  // name (or nothing says why): "Cet utilisateur existe déjà".
  const auto echecNomPrenom = [&](const TypeResultatTraitement& AResultat, const QString& ANom, const QString& APrenom) {
    if (AResultat.Refuse() && !NomPrenomPris(ANom, APrenom, n))
      InformationUtilisateurs(AResultat.Message);
    else
      InformationUtilisateurs(LireChaine(ListeUtilisateurs_RS_UtilisateurExistant));
  };
  switch (AColonne) {
    case ColU::Login: {
      TypeLoginCrypte login;
      // The text goes through the login type first, so the checks below see the login as that type
      // keeps it.
      login.SetValeur(*entree);
      // A login that shows nothing, holds another blank or looks like another user's: the reason,
      // naming the character or that login, and the creation stays on the login. The row's own
      // login validated again is left as it is.
      const bool inchange = !creation && login.GetValeur() == u.LoginUtilisateur.GetValeur();
      // The third argument excludes the row's own user: 0 during a creation, the row's number
      // otherwise.
      if (const QString refus = table && !inchange ? RaisonLoginRefuse(*table, login.GetValeur(), creation ? 0 : n) : QString();
          !refus.isEmpty()) {
        InformationUtilisateurs(refus);
        AToucheFinale = tvAucune;
        return;
      }
      const uint32_t existant = table ? table->RechercherParLogin(login) : 0;
      // During a creation any match is a duplicate; on a row, only a match on another user is.
      if (existant != 0 && (creation || existant != n)) {
        InformationUtilisateurs(LireChaine(ListeUtilisateurs_RS_LoginExistant));
        // The creation stays on the login.
        AToucheFinale = tvAucune;
        return;
      }
      // A creation only keeps the login until the first name is validated; a row's login is
      // changed at once.
      if (creation)
        FLoginEnCreation = login;
      else
        SignalerRefusUtilisateurs(AppelerUtilisateurs(Traitements.ModifierLogin, n, *entree));
      accepte();
      return;
    }
    case ColU::Nom:
      if (creation) {
        FNomEnCreation = *entree;
      } else if (const TypeResultatTraitement r = AppelerUtilisateurs(Traitements.ModifierNom, n, *entree); !r) {
        echecNomPrenom(r, *entree, u.Prenom);
        if (!moi) return;
      }
      finNom();
      accepte();
      return;
    case ColU::Prenom:
      if (creation) {
        uint32_t cree = 0;
        // The name is taken and cleared before the creation is attempted, so it never carries
        // over, whether the creation succeeds or fails.
        const QString nom = FNomEnCreation;
        FNomEnCreation.clear();
        const TypeResultatTraitement r =
            Traitements.Creer ? Traitements.Creer(nom, *entree, FLoginEnCreation, cree) : TypeResultatTraitement{};
        // A new user is set as not a potential administrator right after his creation, and only
        // when the creation returned his number.
        if (r && cree > 0)
          SignalerRefusUtilisateurs(AppelerUtilisateurs(Traitements.ModifierAdminPotentiel, cree, false));
        else
          echecNomPrenom(r, nom, *entree);
      } else if (const TypeResultatTraitement r = AppelerUtilisateurs(Traitements.ModifierPrenom, n, *entree); !r) {
        echecNomPrenom(r, u.Nom, *entree);
      }
      accepte();
      return;
    case ColU::Civilite: SignalerRefusUtilisateurs(AppelerUtilisateurs(Traitements.ModifierCivilite, n, *entree)); break;
    case ColU::MotDePasse: SignalerRefusUtilisateurs(AppelerUtilisateurs(Traitements.ModifierMotDePasse, n, *entree)); break;
    case ColU::Email:
      // The e-mail is sent with its surrounding blanks and control characters removed.
      SignalerRefusUtilisateurs(AppelerUtilisateurs(Traitements.ModifierEmail, n, EmailNettoyeEcran(*entree)));
      break;
    case ColU::TelFixe: SignalerRefusUtilisateurs(AppelerUtilisateurs(Traitements.ModifierTelephoneFixe, n, *entree)); break;
    case ColU::TelPortable:
      SignalerRefusUtilisateurs(AppelerUtilisateurs(Traitements.ModifierTelephonePortable, n, *entree));
      break;
    default: return;
  }
  accepte();
}

// Tells the list how far down to move after an edit. The creation row follows the edit order set
// in ConfigurerListe; other rows get a vertical offset from DecalageContinuationUtilisateur, given
// a test of whether a row's cell in that column is empty.
void TFicheListeUtilisateurs::ListeUtilisateursSurContinuerEdition(TListCoord ACellule,
                                                                   TypeToucheDeValidation AToucheFinale,
                                                                   TListCoord& AOffset) {
  if (ACellule.Y == LigneCreationUtilisateurs) {
    ListeUtilisateurs->ListeInterne()->ContinuerEditionColonneSuivante(ListeUtilisateurs->ListeInterne(), ACellule,
                                                                       AToucheFinale, AOffset);
    return;
  }
  ColU colonne = ColU::Ldap;
  // The column kind comes from the cell's displayed position; a position no kind matches stays
  // LDAP.
  for (const ColonneUtilisateurs& c : ColonnesUtilisateurs)
    if (Colonne(c.Genre) == ACellule.X) colonne = c.Genre;
  // The last user row, e.g. 5 users give row 2 + 5 - 1 = 6.
  const int derniere = FixesUtilisateurs + int(FAffichage.size()) - 1;
  AOffset = {0, DecalageContinuationUtilisateur(colonne, ACellule.Y, derniere,
                                                [&](int ALigne) { return TexteCellule(colonne, ALigne).isEmpty(); })};
}

void TFicheListeUtilisateurs::ListeUtilisateursSurSuppression() {
  // Deletes what is selected after each user is checked against the screen's rule. Refused users
  // are counted and their distinct reasons gathered; the rest are confirmed once and deleted.
  const int selectionnees = int(ListeUtilisateurs->GetNbLignesSelectionnees());
  if (selectionnees < 1) return;
  TXiAffectationUtilisateur* affectations = GetTableAffectationUtilisateur();
  const TypeOperateurEcran operateur = EstSuperviseur() ? TypeOperateurEcran::Superviseur : TypeOperateurEcran::Autre;
  // Each selected user with the screen's rule for him (selected rows count from the first data row).
  std::vector<uint32_t> aSupprimer;
  TypeDecisionEcran derniere;
  QStringList refus;
  int refuses = 0;
  // The selected rows in their order, in one pass over the rows: the list gives its i-th selected
  // row in i steps, which over a range of 100,000 rows would cost billions.
  int trouvees = 0;
  for (int k = 1; k <= int(FAffichage.size()) && trouvees < selectionnees; ++k) {
    if (!ListeUtilisateurs->EstLigneSelectionnee(unsigned(k))) continue;
    ++trouvees;
    // The selection counts from 1 at the first user row, so selection index 1 is grid row 2.
    const int ligne = k + FixesUtilisateurs - 1;
    uint32_t n = 0;
    TypeUtilisateur u;
    if (!LireLigne(ligne, n, u)) continue;
    const TypeDecisionEcran d = DecisionSuppressionUtilisateur(
        operateur, EstLigneSprUtilisateurs(u), TXiUtilisateur::EstSuperUtilisateur(u),
        affectations && affectations->EstUtilisateurAffecte(n), u.LoginUtilisateur.GetValeur());
    if (d.Action == TypeActionEcran::Refus) {
      ++refuses;
      if (!refus.contains(d.Message)) refus << d.Message;
      // Until a user is accepted, derniere holds the latest refusal, which is shown when none can
      // go. Once one is accepted, derniere holds the latest accepted decision and later refusals
      // no longer replace it.
      if (aSupprimer.empty()) derniere = d;
      continue;
    }
    aSupprimer.push_back(n);
    derniere = d;
  }
  if (aSupprimer.empty()) {
    if (refuses > 0) InformationUtilisateurs(derniere.Message, derniere.Titre);
    return;
  }
  // One user: his own question; several: one question for all, saying who stays and why.
  QString question = aSupprimer.size() > 1
                         ? Format(LireChaine(ListeUtilisateurs_RS_SupprimerPlusieurs_D), int64_t(aSupprimer.size()))
                         : derniere.Message;
  if (refuses > 0)
    question += QLatin1Char('\n') + FormatNombre(ListeUtilisateurs_RS_NonSupprimes_DS, refuses, refus.join(QLatin1Char(' ')));
  QPointer<TFicheListeUtilisateurs> moi(this);
  // Deletion goes on only when the rule asked for a confirmation, a Confirmer is set, the answer
  // is yes and the screen still exists.
  if (derniere.Action != TypeActionEcran::Confirmer || !Confirmer || !Confirmer(question) || !moi) return;
  // Several users at once: the base is first kept as it stands, the way back; without it none goes.
  if (aSupprimer.size() > 1) {
    QString erreur;
    // If the copy cannot be kept, its error is shown and no user is deleted.
    if (!GarderCopieBaseAvantOperation(TypeOperationMassive::Suppression, erreur)) {
      InformationUtilisateurs(erreur);
      return;
    }
    SupprimerPlusieurs(aSupprimer);
    return;
  }
  // A refusal of the service is said once, for the first user it kept.
  TypeResultatTraitement premierRefus;
  premierRefus.RienAFaire = true;
  for (const uint32_t n : aSupprimer) {
    const TypeResultatTraitement r = AppelerUtilisateurs(Traitements.Supprimer, n);
    if (!moi) return;
    if (r.Refuse() && !premierRefus.Refuse()) premierRefus = r;
  }
  SignalerRefusUtilisateurs(premierRefus);
  if (!moi) return;
  // The selection is cleared before the refresh, since the selected rows no longer match the same
  // users.
  ListeUtilisateurs->ViderSelection();
  Actualiser();
}

void TFicheListeUtilisateurs::SupprimerPlusieurs(const std::vector<uint32_t>& ANumeros) {
  // By their Idents: a peer may delete a user meanwhile and another take his number.
  std::vector<uint32_t> idents;
  idents.reserve(ANumeros.size());
  if (TXiUtilisateur* table = GetTableUtilisateur()) {
    TypeUtilisateur u;
    for (const uint32_t n : ANumeros)
      if (table->EssayerLire(n, u)) idents.push_back(u.Ident);
  }
  if (idents.empty()) return;
  // The total is the number of users still readable, which can be less than the number chosen.
  const int32_t total = int32_t(idents.size());
  const QString texte = LireChaine(ListeUtilisateurs_RS_SuppressionEnCours);
  // The AttenteSuppression hook replaces the modal wait window when it is set; a null result means
  // no progress is shown and no interruption can come from a window.
  TRef<IProgression> attente =
      AttenteSuppression ? AttenteSuppression(texte)
                         : CreerFenetreAttente(texte, opBoutonInterrompre | opAfficherTexteProgression | opRafraichissementLimite,
                                               false);
  // Its count set before it shows: its first picture is "0 / n".
  if (attente) {
    attente->SetValeurMin(0);
    attente->SetValeurMax(uint32_t(total));
    attente->SetValeur(0);
    attente->Afficher();
  }
  // The wait window is told only between two batches: each of its calls lets events run, and
  // nothing else (a peer's order, a timer) may run while a batch is open and enter it. It shows the
  // count at most every batch (200 ms).
  int32_t faits = 0;
  TSuiviSuppressionUtilisateurs suivi;
  // Each batch holds at least one user, even if LotSuppression is zero or negative.
  suivi.MaxUtilisateursLot = std::max<int32_t>(1, LotSuppression);
  suivi.DureeMaxLot = DureeLotSuppression;
  // Only records the count done so far, shown at the next pause between batches; it stops the run
  // only when the program is ending.
  suivi.Progression = [&](int32_t AFaits, int32_t) {
    faits = AFaits;
    return !TApplicationPlateforme::Terminated();
  };
  // The hook is copied before the run, so the lambda below, which captures by reference, uses one
  // fixed callable throughout.
  const std::function<bool()> entreLots = EntreLotsSuppression;
  suivi.EntreLots = [&] {
    if (attente) attente->SetValeur(uint32_t(faits));
    if (entreLots) {
      if (!entreLots()) return false;
    } else {
      // The peers are answered, the timers run; input reaches only the wait window, modal.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Stopped by the window (its button, Escape, its closing by the lock) or by the program's stop.
    return !(attente && attente->GetInterrompu()) && !TApplicationPlateforme::Terminated();
  };
  QPointer<TFicheListeUtilisateurs> moi(this);
  const TypeBilanSuppressionUtilisateurs bilan = SupprimerUtilisateursParLots(idents, suivi);
  if (attente) attente->Masquer();
  // The wait window's reference is dropped as soon as it is hidden, before any message box opens.
  attente = nullptr;
  QString compte;
  // An interruption takes precedence over a failure, e.g. 40 of 100 deleted gives "Suppression
  // interrompue : 40 utilisateurs supprimés sur 100. Les autres restent dans la base."
  if (bilan.Interrompu)
    compte = FormatNombre(ListeUtilisateurs_RS_SuppressionInterrompue_DD, int64_t(bilan.Supprimes), int64_t(total));
  else if (!bilan.Echec.isEmpty())
    compte = Format(LireChaine(ListeUtilisateurs_RS_SuppressionEchec_SDD, int64_t(bilan.Supprimes)), bilan.Echec,
                    int64_t(bilan.Supprimes), int64_t(total));
  if (!compte.isEmpty()) {
    // Only the interruption or failure text reaches the log and the event journal; the refusals
    // added below are only shown on screen.
    qInfo("%s", qUtf8Printable(compte));
    if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
      journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(PrioriteWarning), compte, QString(), 0);
  }
  // The window locked, or the program stops: nobody to tell; the journal has it.
  if (!moi || !isVisible() || TApplicationPlateforme::Terminated()) return;
  // Refusals are counted and given with the first reason only, after any interruption or failure
  // text.
  if (bilan.Refuses > 0)
    compte += (compte.isEmpty() ? QString() : QStringLiteral("\n")) +
              FormatNombre(ListeUtilisateurs_RS_SuppressionRefus_DS, int64_t(bilan.Refuses), bilan.PremierRefus);
  if (!compte.isEmpty()) InformationUtilisateurs(compte);
  if (!moi) return;
  ListeUtilisateurs->ViderSelection();
  Actualiser();
}

// Text shown for a row's hint: civility, name and first name, trimmed at both ends, or the login
// when the name is empty.
QString TFicheListeUtilisateurs::ListeUtilisateursSurAccederInfoFantome(int ARow) const {
  uint32_t n = 0;
  TypeUtilisateur u;
  if (!LireLigne(ARow, n, u)) return {};
  const QString nom = QStringLiteral("%1 %2 %3").arg(u.Civilite, u.Nom, u.Prenom).trimmed();
  return u.Nom.isEmpty() ? u.LoginUtilisateur.GetValeur() : nom;
}

bool TFicheListeUtilisateurs::RecupererProfil(const QString& AFichierSuggere) {
  // The logout that the restore causes frees this screen (later): nothing of it is used after the
  // call unless it is still there.
  const TContexteRestauration contexte = Restauration;
  QPointer<TFicheListeUtilisateurs> moi(this);
  const bool confirme = RecupererProfilUtilisateurs(AFichierSuggere, contexte);
  if (moi) Actualiser();
  return confirme;
}

void TFicheListeUtilisateurs::BtnValiderClick() {
  // The combo box text is a year with a leading blank, e.g. " 2011" gives "2011"; an empty choice
  // does nothing.
  const QString annee = CBVersions->currentText().trimmed();
  if (annee.isEmpty()) return;
  RecupererProfil(FichierSuggereRestauration(annee));
}

void TFicheListeUtilisateurs::BtnImporterClick() {
  // Each import is opened with this screen as the view to refresh; an unset hook makes the button
  // do nothing.
  if (ImporterLdap) ImporterLdap(this);
}

void TFicheListeUtilisateurs::BtnImportAsciiClick() {
  if (ImporterAscii) ImporterAscii(this);
}

void TFicheListeUtilisateurs::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFrame::resizeEvent(AEvenement);
  PanelPrincipalPostResize();
}

// Lays the screen out from its current size: the title at the top, the band at the bottom, and the
// list filling the space between them. The two import buttons sit at the band's button height,
// aligned to the list's right edge.
void TFicheListeUtilisateurs::PanelPrincipalPostResize() {
  if (!PanelPrincipal) return;
  constexpr int bord = 3;
  PanelPrincipal->setGeometry(rect());
  const int largeur = PanelPrincipal->width();
  const int hauteur = PanelPrincipal->height();
  PanelTitre->setGeometry(bord, bord, std::max(0, largeur - 2 * bord), 24);
  const int hauteurBande = PanelRecupererUtilisateurs->height();
  PanelRecupererUtilisateurs->setGeometry(bord, hauteur - bord - hauteurBande, std::max(0, largeur - 2 * bord),
                                          hauteurBande);
  // The band's height is kept free below the list while any of its three parts is visible.
  const bool bande = !PanelRecupererUtilisateurs->isHidden() || !BtnImporter->isHidden() || !BtnImportAscii->isHidden();
  const QRect l = ListeUtilisateurs->geometry();
  const int hauteurListe = hauteur - bord - l.top() - (bande ? hauteurBande : 0);
  // The list is never wider than its columns, and at most 10 pixels less than the panel.
  const int largeurListe = std::min(ListeUtilisateurs->GetLargeurTotaleColonnes(), largeur - 10);
  ListeUtilisateurs->setGeometry(l.left(), l.top(), std::max(0, largeurListe), std::max(0, hauteurListe));
  // The band's position plus the button's position within it, so the import buttons line up with
  // Valider.
  const int haut = PanelRecupererUtilisateurs->y() + BtnValider->y();
  const int droite = ListeUtilisateurs->geometry().right() + 1;
  BtnImporter->move(droite - BtnImporter->width(), haut);
  BtnImportAscii->move(BtnImporter->x() - BtnImportAscii->width(), haut);
  // The import buttons are children of the main panel placed over the band, so they are raised
  // above it to stay clickable.
  BtnImporter->raise();
  BtnImportAscii->raise();
}

// Declares the texts of this screen to the translation catalogue.
void DeclarerChainesEcranUtilisateurs();
// Declared in two calls: first the plain texts, then the four texts with a singular and a plural
// form.
void DeclarerChainesEcranUtilisateurs() {
  TCatalogueChaines::Declarer(
      {&ListeUtilisateurs_RS_Titre, &ListeUtilisateurs_RS_Creation, &ListeUtilisateurs_RS_Recuperer,
       &ListeUtilisateurs_RS_Valider, &ListeUtilisateurs_RS_ImportLdap, &ListeUtilisateurs_RS_ImportAscii,
       &ListeUtilisateurs_RS_Login, &ListeUtilisateurs_RS_Nom, &ListeUtilisateurs_RS_Prenom,
       &ListeUtilisateurs_RS_Civilite, &ListeUtilisateurs_RS_Admin, &ListeUtilisateurs_RS_MotDePasse,
       &ListeUtilisateurs_RS_Verrou, &ListeUtilisateurs_RS_Email, &ListeUtilisateurs_RS_TelFixe,
       &ListeUtilisateurs_RS_TelPortable, &ListeUtilisateurs_RS_Ldap, &ListeUtilisateurs_RS_HintAdmin,
       &ListeUtilisateurs_RS_HintVerrou, &ListeUtilisateurs_RS_LoginExistant,
       &ListeUtilisateurs_RS_UtilisateurExistant, &ListeUtilisateurs_RS_LoginVide, &ListeUtilisateurs_RS_NomVide,
       &ListeUtilisateurs_RS_SupprimerPlusieurs_D, &ListeUtilisateurs_RS_SuppressionEnCours});
  TCatalogueChaines::Declarer({&ListeUtilisateurs_RS_NonSupprimes_DS, &ListeUtilisateurs_RS_SuppressionInterrompue_DD,
                               &ListeUtilisateurs_RS_SuppressionEchec_SDD, &ListeUtilisateurs_RS_SuppressionRefus_DS});
}
