#include "fiche_profils_messagerie.h"

#include "exceptions.h"
#include "gestion_skin.h"
#include "interlocuteur.h"
#include "pile_gestion_message_simple.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

#include <memory>

namespace {

constexpr int LargeurListeProfils = 200;
constexpr int HauteurLigneProfil = 22;

}  // namespace

TFicheGestionProfilsMessagerie::TFicheGestionProfilsMessagerie(QWidget* AParent) : TVmSkinFormArrondie(AParent) {}

void TFicheGestionProfilsMessagerie::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  SetCaption(LireChaine(FicheGestionProfilsMessagerie_RS_Titre));
  QWidget* client = Client();

  PanelListe = new QWidget(client);
  EtiquetteFenetreMessagerie(PanelListe, LireChaine(FicheGestionProfilsMessagerie_RS_Nom), 4, 4, true);
  EditCreation = new TVmbsSkinEdit(PanelListe);
  EditCreation->setMaxLength(LongueurMaxNom);
  EditCreation->setPlaceholderText(QStringLiteral("< %1 >").arg(LireChaine(FicheGestionProfilsMessagerie_RS_Nouveau)));
  EditCreation->setToolTip(LireChaine(FicheGestionProfilsMessagerie_RS_Nouveau));
  QObject::connect(EditCreation, &QLineEdit::returnPressed, this, [this] {
    const QString nom = EditCreation->text();
    EditCreation->clear();
    CreerProfil(nom);
  });
  DefilementProfils = new TVmbsSkinScrollBox(PanelListe);
  DefilementProfils->setFrameShape(QFrame::NoFrame);
  DefilementProfils->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  DefilementProfils->setVerticalScrollBar(new TVmbsSkinScrollBar(Qt::Vertical));
  DefilementProfils->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ListeProfils = new QWidget;
  ListeProfils->setAutoFillBackground(false);
  DefilementProfils->setWidget(ListeProfils);
  DefilementProfils->viewport()->setAutoFillBackground(false);

  PanelParametres = new TVmbsSkinPanel(client);
  LabelSelectionner =
      EtiquetteFenetreMessagerie(PanelParametres, LireChaine(FicheGestionProfilsMessagerie_RS_Selectionner), 12, 12);
  LabelNomProfil = EtiquetteFenetreMessagerie(
      PanelParametres, LireChaine(FicheGestionProfilsMessagerie_RS_Nom) + QStringLiteral(" :"), 12, 12);
  EditNomProfil = new TVmbsSkinEdit(PanelParametres);
  EditNomProfil->setMaxLength(LongueurMaxNom);
  EditNomProfil->setGeometry(60, 8, 250, 21);
  QObject::connect(EditNomProfil, &QLineEdit::editingFinished, this, [this] {
    if (FSelection >= 0 && EditNomProfil->text() != FAffichage.Lignes()[size_t(FSelection)].Profil.Nom)
      RenommerSelection(EditNomProfil->text());
  });
  BtnSupprimer = BoutonFenetreMessagerie(PanelParametres, LireChaine(FicheGestionProfilsMessagerie_RS_Supprimer));
  QObject::connect(BtnSupprimer, &QPushButton::clicked, this, [this] { SupprimerSelection(); });
  FrameParametres = CreerFrame<TFrameParametresMessagerie>(PanelParametres);
  FrameParametres->move(8, 38);
  const int largeurParametres = FrameParametres->width() + 16;
  const int hauteurParametres = FrameParametres->height() + 46;
  PanelParametres->setGeometry(LargeurListeProfils + 8, 4, largeurParametres, hauteurParametres);
  BtnSupprimer->move(largeurParametres - 8 - BtnSupprimer->width(), 6);
  PanelListe->setGeometry(4, 4, LargeurListeProfils, hauteurParametres);
  EditCreation->setGeometry(4, 22, LargeurListeProfils - 8, 21);
  DefilementProfils->setGeometry(4, 46, LargeurListeProfils - 8, hauteurParametres - 50);

  PanelBoutons = new QWidget(client);
  const int largeur = PanelParametres->x() + largeurParametres + 4;
  PanelBoutons->setGeometry(4, PanelParametres->y() + hauteurParametres + 4, largeur - 8, 33);
  BtnAnnuler = BoutonFenetreMessagerie(PanelBoutons, QStringLiteral("Annuler"));
  BtnAnnuler->SetModalResult(mrCancel);
  BtnValider = BoutonFenetreMessagerie(PanelBoutons, QStringLiteral("Valider"));
  BtnValider->move(PanelBoutons->width() - BtnValider->width(), 4);
  BtnAnnuler->move(BtnValider->x() - 6 - BtnAnnuler->width(), 4);
  QObject::connect(BtnValider, &QPushButton::clicked, this, [this] { Valider(); });
  AjusterClientFenetreMessagerie(this, largeur, PanelBoutons->y() + PanelBoutons->height() + 4);
  AfficherSelection();
}

void TFicheGestionProfilsMessagerie::Remplir(const TArrayProfilMessagerie& AProfils) {
  FAffichage.Remplir(AProfils);
  FSelection = -1;
  RafraichirListe();
  AfficherSelection();
}

void TFicheGestionProfilsMessagerie::RafraichirListe() {
  for (TVmbsSkinButton* b : FBoutons) b->deleteLater();
  FBoutons.clear();
  const std::vector<int> ordre = FAffichage.OrdreAffichage();
  // As tall as its rows: the scroll box shows a bar when they do not fit, and the rows then leave
  // room for it.
  const int hauteur = std::max(0, int(ordre.size()) * (HauteurLigneProfil + 2) - 2);
  const int barre = hauteur > DefilementProfils->height() ? DefilementProfils->verticalScrollBar()->sizeHint().width() : 0;
  const int largeur = DefilementProfils->width() - barre;
  ListeProfils->resize(largeur, hauteur);
  int y = 0;
  for (int ligne : ordre) {
    const TypeProfilMessagerie& p = FAffichage.Lignes()[size_t(ligne)].Profil;
    auto* b = new TVmbsSkinButton(ListeProfils);
    b->UseSkinSize = false;
    b->SetCaption(p.Nom);
    b->setToolTip(p.Nom);  // the row's hint: its name
    b->SetGroupIndex(1);
    b->SetDown(ligne == FSelection);
    b->setGeometry(0, y, ListeProfils->width(), HauteurLigneProfil);
    b->setProperty("ligne", ligne);
    QObject::connect(b, &QPushButton::clicked, this, [this, ligne] { Selectionner(ligne); });
    b->show();
    FBoutons.push_back(b);
    y += HauteurLigneProfil + 2;
  }
}

void TFicheGestionProfilsMessagerie::AfficherSelection(bool ACadre) {
  const bool avec = FSelection >= 0 && FSelection < int(FAffichage.Lignes().size());
  LabelSelectionner->setVisible(!avec);
  LabelNomProfil->setVisible(avec);
  EditNomProfil->setVisible(avec);
  BtnSupprimer->setVisible(avec);
  FrameParametres->setVisible(avec);
  if (!avec) return;
  const TypeProfilMessagerie& p = FAffichage.Lignes()[size_t(FSelection)].Profil;
  EditNomProfil->setText(p.Nom);
  if (ACadre) FrameParametres->EcrireServeur(p.Parametres);
  for (TVmbsSkinButton* b : FBoutons) {
    const bool choisi = b->property("ligne").toInt() == FSelection;
    b->SetDown(choisi);
    if (choisi) DefilementProfils->ensureWidgetVisible(b, 0, 0);
  }
}

void TFicheGestionProfilsMessagerie::ValiderCadre() {
  if (FSelection < 0 || FSelection >= int(FAffichage.Lignes().size())) return;
  TypeParametresSmtp cadre;
  FrameParametres->LireServeur(cadre);  // a port that is not a number raises
  FAffichage.ValiderParametres(FSelection, cadre);
}

void TFicheGestionProfilsMessagerie::Selectionner(int ALigne) {
  if (ALigne == FSelection) return;
  try {
    ValiderCadre();
  } catch (const Exception& e) {
    // The row stays selected until its port is a number.
    FrameParametres->EditPortSmtp->setFocus();
    if (OnMessage) OnMessage(QString(), e.Message(), false);
    AfficherSelection();
    return;
  }
  FSelection = ALigne < int(FAffichage.Lignes().size()) ? ALigne : -1;
  AfficherSelection();
}

void TFicheGestionProfilsMessagerie::CreerProfil(const QString& ANom) {
  try {
    ValiderCadre();
  } catch (const Exception& e) {
    if (OnMessage) OnMessage(QString(), e.Message(), false);
    return;
  }
  bool existant = false;
  const int ligne = FAffichage.Creer(ANom.left(LongueurMaxNom), existant);
  if (existant && OnMessage) OnMessage(QString(), LireChaine(FicheGestionProfilsMessagerie_RS_NomExistant), false);
  if (ligne >= 0) FSelection = ligne;
  RafraichirListe();
  AfficherSelection();
}

void TFicheGestionProfilsMessagerie::RenommerSelection(const QString& ANom) {
  if (FSelection < 0) return;
  bool existant = false;
  FAffichage.Renommer(FSelection, ANom.left(LongueurMaxNom), existant);
  if (existant && OnMessage) OnMessage(QString(), LireChaine(FicheGestionProfilsMessagerie_RS_NomExistant), false);
  RafraichirListe();
  // The same row stays selected: what is typed in the frame stays, to be committed with the rest.
  AfficherSelection(false);
}

void TFicheGestionProfilsMessagerie::SupprimerSelection() {
  if (FSelection < 0) return;
  FAffichage.Supprimer(FSelection);
  FSelection = -1;
  RafraichirListe();
  AfficherSelection();
}

void TFicheGestionProfilsMessagerie::Valider() {
  try {
    ValiderCadre();
  } catch (const Exception& e) {
    FrameParametres->EditPortSmtp->setFocus();
    if (OnMessage) OnMessage(QString(), e.Message(), false);
    return;
  }
  done(mrOk);
}

void TFicheGestionProfilsMessagerie::keyPressEvent(QKeyEvent* AEvenement) {
  if (AEvenement->key() == Qt::Key_Delete && FSelection >= 0 && !EditNomProfil->hasFocus() &&
      !EditCreation->hasFocus() && !FrameParametres->isAncestorOf(focusWidget())) {
    SupprimerSelection();
    return;
  }
  TVmSkinFormArrondie::keyPressEvent(AEvenement);
}

void EditerProfilsMessagerie(IServiceProfilsMessagerie* AService, const TypeMessageFenetreMessagerie& AMessage) {
  if (AService == nullptr) return;
  std::unique_ptr<TFicheGestionProfilsMessagerie> fiche(
      static_cast<TFicheGestionProfilsMessagerie*>(ClasseFiche<TFicheGestionProfilsMessagerie>()(nullptr)));
  if (const TRef<IGestionSkin> gestion = GetGestionSkin()) gestion->AppliquerSkin(fiche.get(), 1);
  fiche->OnMessage = AMessage;
  fiche->Remplir(AService->RecupererListe());
  if (fiche->exec() != mrOk) return;
  const QString echecs = AppliquerModificationsProfils(AService, fiche->Affichage());
  if (!echecs.isEmpty() && AMessage) AMessage(QString(), echecs, false);
}

void EditerProfilsMessagerie() {
  TListeProxiesServicesInvocables* liste = GetListeProxiesInterlocuteur(8);
  if (liste == nullptr) return;
  const TRef<IServiceProfilsMessagerie> service = GetServiceProfilsMessagerie(liste);
  EditerProfilsMessagerie(service.get());
}
