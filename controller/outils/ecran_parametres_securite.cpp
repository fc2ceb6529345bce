/*
 * Builds and drives the security settings form: a four-step level slider, a choice between
 * managing controlled addresses by ban or by authorisation, an application-filtering box with its
 * checkboxes, and five editable lists of address ranges. Every change goes into FEtat first.
 * Appliquer then turns the whole state into text with ConstruireTexte and hands it to
 * FGestionnaire, which feeds SurModification when set and otherwise writes to Parametres.
 * LireTexte does the reverse, filling FEtat and the controls from text while FLecture is set, so
 * the handlers that would write back return early. Actualiser and AppliquerFiltrage decide which
 * controls may be edited, from EstActif and the filtering state.
 */
#include "ecran_parametres_securite.h"

#include "case_a_cocher.h"
#include "controles_pack.h"
#include "groupe_box.h"
#include "liste_securite.h"
#include "panel_titre.h"
#include "parametres_securite.h"
#include "pile_gestion_message_simple.h"

#include <QKeyEvent>
#include <QLabel>

namespace {
constexpr TColor VertSecurite = 0x008000;   // RGB (0, 128, 0)
constexpr TColor BleuSecurite = 0xFF0000;   // RGB (0, 0, 255)
constexpr TColor RougeSecurite = 0x0000FF;  // RGB (255, 0, 0)
constexpr TColor GrisSecurite = 0x808080;

// Each label is created with its parent, which owns it, so callers may drop the returned pointer,
// as the static captions do.
QLabel* LibelleSecurite(QWidget* AParent, const QString& ATexte, const QRect& AGeometrie) {
  auto* l = new QLabel(ATexte, AParent);
  l->setGeometry(AGeometrie);
  return l;
}
}  // namespace

TFicheParametreSecuriteClientServeur::TFicheParametreSecuriteClientServeur(QWidget* AParent) : TVmSkinFrame(AParent) {}

// List 1 holds the controlled addresses, whose kind follows the ban-or-authorisation choice kept
// in FEtat. Every other index takes a fixed kind from GenresListes. AIndex is used here only with
// the indexes of Listes, 0 to 4.
int32_t TFicheParametreSecuriteClientServeur::GenreListe(int AIndex) const {
  return AIndex == 1 ? FEtat.GenreListeControlee() : TEtatEcranParametreSecurite::GenresListes[std::size_t(AIndex)];
}

bool TFicheParametreSecuriteClientServeur::ChargerRessourceFiche() {
  resize(770, 470);
  KrVPanelTitre = new TVmSkinPanelTitre(this);
  KrVPanelTitre->setGeometry(0, 0, 770, 24);
  KrVPanelTitre->SetCaption(QStringLiteral(" Paramètres de sécurité"));
  KrVPanelTitre->SetIdentifiantAide(QStringLiteral("MFicheParametresSecurite"));

  GroupBoxNiveauSecurite = new TVmSkinGroupBox(this);
  GroupBoxNiveauSecurite->SetCaption(QStringLiteral("Contrôle des adresses IP non privilégiées"));
  GroupBoxNiveauSecurite->setGeometry(8, 30, 754, 140);
  QWidget* niveau = GroupBoxNiveauSecurite->Client();
  // The four captions sit 90 pixels apart, at x = 2, 92, 182 and 272, above the slider. The
  // slider's range 1 to 4 maps value n to caption n − 1.
  const char* libelles[4] = {"Désactivé", "Faible", "Moyen", "Élevé"};
  for (int i = 0; i < 4; ++i) {
    TextesNiveaux[std::size_t(i)] =
        LibelleSecurite(niveau, QString::fromUtf8(libelles[i]), QRect(2 + i * 90, 2, 90, 16));
    TextesNiveaux[std::size_t(i)]->setAlignment(Qt::AlignCenter);
  }
  TrackBarNiveauSecurite = new TVmbsSkinSlider(niveau);
  TrackBarNiveauSecurite->setOrientation(Qt::Horizontal);
  TrackBarNiveauSecurite->setRange(1, 4);
  TrackBarNiveauSecurite->setPageStep(1);
  TrackBarNiveauSecurite->setTickPosition(QSlider::TicksBelow);
  TrackBarNiveauSecurite->setGeometry(30, 22, 300, 28);
  LabelTitreTexteNiveauSecurite = LibelleSecurite(niveau, QString(), QRect(370, 0, 360, 16));
  QFont gras = LabelTitreTexteNiveauSecurite->font();
  gras.setBold(true);
  LabelTitreTexteNiveauSecurite->setFont(gras);
  // Three wrapped description lines, each 30 pixels high at y = 18, 48 and 78, are filled by
  // AfficherNiveau.
  for (int i = 0; i < 3; ++i) {
    LignesNiveau[std::size_t(i)] = LibelleSecurite(niveau, QString(), QRect(370, 18 + i * 30, 360, 30));
    LignesNiveau[std::size_t(i)]->setWordWrap(true);
  }

  GroupBoxPrivilegiees = new TVmSkinGroupBox(this);
  GroupBoxPrivilegiees->SetCaption(QStringLiteral("Adresses privilégiées"));
  GroupBoxPrivilegiees->setGeometry(8, 176, 240, 290);
  GroupBoxAddressesControlees = new TVmSkinGroupBox(this);
  GroupBoxAddressesControlees->SetCaption(QStringLiteral("Adresses contrôlées"));
  GroupBoxAddressesControlees->setGeometry(256, 176, 240, 290);
  QWidget* controlees = GroupBoxAddressesControlees->Client();
  RadioButtonadresseinterdiction = new TVmSkinRadioButton(controlees);
  RadioButtonadresseinterdiction->SetCaption(QStringLiteral("Gérer les adresses par interdiction"));
  RadioButtonadresseinterdiction->setGeometry(0, 0, 220, 17);
  RadioButtonadresseautorisation = new TVmSkinRadioButton(controlees);
  RadioButtonadresseautorisation->SetCaption(QStringLiteral("Gérer les adresses par autorisation"));
  RadioButtonadresseautorisation->setGeometry(0, 20, 220, 17);
  // Ban is the default choice until LireTexte reads the saved one.
  RadioButtonadresseinterdiction->SetCheckedSansClic(true);

  // The two filtering boxes share one geometry. The second is hidden at once, so only this one is
  // seen; its three checkboxes take indexes 0 to 2 of CasesFiltres.
  GroupBoxAdresseServeur = new TVmSkinCheckBoxGroupBox(this);
  GroupBoxAdresseServeur->SetCaption(QStringLiteral("Filtrage des applications"));
  GroupBoxAdresseServeur->setGeometry(504, 176, 258, 290);
  CaseFiltrageServeur = GroupBoxAdresseServeur->CaseTitre();
  QWidget* serveur = GroupBoxAdresseServeur->Client();
  LibelleSecurite(serveur, QStringLiteral("Connecter Ob Serveur uniquement depuis :"), QRect(0, 0, 236, 16));
  LibelleSecurite(serveur, QStringLiteral("Interdire ces adresses pour") + QStringLiteral(" :"), QRect(0, 208, 236, 16));
  const char* filtres[3] = {"Ob.net", "ObClient", "ObServiceWeb"};
  for (int i = 0; i < 3; ++i) {
    auto* c = new TVmSkinCheckBox(serveur);
    c->SetCaption(QString::fromLatin1(filtres[i]));
    c->setGeometry(i * 70, 228, i == 2 ? 96 : 68, 17);
    CasesFiltres[std::size_t(i)] = c;
  }
  GroupBoxadresseorbalisnet = new TVmSkinCheckBoxGroupBox(this);
  GroupBoxadresseorbalisnet->SetCaption(QStringLiteral("Filtrage des applications"));
  GroupBoxadresseorbalisnet->setGeometry(504, 176, 258, 290);
  CaseFiltrageNet = GroupBoxadresseorbalisnet->CaseTitre();
  QWidget* net = GroupBoxadresseorbalisnet->Client();
  LibelleSecurite(net, QStringLiteral("Connecter Ob.net uniquement depuis :"), QRect(0, 0, 236, 16));
  LibelleSecurite(net, QStringLiteral("Connecter ObServiceWeb uniquement :"), QRect(0, 128, 236, 16));
  // Indexes 3 and 4 get neither caption nor geometry, in a box that stays hidden.
  for (int i = 3; i < 5; ++i) CasesFiltres[std::size_t(i)] = new TVmSkinCheckBox(net);
  GroupBoxadresseorbalisnet->hide();

  // List 0 fills the privileged box and list 1 sits below the two radio buttons. List 2 goes in
  // the visible filtering box, and lists 3 and 4 in the hidden one.
  QWidget* parents[5] = {GroupBoxPrivilegiees->Client(), controlees, serveur, net, net};
  const QRect places[5] = {QRect(0, 0, 218, 250), QRect(0, 44, 218, 206), QRect(0, 20, 218, 184),
                           QRect(0, 20, 218, 100), QRect(0, 148, 218, 100)};
  for (int i = 0; i < 5; ++i) {
    Listes[std::size_t(i)] = new TListeSecurite(parents[i]);
    Listes[std::size_t(i)]->setGeometry(places[i]);
    RelierListe(i);
  }

  // Every control applies the change it makes, by mouse or by keyboard.
  for (TVmCustomRadioButton* r : {RadioButtonadresseinterdiction, RadioButtonadresseautorisation}) {
    QObject::connect(r, &TVmCustomCBRB::Clicked, this, [this] { SurModificationCheckBox(); });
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
  QObject::connect(TrackBarNiveauSecurite, &QSlider::valueChanged, this, [this](int v) { ChangerLeNiveauDeSecurite(v); });

  // The slider is set while FLecture is true, so ChangerLeNiveauDeSecurite ignores this
  // valueChanged. FEtat keeps its own level, which AfficherNiveau then shows.
  FLecture = true;
  TrackBarNiveauSecurite->setValue(3);
  FLecture = false;
  AfficherNiveau();
  AppliquerFiltrage();
  // The saved text is read before FGestionnaire exists, so Appliquer returns early and loading
  // never writes the text back.
  if (Parametres) LireTexte(Parametres->GetTexteParametres());
  // When neither SurModification nor Parametres is set, the built text is dropped.
  FGestionnaire = [this](const QString& t) {
    if (SurModification) {
      SurModification(t);
    } else if (Parametres) {
      Parametres->SetTexteParametres(t);
      Parametres->ActualiserTimerJournal();
    }
  };
  Actualiser();
  return true;
}

void TFicheParametreSecuriteClientServeur::RelierListe(int AIndex) {
  TListeSecurite* liste = Listes[std::size_t(AIndex)];
  liste->SetAvecLigneCreation(true);
  liste->SetCreationPermise(true);
  liste->SetSuppressionPermise(true);
  liste->SetColonnes({{QStringLiteral("ColIp1"), 100, QStringLiteral("De"), QString()},
                      {QStringLiteral("ColIp2"), 100, QStringLiteral("A"), QString()}});
  // The creation row shows the start address typed so far, or a placeholder when none is pending.
  liste->OnTexteCreation = [this] {
    return FEtat.DebutEnAttente().isEmpty() ? QStringLiteral("< Nouvelle adresse >") : FEtat.DebutEnAttente();
  };
  // The end cell's editor starts prefilled with the pending start address; the start cell's editor
  // starts empty.
  liste->OnTexteInitialEdition = [this](int ACol) { return ACol == 1 ? FEtat.DebutEnAttente() : QString(); };
  liste->OnAbandonEdition = [this] { FEtat.AnnulerSaisie(); };
  // The colour comes from the list's kind: 2 is green, 3 blue, 4 red. Any other kind is green
  // while filtering is on and grey otherwise.
  liste->OnCellule = [this, AIndex](int ACol, int ALigne) {
    TypeCelluleListeSecurite c;
    const auto lignes = FEtat.Lignes(GenreListe(AIndex));
    if (ALigne < int(lignes.size())) c.Texte = ACol == 0 ? lignes[std::size_t(ALigne)].IP1 : lignes[std::size_t(ALigne)].IP2;
    c.Gras = true;
    const int32_t genre = GenreListe(AIndex);
    c.Couleur = genre == 2 ? VertSecurite : genre == 3 ? BleuSecurite : genre == 4 ? RougeSecurite
                : FEtat.Filtrage() ? VertSecurite : GrisSecurite;
    return c;
  };
  liste->OnEditionCellule = [this, AIndex](int ACol, const QString& ATexte) {
    using R = TEtatEcranParametreSecurite::TypeResultatSaisie;
    // Column 0 only records the start address. Returning true moves the editor to column 1;
    // returning false after an invalid entry ends the entry.
    if (ACol == 0) {
      if (FEtat.SaisirDebut(ATexte) == R::Invalide) {
        Message(LireChaine(RS_AdresseInvalide));
        return false;
      }
      return true;
    }
    // SaisirFin adds the range, and on success the counts and text are refreshed. Both outcomes
    // return false, which ends the entry, since no third cell follows.
    const R r = FEtat.SaisirFin(GenreListe(AIndex), ATexte);
    if (r == R::Invalide || r == R::SansDebut) {
      Message(LireChaine(RS_AdresseInvalide));
      return false;
    }
    CompterLignes();
    Appliquer();
    return false;
  };
  liste->OnSuppression = [this, AIndex](int ALigne) {
    if (!FEtat.Supprimer(GenreListe(AIndex), ALigne)) return;
    CompterLignes();
    Appliquer();
  };
}

void TFicheParametreSecuriteClientServeur::LireTexte(const QString& ATexte) {
  // FLecture stays set while the controls are filled, so their handlers and the slider's
  // valueChanged do not write back into FEtat or the saved text.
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
  // The display refreshes come after FLecture is cleared. Appliquer is not called, so reading
  // never emits text.
  AfficherNiveau();
  CompterLignes();
  AppliquerFiltrage();
}

void TFicheParametreSecuriteClientServeur::Message(const QString& ATexte) {
  if (OnMessage)
    OnMessage(ATexte);
  else
    AfficherMessageSimple(true, ATexte, QString(), GMS_Information, 0);
}

void TFicheParametreSecuriteClientServeur::Appliquer() {
  // Nothing is written while the controls are being filled or before the handler exists.
  if (FLecture || !FGestionnaire) return;
  FGestionnaire(FEtat.ConstruireTexte());
}

void TFicheParametreSecuriteClientServeur::AppliquerFiltrage() {
  // Filtering is on when either box's title checkbox is checked. Lists 2 to 4 and all five
  // checkboxes are editable only then, and only while EstActif is unset or returns false. Lists 0
  // and 1 are not touched here.
  const bool filtrage = CaseFiltrageServeur->Checked() || CaseFiltrageNet->Checked();
  const bool modifiable = !(EstActif && EstActif());
  for (int i = 2; i < 5; ++i) Listes[std::size_t(i)]->setEnabled(filtrage && modifiable);
  for (TVmCustomCheckBox* c : CasesFiltres) c->setEnabled(filtrage && modifiable);
  // Every list is repainted because the colours depend on the filtering flag.
  for (TListeSecurite* l : Listes) l->update();
}

void TFicheParametreSecuriteClientServeur::CompterLignes() {
  // Row counts come from FEtat by list kind. They must be recounted after any change that adds,
  // removes or reclassifies ranges, such as switching list 1's kind.
  for (int i = 0; i < 5; ++i) Listes[std::size_t(i)]->SetNombreLignes(int(FEtat.Lignes(GenreListe(i)).size()));
}

void TFicheParametreSecuriteClientServeur::AfficherNiveau() {
  const int niveau = FEtat.Niveau();
  for (int i = 0; i < 4; ++i) {
    QLabel* l = TextesNiveaux[std::size_t(i)];
    QFont f = l->font();
    // Caption n − 1 is bold for level n; at level 1 the first caption is also shown in red.
    f.setBold(i + 1 == niveau);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, i == 0 && niveau == 1 ? QColor(255, 0, 0) : QColor(0, 0, 0));
    l->setPalette(p);
  }
  // The title and three lines of the description come from DescriptionNiveauSecurite, and each
  // line is prefixed with a dash.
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
  // The whole control state is read back, not only the control clicked, so every radio button or
  // checkbox click gives the same result.
  FEtat.SetGererParInterdiction(RadioButtonadresseinterdiction->Checked());
  for (int i = 0; i < TEtatEcranParametreSecurite::NombreFiltres; ++i)
    FEtat.SetFiltre(i, CasesFiltres[std::size_t(i)]->Checked());
  AppliquerFiltrage();
  CompterLignes();
  Appliquer();
}

bool TFicheParametreSecuriteClientServeur::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  // A radio button switched with the keyboard applies at once, as a click does.
  if (AEvenement->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(AEvenement)->key() == Qt::Key_Space) {
    for (TVmCustomRadioButton* r : {RadioButtonadresseinterdiction, RadioButtonadresseautorisation})
      if (AObjet == r && r->isEnabled()) {
        // The pressed button is checked and the other cleared, then the state is read as for a
        // click. Returning true keeps the Space from reaching the button's default handling.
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

void TFicheParametreSecuriteClientServeur::Actualiser() {
  // While EstActif returns true, every setting control is disabled and the lists refuse creation
  // and deletion. AppliquerFiltrage then reapplies the filtering rule to lists 2 to 4 and the
  // checkboxes.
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
