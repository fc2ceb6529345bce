/*
 * Builds the security parameters screen in ChargerRessourceFiche and keeps FEtat as the one record
 * of what its controls show. Each change from the slider, the radio buttons, the check boxes or
 * the lists updates FEtat first. Appliquer then builds the whole settings text and gives it to
 * FGestionnaire, which passes it to SurModification or else saves it through Parametres. FLecture
 * is set while the screen writes its own controls, so the signals those writes raise send nothing.
 * Disposer places the boxes from the frame's size, and DisposerContenu places their contents from
 * the boxes' client sizes.
 */
#include "ecran_parametres_securite.h"

#include "case_a_cocher.h"
#include "chaines_securite.h"
#include "controles_pack.h"
#include "disposition_controles.h"
#include "groupe_box.h"
#include "liste_securite.h"
#include "panel_titre.h"
#include "parametres_securite.h"
#include "pile_gestion_message_simple.h"

#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

namespace {
constexpr TColor VertSecurite = 0x008000;   // RGB (0, 128, 0)
constexpr TColor BleuSecurite = 0xFF0000;   // RGB (0, 0, 255)
constexpr TColor RougeSecurite = 0x0000FF;  // RGB (255, 0, 0)
constexpr TColor GrisSecurite = 0x808080;

// The size a group box gives its client area at its present size (the client itself is placed only
// when the box gets its resize event, which a hidden box gets when it is shown).
QSize TailleClientSecurite(const TVmCustomGroupBox* ABoite) {
  // Width loses one border on each side, and height loses the caption band and both borders. Both
  // are floored at 0, so a box smaller than its frame gives an empty size rather than a negative
  // one.
  return QSize(std::max(0, ABoite->width() - 2 * ABoite->BorderWidth()),
               std::max(0, ABoite->height() - ABoite->HauteurBande() - 2 * ABoite->BorderWidth()));
}

}  // namespace

TFicheParametreSecuriteClientServeur::TFicheParametreSecuriteClientServeur(QWidget* AParent) : TVmSkinFrame(AParent) {}

// Index 1, the controlled list, asks FEtat for its genre at each call; every other index reads the
// fixed table GenresListes. Callers pass 0 to 4, the indexes of Listes.
int32_t TFicheParametreSecuriteClientServeur::GenreListe(int AIndex) const {
  return AIndex == 1 ? FEtat.GenreListeControlee() : TEtatEcranParametreSecurite::GenresListes[std::size_t(AIndex)];
}

bool TFicheParametreSecuriteClientServeur::ChargerRessourceFiche() {
  // The designed size fits the main window's screen host (823 x 458); Disposer fits any other.
  resize(LargeurConception, HauteurConception);
  KrVPanelTitre = new TVmSkinPanelTitre(this);
  KrVPanelTitre->setObjectName(QStringLiteral("KrVPanelTitre"));
  KrVPanelTitre->SetCaption(QStringLiteral(" ") + LireChaine(ParametresSecurite_RS_Titre));
  KrVPanelTitre->SetIdentifiantAide(QStringLiteral("MFicheParametresSecurite"));

  // The level box's children go on its client widget, so their rectangles are in client
  // coordinates.
  GroupBoxNiveauSecurite = new TVmSkinGroupBox(this);
  GroupBoxNiveauSecurite->setObjectName(QStringLiteral("GroupBoxNiveauSecurite"));
  GroupBoxNiveauSecurite->SetCaption(LireChaine(ParametresSecurite_RS_NiveauSecurite));
  QWidget* niveau = GroupBoxNiveauSecurite->Client();
  const TypeChaineRessource* libelles[4] = {&ParametresSecurite_RS_Desactive, &ParametresSecurite_RS_Faible,
                                            &ParametresSecurite_RS_Moyen, &ParametresSecurite_RS_Eleve};
  // Four captions sit 90 pixels apart from x 2. Caption 3 starts at x 272 and ends at 362, short
  // of the description at XDescriptionNiveau (370).
  for (int i = 0; i < 4; ++i) {
    TextesNiveaux[std::size_t(i)] = CreerLibellePlace(niveau, LireChaine(*libelles[i]), QRect(2 + i * 90, 2, 90, 16));
    TextesNiveaux[std::size_t(i)]->setAlignment(Qt::AlignCenter);
  }
  TrackBarNiveauSecurite = new TVmbsSkinSlider(niveau);
  TrackBarNiveauSecurite->setObjectName(QStringLiteral("TrackBarNiveauSecurite"));
  TrackBarNiveauSecurite->setOrientation(Qt::Horizontal);
  // A range of 1 to 4 matches the four captions: caption i stands for level i+1, which is the
  // caption AfficherNiveau bolds.
  TrackBarNiveauSecurite->setRange(1, 4);
  TrackBarNiveauSecurite->setPageStep(1);
  TrackBarNiveauSecurite->setTickPosition(QSlider::TicksBelow);
  TrackBarNiveauSecurite->setGeometry(30, 22, 300, 28);
  LabelTitreTexteNiveauSecurite = CreerLibellePlace(niveau, QString(), QRect(XDescriptionNiveau, 0, 360, 16));
  QFont gras = LabelTitreTexteNiveauSecurite->font();
  gras.setBold(true);
  LabelTitreTexteNiveauSecurite->setFont(gras);
  // Three wrapped description lines sit under the bold title at y 16, 42 and 68, each 26 high.
  for (int i = 0; i < 3; ++i) {
    LignesNiveau[std::size_t(i)] = CreerLibellePlace(niveau, QString(), QRect(XDescriptionNiveau, 16 + i * 26, 360, 26));
    LignesNiveau[std::size_t(i)]->setWordWrap(true);
    LignesNiveau[std::size_t(i)]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }

  GroupBoxPrivilegiees = new TVmSkinGroupBox(this);
  GroupBoxPrivilegiees->setObjectName(QStringLiteral("GroupBoxPrivilegiees"));
  GroupBoxPrivilegiees->SetCaption(LireChaine(ParametresSecurite_RS_Privilegiees));
  GroupBoxAddressesControlees = new TVmSkinGroupBox(this);
  GroupBoxAddressesControlees->setObjectName(QStringLiteral("GroupBoxAddressesControlees"));
  GroupBoxAddressesControlees->SetCaption(LireChaine(ParametresSecurite_RS_Controlees));
  QWidget* controlees = GroupBoxAddressesControlees->Client();
  RadioButtonadresseinterdiction = new TVmSkinRadioButton(controlees);
  RadioButtonadresseinterdiction->setObjectName(QStringLiteral("RadioButtonadresseinterdiction"));
  RadioButtonadresseinterdiction->SetCaption(LireChaine(ParametresSecurite_RS_ParInterdiction));
  RadioButtonadresseinterdiction->setGeometry(0, 0, 220, 17);
  RadioButtonadresseautorisation = new TVmSkinRadioButton(controlees);
  RadioButtonadresseautorisation->setObjectName(QStringLiteral("RadioButtonadresseautorisation"));
  RadioButtonadresseautorisation->SetCaption(LireChaine(ParametresSecurite_RS_ParAutorisation));
  RadioButtonadresseautorisation->setGeometry(0, 20, 220, 17);
  // Ban mode is the starting choice before any settings are read; LireTexte sets both buttons
  // again from the state.
  RadioButtonadresseinterdiction->SetCheckedSansClic(true);

  GroupBoxAdresseServeur = new TVmSkinCheckBoxGroupBox(this);
  GroupBoxAdresseServeur->setObjectName(QStringLiteral("GroupBoxAdresseServeur"));
  GroupBoxAdresseServeur->SetCaption(LireChaine(ParametresSecurite_RS_Filtrage));
  // The caption check box is kept so AppliquerFiltrage can read it, together with CaseFiltrageNet,
  // to enable the filter controls.
  CaseFiltrageServeur = GroupBoxAdresseServeur->CaseTitre();
  QWidget* serveur = GroupBoxAdresseServeur->Client();
  LabelAutoriserserveur =
      CreerLibellePlace(serveur, LireChaine(ParametresSecurite_RS_ConnecterServeur), QRect(0, 0, 236, 16));
  Labelinterdirecesadressespour = CreerLibellePlace(
      serveur, LireChaine(ParametresSecurite_RS_Interdire) + QStringLiteral(" :"), QRect(0, 208, 236, 16));
  const TypeChaineRessource* filtres[3] = {&ParametresSecurite_RS_ObNet, &ParametresSecurite_RS_ObClient,
                                           &ParametresSecurite_RS_ObServiceWeb};
  for (int i = 0; i < 3; ++i) {
    auto* c = new TVmSkinCheckBox(serveur);
    c->SetCaption(LireChaine(*filtres[i]));
    // Filters 0 to 2 start at x 0, 70 and 140 with widths 68, 68 and 96. Only their sizes last:
    // DisposerContenu moves them to the bottom of the client area.
    c->setGeometry(i * 70, 228, i == 2 ? 96 : 68, 17);
    CasesFiltres[std::size_t(i)] = c;
  }
  GroupBoxadresseorbalisnet = new TVmSkinCheckBoxGroupBox(this);
  GroupBoxadresseorbalisnet->setObjectName(QStringLiteral("GroupBoxadresseorbalisnet"));
  GroupBoxadresseorbalisnet->SetCaption(LireChaine(ParametresSecurite_RS_Filtrage));
  CaseFiltrageNet = GroupBoxadresseorbalisnet->CaseTitre();
  QWidget* net = GroupBoxadresseorbalisnet->Client();
  Labelautoriserorbalisnet = CreerLibellePlace(net, LireChaine(ParametresSecurite_RS_ConnecterNet), QRect(0, 0, 236, 16));
  Labelautoriserserviceweb =
      CreerLibellePlace(net, LireChaine(ParametresSecurite_RS_ConnecterServiceWeb), QRect(0, 128, 236, 16));
  // Filters 3 and 4 belong to the hidden box and get no caption here; DisposerContenu places each
  // one under one of its two lists.
  for (int i = 3; i < 5; ++i) CasesFiltres[std::size_t(i)] = new TVmSkinCheckBox(net);
  GroupBoxadresseorbalisnet->hide();

  // This order maps list index to box: 0 privileged, 1 controlled, 2 servers, and 3 and 4 the
  // hidden box. GenreListe, CompterLignes and AppliquerFiltrage rely on it.
  QWidget* parents[5] = {GroupBoxPrivilegiees->Client(), controlees, serveur, net, net};
  for (int i = 0; i < 5; ++i) {
    Listes[std::size_t(i)] = new TListeSecurite(parents[i]);
    RelierListe(i);
  }
  // A resize of any client area or of any filter check box reaches eventFilter, which lays the
  // contents out again. Sizes the skin sets later are followed this way.
  for (TVmCustomGroupBox* g : std::initializer_list<TVmCustomGroupBox*>{
           GroupBoxNiveauSecurite, GroupBoxPrivilegiees, GroupBoxAddressesControlees, GroupBoxAdresseServeur,
           GroupBoxadresseorbalisnet})
    FSuivisDisposition.insert(g->Client());
  for (TVmCustomCheckBox* c : CasesFiltres) FSuivisDisposition.insert(c);
  for (QObject* o : FSuivisDisposition) o->installEventFilter(this);
  // First layout, from the designed size set above.
  Disposer();

  // Every control applies the change it makes, by mouse or by keyboard.
  for (TVmCustomRadioButton* r : {RadioButtonadresseinterdiction, RadioButtonadresseautorisation}) {
    QObject::connect(r, &TVmCustomCBRB::Clicked, this, [this] { SurModificationCheckBox(); });
    // The filter also lets eventFilter catch the space key, so a keyboard switch applies like a
    // click.
    r->installEventFilter(this);
  }
  for (TVmCustomCheckBox* c : CasesFiltres)
    QObject::connect(c, &TVmCustomCBRB::Clicked, this, [this] { SurModificationCheckBox(); });
  for (TVmSkinCheckBoxGroupBox* g : {GroupBoxAdresseServeur, GroupBoxadresseorbalisnet})
    g->OnCBClick = [this, g](QObject*) {
      if (FLecture) return;
      FEtat.SetFiltrage(g->CBChecked());
      AppliquerFiltrage();
      CompterLignes();
      Appliquer();
    };
  // Slider moves go to ChangerLeNiveauDeSecurite, which drops those raised while FLecture is set.
  QObject::connect(TrackBarNiveauSecurite, &QSlider::valueChanged, this, [this](int v) { ChangerLeNiveauDeSecurite(v); });

  FLecture = true;
  // The slider starts at level 3 without sending anything, since FLecture is set and FGestionnaire
  // is still empty.
  TrackBarNiveauSecurite->setValue(3);
  FLecture = false;
  AfficherNiveau();
  AppliquerFiltrage();
  // The stored settings are read before FGestionnaire exists, so Appliquer cannot send them back
  // during this first read.
  if (Parametres) LireTexte(Parametres->GetTexteParametres());
  // SurModification takes precedence when set; otherwise the text is saved through Parametres;
  // with neither, the change goes nowhere.
  FGestionnaire = [this](const QString& t) {
    if (SurModification) {
      SurModification(t);
    } else if (Parametres) {
      // Refused or not saved, the change is not in force: the screen never shows it as if it were.
      const bool pris = Parametres->SetTexteParametres(t);
      Parametres->ActualiserTimerJournal();
      // The change counts as refused only when the save failed and the stored text differs from t.
      // The state is then cleared and read again from the stored text, and the user is told.
      if (!pris && t != Parametres->GetTexteParametres()) {
        FEtat = TEtatEcranParametreSecurite();
        LireTexte(Parametres->GetTexteParametres());
        Message(LireChaine(RS_ParametresNonEnregistres));
      }
    }
  };
  // Enabling is set last, from EstActif, once every control exists.
  Actualiser();
  return true;
}

void TFicheParametreSecuriteClientServeur::RelierListe(int AIndex) {
  TListeSecurite* liste = Listes[std::size_t(AIndex)];
  // Every list gets the same two columns (from, to). Its callbacks capture AIndex so each list
  // reads and edits its own genre's lines in FEtat.
  liste->SetAvecLigneCreation(true);
  liste->SetCreationPermise(true);
  liste->SetSuppressionPermise(true);
  liste->SetColonnes({{QStringLiteral("ColIp1"), 100, LireChaine(ParametresSecurite_RS_De), QString()},
                      {QStringLiteral("ColIp2"), 100, LireChaine(ParametresSecurite_RS_A), QString()}});
  liste->OnTexteCreation = [this] {
    // The creation row shows the placeholder until a start address is pending, then shows that
    // start.
    return FEtat.DebutEnAttente().isEmpty()
               ? QStringLiteral("< ") + LireChaine(ParametresSecurite_RS_NouvelleAdresse) + QStringLiteral(" >")
               : FEtat.DebutEnAttente();
  };
  // An edit of column 1 opens pre-filled with the pending start address; column 0 opens empty.
  liste->OnTexteInitialEdition = [this](int ACol) { return ACol == 1 ? FEtat.DebutEnAttente() : QString(); };
  liste->OnAbandonEdition = [this] { FEtat.AnnulerSaisie(); };
  liste->OnCellule = [this, AIndex](int ACol, int ALigne) {
    TypeCelluleListeSecurite c;
    // The lines are fetched again for each cell. A row past the state's count, such as the
    // creation row, keeps empty text.
    const auto lignes = FEtat.Lignes(GenreListe(AIndex));
    if (ALigne < int(lignes.size())) c.Texte = ACol == 0 ? lignes[std::size_t(ALigne)].IP1 : lignes[std::size_t(ALigne)].IP2;
    c.Gras = true;
    const int32_t genre = GenreListe(AIndex);
    // Genres 2, 3 and 4 have fixed colours. Any other genre is green while filtering is on and
    // grey otherwise, so a filtering change needs the repaint AppliquerFiltrage asks for.
    c.Couleur = genre == 2 ? VertSecurite : genre == 3 ? BleuSecurite : genre == 4 ? RougeSecurite
                : FEtat.Filtrage() ? VertSecurite : GrisSecurite;
    return c;
  };
  liste->OnEditionCellule = [this, AIndex](int ACol, const QString& ATexte) {
    using R = TEtatEcranParametreSecurite::TypeResultatSaisie;
    if (ACol == 0) {
      // Entry takes two steps. Column 0 only stores the start as pending and returns true when
      // FEtat accepts it.
      if (FEtat.SaisirDebut(ATexte) == R::Invalide) {
        Message(LireChaine(RS_AdresseInvalide));
        return false;
      }
      return true;
    }
    const R r = FEtat.SaisirFin(GenreListe(AIndex), ATexte);
    // SansDebut, an end typed with no pending start, gets the same invalid-address message.
    if (r == R::Invalide || r == R::SansDebut) {
      Message(LireChaine(RS_AdresseInvalide));
      return false;
    }
    // An accepted range changes the row counts and is sent; column 1 returns false whether it was
    // accepted or not.
    CompterLignes();
    Appliquer();
    return false;
  };
  liste->OnSuppression = [this, AIndex](int ALigne) {
    // When FEtat refuses the deletion, nothing is counted or sent.
    if (!FEtat.Supprimer(GenreListe(AIndex), ALigne)) return;
    CompterLignes();
    Appliquer();
  };
}

void TFicheParametreSecuriteClientServeur::LireTexte(const QString& ATexte) {
  // FLecture covers every control write below, so the slider's valueChanged and the handlers it
  // would reach send nothing. The display is refreshed from the state after it is cleared.
  FLecture = true;
  FEtat.LireTexte(ATexte);
  for (int i = 0; i < TEtatEcranParametreSecurite::NombreFiltres; ++i)
    CasesFiltres[std::size_t(i)]->SetCheckedSansClic(FEtat.Filtre(i));
  RadioButtonadresseinterdiction->SetCheckedSansClic(FEtat.GererParInterdiction());
  RadioButtonadresseautorisation->SetCheckedSansClic(!FEtat.GererParInterdiction());
  // Only a visible box takes the filtering: the hidden box's stays clear.
  CaseFiltrageServeur->SetCheckedSansClic(FEtat.Filtrage());
  CaseFiltrageNet->SetCheckedSansClic(false);
  TrackBarNiveauSecurite->setValue(FEtat.Niveau());
  FLecture = false;
  AfficherNiveau();
  CompterLignes();
  AppliquerFiltrage();
}

void TFicheParametreSecuriteClientServeur::Message(const QString& ATexte) {
  // OnMessage takes precedence; otherwise the text goes to the message service as an information
  // box.
  if (OnMessage)
    OnMessage(ATexte);
  else
    AfficherMessageSimple(true, ATexte, QString(), GMS_Information, 0);
}

void TFicheParametreSecuriteClientServeur::Appliquer() {
  // Nothing is sent while reading or before FGestionnaire is installed at the end of
  // ChargerRessourceFiche. The whole text is rebuilt from FEtat each time.
  if (FLecture || !FGestionnaire) return;
  FGestionnaire(FEtat.ConstruireTexte());
}

void TFicheParametreSecuriteClientServeur::AppliquerFiltrage() {
  // Lists 2 to 4 and the five filter boxes are usable only when a caption box is checked and the
  // server is not running. For example, filtering on with the server running disables them all.
  const bool filtrage = CaseFiltrageServeur->Checked() || CaseFiltrageNet->Checked();
  const bool modifiable = !(EstActif && EstActif());
  for (int i = 2; i < 5; ++i) Listes[std::size_t(i)]->setEnabled(filtrage && modifiable);
  for (TVmCustomCheckBox* c : CasesFiltres) c->setEnabled(filtrage && modifiable);
  // All five lists are repainted because their cell colours depend on filtering.
  for (TListeSecurite* l : Listes) l->update();
}

void TFicheParametreSecuriteClientServeur::CompterLignes() {
  // GenreListe is used here so list 1 counts the lines of the current controlled genre.
  for (int i = 0; i < 5; ++i) Listes[std::size_t(i)]->SetNombreLignes(int(FEtat.Lignes(GenreListe(i)).size()));
}

void TFicheParametreSecuriteClientServeur::AfficherNiveau() {
  const int niveau = FEtat.Niveau();
  // Only caption niveau-1 is bold. Caption 0 turns red only when level 1 is chosen, so level 3
  // gives caption 2 in bold and all four in black.
  for (int i = 0; i < 4; ++i) {
    QLabel* l = TextesNiveaux[std::size_t(i)];
    QFont f = l->font();
    f.setBold(i + 1 == niveau);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, i == 0 && niveau == 1 ? QColor(255, 0, 0) : QColor(0, 0, 0));
    l->setPalette(p);
  }
  const TypeDescriptionNiveau d = DescriptionNiveauSecurite(niveau);
  LabelTitreTexteNiveauSecurite->setText(d.Titre);
  for (int i = 0; i < 3; ++i) LignesNiveau[std::size_t(i)]->setText(QStringLiteral("- ") + d.Lignes[std::size_t(i)]);
}

void TFicheParametreSecuriteClientServeur::ChangerLeNiveauDeSecurite(int ANiveau) {
  if (FLecture) return;
  FEtat.SetNiveau(ANiveau);
  AfficherNiveau();
  Appliquer();
}

void TFicheParametreSecuriteClientServeur::SurModificationCheckBox() {
  if (FLecture) return;
  // Every control is read back, not just the one clicked, so one handler serves the two radio
  // buttons and the five filter boxes.
  FEtat.SetGererParInterdiction(RadioButtonadresseinterdiction->Checked());
  for (int i = 0; i < TEtatEcranParametreSecurite::NombreFiltres; ++i)
    FEtat.SetFiltre(i, CasesFiltres[std::size_t(i)]->Checked());
  AppliquerFiltrage();
  CompterLignes();
  Appliquer();
}

bool TFicheParametreSecuriteClientServeur::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  // A box's client area placed again (its caption band changed with the skin's font) or a filter
  // check box sized by the skin: the contents follow.
  if (AEvenement->type() == QEvent::Resize && FSuivisDisposition.contains(AObjet)) DisposerContenu();
  // A radio button switched with the keyboard applies at once, as a click does.
  if (AEvenement->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(AEvenement)->key() == Qt::Key_Space) {
    // Space on an enabled radio button checks it, clears the other one and applies the change. The
    // key is then consumed so the default handling does not act as well.
    for (TVmCustomRadioButton* r : {RadioButtonadresseinterdiction, RadioButtonadresseautorisation})
      if (AObjet == r && r->isEnabled()) {
        r->SetChecked(true);
        TVmCustomRadioButton* autre = r == RadioButtonadresseinterdiction ? RadioButtonadresseautorisation
                                                                          : RadioButtonadresseinterdiction;
        autre->SetCheckedSansClic(false);
        SurModificationCheckBox();
        return true;
      }
  }
  return TVmSkinFrame::eventFilter(AObjet, AEvenement);
}

void TFicheParametreSecuriteClientServeur::resizeEvent(QResizeEvent* AEvenement) {
  // The base class runs first, then the layout follows the new size.
  TVmSkinFrame::resizeEvent(AEvenement);
  Disposer();
}

// The title band and the level box across the screen; below them the three boxes of addresses at
// their designed places and widths, as high as the screen leaves.
void TFicheParametreSecuriteClientServeur::Disposer() {
  // Returns until ChargerRessourceFiche has created the controls.
  if (!KrVPanelTitre) return;
  constexpr int marge = 8;
  constexpr int ecart = 6;
  const int largeur = width();
  KrVPanelTitre->setGeometry(0, 0, largeur, 24);
  GroupBoxNiveauSecurite->setGeometry(marge, 28, std::max(0, largeur - 2 * marge), HauteurBoiteNiveau);
  // bottom() is inclusive, hence the +1. At the designed size the level box spans y 28 to 155, so
  // haut is 162 and hauteur is max(160, 458-162-4) = 292.
  const int haut = GroupBoxNiveauSecurite->geometry().bottom() + 1 + ecart;
  const int hauteur = std::max(HauteurMinBoitesAdresses, height() - haut - 4);
  // Fixed x positions 8, 256 and 504. The hidden box takes exactly the servers' box's rectangle.
  GroupBoxPrivilegiees->setGeometry(marge, haut, 240, hauteur);
  GroupBoxAddressesControlees->setGeometry(256, haut, 240, hauteur);
  GroupBoxAdresseServeur->setGeometry(504, haut, 258, hauteur);
  GroupBoxadresseorbalisnet->setGeometry(504, haut, 258, hauteur);
  DisposerContenu();
}

// Inside the boxes (client coordinates), by the sizes the boxes give their client areas and the
// sizes the skin gives the check boxes: the lists take what the other controls of their box leave.
void TFicheParametreSecuriteClientServeur::DisposerContenu() {
  // If a resize it causes reaches eventFilter while it runs, the nested call returns at once.
  if (!KrVPanelTitre || FDisposition) return;
  FDisposition = true;
  // The description takes the level client's width after x 370, never less than 120.
  const int largeurDescription = std::max(120, TailleClientSecurite(GroupBoxNiveauSecurite).width() - XDescriptionNiveau);
  LabelTitreTexteNiveauSecurite->resize(largeurDescription, LabelTitreTexteNiveauSecurite->height());
  for (QLabel* l : LignesNiveau) l->resize(largeurDescription, l->height());
  const int largeurListe = 218;
  const int client = TailleClientSecurite(GroupBoxPrivilegiees).height();
  Listes[0]->setGeometry(0, 0, largeurListe, client);
  // The controlled list starts at y 44, below the radio buttons at y 0 and 20, and takes the rest
  // of the height.
  Listes[1]->setGeometry(0, 44, largeurListe, std::max(0, client - 44));
  // From the bottom of the servers' box: the filter check boxes side by side, the label over
  // them, then the list.
  const QSize clientServeur = TailleClientSecurite(GroupBoxAdresseServeur);
  int hauteurCases = 0;
  int largeurCases = 0;
  for (int i = 0; i < 3; ++i) {
    hauteurCases = std::max(hauteurCases, CasesFiltres[std::size_t(i)]->height());
    largeurCases += CasesFiltres[std::size_t(i)]->width();
  }
  // The gap is half the spare width, kept within 0 to 12. A client width of 250 with boxes of 70,
  // 70 and 100 leaves 10, so the gap is 5.
  const int ecartCases = std::clamp((clientServeur.width() - largeurCases) / 2, 0, 12);
  // The boxes are aligned to the bottom by the tallest one.
  const int yCases = std::max(0, clientServeur.height() - hauteurCases);
  for (int i = 0, x = 0; i < 3; ++i) {
    TVmCustomCheckBox* c = CasesFiltres[std::size_t(i)];
    c->move(x, yCases);
    x += c->width() + ecartCases;
  }
  const int yInterdire = std::max(0, yCases - 20);
  Labelinterdirecesadressespour->move(0, yInterdire);
  // The label sits 20 above the boxes, and the list runs from y 20 to 4 above the label. With a
  // client height of 250 and boxes 17 high, yCases is 233, the label is at 213 and the list is 189
  // high.
  Listes[2]->setGeometry(0, 20, largeurListe, std::max(0, yInterdire - 4 - 20));
  // The hidden box: two lists one above the other, each with its label and check box.
  const int clientNet = TailleClientSecurite(GroupBoxadresseorbalisnet).height();
  // Client height 260 gives moitie 130. List 3 is at y 20 and 88 high, with its box at 110. Label
  // 2 is at 130 and list 4 at 150, also 88 high.
  const int moitie = clientNet / 2;
  Labelautoriserorbalisnet->move(0, 0);
  Listes[3]->setGeometry(0, 20, largeurListe, std::max(0, moitie - 20 - 22));
  CasesFiltres[3]->move(0, std::max(0, moitie - 20));
  Labelautoriserserviceweb->move(0, moitie);
  Listes[4]->setGeometry(0, moitie + 20, largeurListe, std::max(0, clientNet - moitie - 20 - 22));
  CasesFiltres[4]->move(0, std::max(0, clientNet - CasesFiltres[4]->height()));
  FDisposition = false;
}

void TFicheParametreSecuriteClientServeur::Actualiser() {
  // With EstActif unset, actif is false and everything is enabled. AppliquerFiltrage at the end
  // settles the filter controls, which also depend on filtering.
  const bool actif = EstActif && EstActif();
  TrackBarNiveauSecurite->setEnabled(!actif);
  RadioButtonadresseinterdiction->setEnabled(!actif);
  RadioButtonadresseautorisation->setEnabled(!actif);
  for (TVmCustomGroupBox* g : std::initializer_list<TVmCustomGroupBox*>{
           GroupBoxAdresseServeur, GroupBoxadresseorbalisnet, GroupBoxPrivilegiees, GroupBoxAddressesControlees})
    g->setEnabled(!actif);
  CaseFiltrageServeur->setEnabled(!actif);
  CaseFiltrageNet->setEnabled(!actif);
  for (TListeSecurite* l : Listes) {
    l->SetCreationPermise(!actif);
    l->SetSuppressionPermise(!actif);
  }
  AppliquerFiltrage();
}
