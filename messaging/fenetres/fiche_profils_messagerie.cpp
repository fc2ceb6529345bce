/*
 * Runs the mail profiles window: a list of profile names on the left and, on the right, the server
 * part of the selected profile in a TFrameParametresMessagerie. FAffichage holds the profiles
 * being edited, FOrdre caches their display order as indices into its lines, and FSelection is the
 * index of the selected line (-1 for none). List row r, after the two fixed rows, shows line
 * FOrdre[r - 2], while the list's selection counts data rows from 1. Before the selection changes,
 * before a profile is created and before the window closes, ValiderCadre commits the frame into
 * the selected line. EditerProfilsMessagerie then hands the edited set to
 * AppliquerModificationsProfils.
 */
#include "fiche_profils_messagerie.h"

#include "exceptions.h"
#include "gestion_skin.h"
#include "interlocuteur.h"
#include "liste_aides.h"
#include "liste_moteur.h"
#include "liste_saisies.h"
#include "pile_gestion_message_simple.h"
#include "skin_liste.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>

#include <memory>

namespace {

// Width of the list: the name column is made 20 narrower (180), and PanelParametres starts 8
// further right (x = 208).
constexpr int LargeurListeProfils = 200;
constexpr int FixesProfilsMessagerie = 2;  // the column titles and the creation row

}  // namespace

TFicheGestionProfilsMessagerie::TFicheGestionProfilsMessagerie(QWidget* AParent) : TVmSkinFormArrondie(AParent) {
  // Default name editor: edits the cell in place and returns the typed text, or nothing when the
  // entry is abandoned; EditerNom reaches it only through this member, so it can be replaced.
  EditeurNom = [this](int ACol, int ARow, const QString& AInitial) -> std::optional<QString> {
    QString texte = AInitial;
    uint8_t touche = 0;
    if (!EditerCelluleTexte(ListeProfils->ListeInterne(), ACol, ARow, LongueurMaxNom, true, false,
                            ValiderSurEntreeOuTabulation, touche, texte))
      return std::nullopt;
    return texte;
  };
}

void TFicheGestionProfilsMessagerie::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  SetCaption(LireChaine(FicheGestionProfilsMessagerie_RS_Titre));
  QWidget* client = Client();

  ListeProfils = new TVmSkinListe(client);
  ListeProfils->setObjectName(QStringLiteral("ListeProfils"));
  ConfigurerListe();

  PanelParametres = new TVmbsSkinPanel(client);
  LabelSelectionner =
      EtiquetteFenetreMessagerie(PanelParametres, LireChaine(FicheGestionProfilsMessagerie_RS_Selectionner), 12, 12);
  FrameParametres = CreerFrame<TFrameParametresMessagerie>(PanelParametres);
  FrameParametres->move(8, 8);
  // The panel keeps an 8-pixel margin around the frame, and the list takes the panel's height so
  // both end on the same line.
  const int largeurParametres = FrameParametres->width() + 16;
  const int hauteurParametres = FrameParametres->height() + 16;
  PanelParametres->setGeometry(LargeurListeProfils + 8, 4, largeurParametres, hauteurParametres);
  ListeProfils->setGeometry(4, 4, LargeurListeProfils, hauteurParametres);
  // The name column fills the list.
  ListeProfils->SetLargeurColParNum(1, ListeProfils->GetLargeurColIdealeParNum(1));

  PanelBoutons = new QWidget(client);
  // Full client width is the panel's right edge plus 4; with a frame 400 wide, that is 208 + 416 +
  // 4 = 628.
  const int largeur = PanelParametres->x() + largeurParametres + 4;
  PanelBoutons->setGeometry(4, PanelParametres->y() + hauteurParametres + 4, largeur - 8, 33);
  BtnAnnuler = BoutonFenetreMessagerie(PanelBoutons, LireChaine(FicheGestionProfilsMessagerie_RS_Annuler));
  BtnAnnuler->SetModalResult(mrCancel);
  BtnAnnuler->SetCancel(true);
  BtnValider = BoutonFenetreMessagerie(PanelBoutons, LireChaine(FicheGestionProfilsMessagerie_RS_Valider));
  // Return anywhere in the window that no control keeps validates it.
  BtnValider->SetDefault(true);
  // Valider is right-aligned in the button panel, and Annuler sits 6 pixels to its left.
  BtnValider->move(PanelBoutons->width() - BtnValider->width(), 4);
  BtnAnnuler->move(BtnValider->x() - 6 - BtnAnnuler->width(), 4);
  // Valider carries no modal result: Valider() commits the frame first and closes only if that
  // succeeds.
  QObject::connect(BtnValider, &QPushButton::clicked, this, [this] { Valider(); });
  AjusterClientFenetreMessagerie(this, largeur, PanelBoutons->y() + PanelBoutons->height() + 4);
  // Shows the frame or the prompt label according to the current selection.
  AfficherSelection();
}

void TFicheGestionProfilsMessagerie::ConfigurerListe() {
  TVmSkinListe* l = ListeProfils;
  // Row 0 carries the title and row 1 the creation entry, so data rows start at row 2.
  l->SetFixedRows(FixesProfilsMessagerie);
  l->SetDefaultRowHeight(19);
  l->SetKrVOptions(AvecCreation | AvecSuppression | AvecModification);
  l->SetLibelleCreationCourt(LireChaine(FicheGestionProfilsMessagerie_RS_Nouveau));
  l->SetLibelleCreationLong(LireChaine(FicheGestionProfilsMessagerie_RS_Nouveau));
  l->SetScrollBars(Qt::Vertical);
  l->SetShowKrVHint(true);
  const QString titre = LireChaine(FicheGestionProfilsMessagerie_RS_Nom);
  l->AjouterColonne(
      QStringLiteral("Nom"), LargeurListeProfils - 20,
      [this, titre](TKrVListeColonnes*, int, int ARow, QRect& ARect, TListKrVDrawState) {
        // One title for both fixed rows' first.
        if (ARow == 0) DessinerTitreGras(ListeProfils->GetCanvasListe(), ARect, titre);
      },
      {},
      [this](TKrVListeColonnes*, int, int ARow, QRect& ARect, TListKrVDrawState) {
        QPainter* p = ListeProfils->GetCanvasListe();
        const int rang = ARow - FixesProfilsMessagerie;
        // Row 2 maps to FOrdre[0]; rows outside the cached order, and calls without a canvas, draw
        // nothing.
        if (!p || rang < 0 || rang >= int(FOrdre.size())) return;
        p->drawText(ARect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    FAffichage.Lignes()[size_t(FOrdre[size_t(rang)])].Profil.Nom);
      },
      [this](TKrVListeColonnes*, int, int ARow, TypeToucheDeValidation& ATouche, bool& AContinuer) {
        // The list's own editing is bypassed: EditerNom runs the editor and performs the create or
        // rename itself.
        AContinuer = false;
        EditerNom(ARow);
        ATouche = tvRetour;
      });
  // Shared by the ghost info and the hint: the row's profile name, empty on fixed rows or past the
  // end.
  const auto nom = [this](int ARow) {
    const int rang = ARow - FixesProfilsMessagerie;
    return rang >= 0 && rang < int(FOrdre.size()) ? FAffichage.Lignes()[size_t(FOrdre[size_t(rang)])].Profil.Nom : QString();
  };
  l->SurAccederInfoFantome = [nom](QObject*, int, int ARow) { return nom(ARow); };
  l->OnKrVHint = [nom](QObject*, int, int ARow) { return nom(ARow); };
  l->SurSelection = [this](QObject*) { ListeProfilsSurSelection(); };
  // Deletion is allowed only on a data row, never on the title or creation row.
  l->SurRequeteSuppression = [this](QObject*, TListCoord c) {
    const int rang = c.Y - FixesProfilsMessagerie;
    return rang >= 0 && rang < int(FOrdre.size());
  };
  l->SurSuppression = [this](QObject*) {
    const std::vector<int> lignes = LignesSelectionneesListe(ListeProfils);
    // Only a single selected data row (numbered from 1) is deleted; several rows or none do
    // nothing.
    if (lignes.size() != 1 || lignes.front() < 1 || lignes.front() > int(FOrdre.size())) return;
    // The deleted row is the line's, whatever the frame showed.
    FSelection = FOrdre[size_t(lignes.front() - 1)];
    SupprimerSelection();
  };
}

// The names in list order, one per data row.
QStringList TFicheGestionProfilsMessagerie::NomsAffiches() const {
  QStringList noms;
  for (const int ligne : FOrdre) noms << FAffichage.Lignes()[size_t(ligne)].Profil.Nom;
  return noms;
}

int TFicheGestionProfilsMessagerie::LigneListe(int ALigne) const {
  const auto i = std::find(FOrdre.begin(), FOrdre.end(), ALigne);
  return i == FOrdre.end() ? 0 : int(i - FOrdre.begin()) + 1;
}

// Replaces all profiles and drops the selection, so the frame stays hidden until a row is chosen.
void TFicheGestionProfilsMessagerie::Remplir(const TArrayProfilMessagerie& AProfils) {
  FAffichage.Remplir(AProfils);
  FSelection = -1;
  RafraichirListe();
  AfficherSelection();
}

void TFicheGestionProfilsMessagerie::RafraichirListe() {
  // The order is cached even before the list exists, so the row-to-line mapping is ready whenever
  // the list is built.
  FOrdre = FAffichage.OrdreAffichage();
  if (!ListeProfils) return;
  ListeProfils->SetNbLignes(int(FOrdre.size()));
  ListeProfils->ListeInterne()->Actualiser();
  ListeProfils->ListeInterne()->viewport()->update();
}

void TFicheGestionProfilsMessagerie::AfficherSelection(bool ACadre) {
  // A selection outside the lines counts as none.
  const bool avec = FSelection >= 0 && FSelection < int(FAffichage.Lignes().size());
  if (ListeProfils) {
    // The list shows the selected row's line alone (none without one), without coming back here.
    FSelectionParProgramme = true;
    const int ligne = avec ? LigneListe(FSelection) : 0;
    // The list's selection is changed only when it differs from the wanted row.
    if (LignesSelectionneesListe(ListeProfils) != (ligne ? std::vector<int>{ligne} : std::vector<int>{}))
      SelectionnerLigneDonnees(ListeProfils, ligne);
    FSelectionParProgramme = false;
  }
  if (!FrameParametres) return;
  LabelSelectionner->setVisible(!avec);
  FrameParametres->setVisible(avec);
  // With ACadre false the frame keeps what the user typed; it is rewritten from the line only when
  // asked.
  if (avec && ACadre) FrameParametres->EcrireServeur(FAffichage.Lignes()[size_t(FSelection)].Profil.Parametres);
}

void TFicheGestionProfilsMessagerie::ListeProfilsSurSelection() {
  if (FSelectionParProgramme) return;
  const std::vector<int> lignes = LignesSelectionneesListe(ListeProfils);
  // Exactly one data row gives its line; none or several give -1, which hides the frame.
  const int ligne = lignes.size() == 1 && lignes.front() >= 1 && lignes.front() <= int(FOrdre.size())
                        ? FOrdre[size_t(lignes.front() - 1)]
                        : -1;
  Selectionner(ligne);
}

void TFicheGestionProfilsMessagerie::EditerNom(int ARow) {
  // Rows above the data rows mean creation; any other row renames its line.
  const bool creation = ARow < FixesProfilsMessagerie;
  const int rang = ARow - FixesProfilsMessagerie;
  if (!creation && (rang < 0 || rang >= int(FOrdre.size()))) return;
  const int ligne = creation ? -1 : FOrdre[size_t(rang)];
  const QString initial = creation ? QString() : FAffichage.Lignes()[size_t(ligne)].Profil.Nom;
  // The editor runs while the window stays open, so the window may be gone when it returns; the
  // guard stops every further step then.
  QPointer<TFicheGestionProfilsMessagerie> moi(this);
  const std::optional<QString> saisie =
      EditeurNom ? EditeurNom(ListeProfils->GetRangColParNom(QStringLiteral("Nom")) - 1, ARow, initial) : std::nullopt;
  // An abandoned or empty entry changes nothing.
  if (!moi || !saisie || saisie->isEmpty()) return;
  if (creation) {
    CreerProfil(*saisie);
    // The list's creation ends by putting its cursor back, which clears the selection: the created
    // row's line is selected again once it has.
    QMetaObject::invokeMethod(this, [this] { AfficherSelection(false); }, Qt::QueuedConnection);
  } else if (*saisie != initial)
    RenommerLigne(ligne, *saisie);
}

void TFicheGestionProfilsMessagerie::ValiderCadre() {
  // Without a valid selection there is nothing to commit, so nothing can be raised from here.
  if (FSelection < 0 || FSelection >= int(FAffichage.Lignes().size())) return;
  TypeParametresSmtp cadre;
  FrameParametres->LireServeur(cadre);  // a port that is not a number raises
  FAffichage.ValiderParametres(FSelection, cadre);
}

void TFicheGestionProfilsMessagerie::Selectionner(int ALigne) {
  // Choosing the same line again only restores the list's highlight and keeps the frame's edits.
  if (ALigne == FSelection) {
    AfficherSelection(false);
    return;
  }
  try {
    ValiderCadre();
  } catch (const Exception& e) {
    // The row stays selected until its port is a number.
    FrameParametres->EditPortSmtp->setFocus();
    if (OnMessage) OnMessage(QString(), e.Message(), false);
    // Puts the list back on the row whose frame failed.
    AfficherSelection(false);
    return;
  }
  // An index past the lines, or -1, clears the selection.
  FSelection = ALigne < int(FAffichage.Lignes().size()) ? ALigne : -1;
  // A different line was chosen, so the frame is rewritten from its parameters.
  AfficherSelection();
}

void TFicheGestionProfilsMessagerie::CreerProfil(const QString& ANom) {
  try {
    // The current profile is committed before the selection moves to the new line; a port that is
    // not a number cancels the creation.
    ValiderCadre();
  } catch (const Exception& e) {
    if (OnMessage) OnMessage(QString(), e.Message(), false);
    return;
  }
  bool existant = false;
  // Names are cut to LongueurMaxNom; existant reports a name already in use, which gets a message.
  const int ligne = FAffichage.Creer(ANom.left(LongueurMaxNom), existant);
  if (existant && OnMessage) OnMessage(QString(), LireChaine(FicheGestionProfilsMessagerie_RS_NomExistant), false);
  if (ligne >= 0) FSelection = ligne;
  RafraichirListe();
  // The frame is rewritten only when the creation gave a line to select.
  AfficherSelection(ligne >= 0);
}

void TFicheGestionProfilsMessagerie::RenommerLigne(int ALigne, const QString& ANom) {
  if (ALigne < 0 || ALigne >= int(FAffichage.Lignes().size())) return;
  bool existant = false;
  FAffichage.Renommer(ALigne, ANom.left(LongueurMaxNom), existant);
  if (existant && OnMessage) OnMessage(QString(), LireChaine(FicheGestionProfilsMessagerie_RS_NomExistant), false);
  // Rebuilds FOrdre, since the new name may move the row.
  RafraichirListe();
  // The selected row stays selected (its line follows its new name): what is typed in the frame
  // stays, to be committed with the rest.
  AfficherSelection(false);
}

void TFicheGestionProfilsMessagerie::SupprimerSelection() {
  // The frame's edits of the deleted line are dropped, not committed.
  if (FSelection < 0) return;
  FAffichage.Supprimer(FSelection);
  FSelection = -1;
  RafraichirListe();
  AfficherSelection();
}

void TFicheGestionProfilsMessagerie::Valider() {
  try {
    // A port that is not a number keeps the window open with the port focused.
    ValiderCadre();
  } catch (const Exception& e) {
    FrameParametres->EditPortSmtp->setFocus();
    if (OnMessage) OnMessage(QString(), e.Message(), false);
    return;
  }
  done(mrOk);
}

void EditerProfilsMessagerie(IServiceProfilsMessagerie* AService, const TypeMessageFenetreMessagerie& AMessage) {
  if (AService == nullptr) return;
  // The window is built through the form class factory and owned here, so it is destroyed on every
  // return.
  std::unique_ptr<TFicheGestionProfilsMessagerie> fiche(
      static_cast<TFicheGestionProfilsMessagerie*>(ClasseFiche<TFicheGestionProfilsMessagerie>()(nullptr)));
  if (const TRef<IGestionSkin> gestion = GetGestionSkin()) gestion->AppliquerSkin(fiche.get(), 1);
  fiche->OnMessage = AMessage;
  // Nothing is sent to the service unless the window is validated.
  fiche->Remplir(AService->RecupererListe());
  if (fiche->exec() != mrOk) return;
  // A non-empty result is shown through AMessage.
  const QString echecs = AppliquerModificationsProfils(AService, fiche->Affichage());
  if (!echecs.isEmpty() && AMessage) AMessage(QString(), echecs, false);
}

void EditerProfilsMessagerie() {
  TListeProxiesServicesInvocables* liste = GetListeProxiesInterlocuteur(8);
  // Without a proxy list, no window opens.
  if (liste == nullptr) return;
  const TRef<IServiceProfilsMessagerie> service = GetServiceProfilsMessagerie(liste);
  // A null service is ignored by the overload above.
  EditerProfilsMessagerie(service.get());
}
