/*
 * Builds the rights panel of the profile screen: one group box per entry of BoitesDroits, holding
 * the check boxes and labels of ElementsDroits, with FCases indexed like ElementsDroits so that a
 * click maps back to its element. SetProfil records the profile and operator, then Remplir reads
 * the stored group and sets each box's state and enabling under FRemplissage, so no click is
 * handled meanwhile. A click goes through ClicDroit, writes the resulting rights through
 * EcrireDroits, then fills again from the base. AfficherCategorie shows one box at a time, and
 * resizeEvent gives every box the same geometry.
 */
#include "panneau_droits_profils.h"

#include "case_a_cocher.h"
#include "groupe_box.h"
#include "tables_utilisateurs.h"

#include <QLabel>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>

namespace {

// Least vertical step after a check box; a taller, wrapped box pushes the next element further
// down.
constexpr int HauteurLignePanneauDroits = 19;
constexpr int RetraitPanneauDroits = 20;
// PlacerBoites uses the larger of this and FHauteurNecessaire, cut to the panel's height.
constexpr int HauteurMaxBoitePanneauDroits = 280;

// Adds the elements of one box (of one half of "Généralités") under each other from AY.
int PlacerElementsPanneauDroits(QWidget* AParent, TypeBoiteDroits ABoite, TypePanneauDroits APanneau, int AY,
                                std::array<TVmCustomCheckBox*, ElementsDroits.size()>& ACases,
                                const std::function<void(int)>& AClic) {
  int y = AY;
  for (std::size_t i = 0; i < ElementsDroits.size(); ++i) {
    const TypeElementDroits& e = ElementsDroits[i];
    if (e.Boite != ABoite || e.Panneau != APanneau) continue;
    // Indented elements start at 30 instead of 10, and every element is 380 - x wide, so 350 when
    // indented.
    const int x = 10 + (e.Retrait ? RetraitPanneauDroits : 0);
    if (e.Genre == TypeGenreElementDroits::Case) {
      auto* c = new TVmSkinCheckBox(AParent);
      c->setObjectName(QString::fromLatin1(e.Nom));
      c->SetCaption(LegendeElementDroits(e));
      // The box sizes itself to its caption: a caption wider than the line goes on two lines
      // instead of being cut at the box's edge.
      const bool large = c->width() > 380 - x;
      c->setGeometry(x, y, 380 - x, 17);
      if (large) c->SetWordWrap(true);
      // The handler receives i, the element's index in ElementsDroits, which is also its slot in
      // ACases.
      QObject::connect(c, &TVmCustomCBRB::Clicked, AParent, [AClic, i] { AClic(int(i)); });
      ACases[i] = c;
      y += std::max(HauteurLignePanneauDroits, c->height() + 2);
    } else {
      auto* l = new QLabel(LireChaine(e.Legende), AParent);
      l->setObjectName(QString::fromLatin1(e.Legende.Identifiant));
      // Explanations wrap over 30 pixels; the other label kinds are bold on one 17-pixel line.
      const bool explication = e.Genre == TypeGenreElementDroits::Explication;
      l->setWordWrap(explication);
      if (e.Genre != TypeGenreElementDroits::Explication) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
      }
      const int h = explication ? 30 : 17;
      l->setGeometry(x, y, 380 - x, h);
      y += h + 2;
    }
  }
  // The y below the last element placed, used by the caller as a height or as the next position.
  return y;
}

}  // namespace

TPanneauDroitsProfils::TPanneauDroitsProfils(QWidget* AParent) : QWidget(AParent) {
  LireGroupe = [](uint32_t n, TypeGroupeUtilisateurs& g) {
    TXiGroupeUtilisateurs* t = GetTableGroupeUtilisateurs();
    // Number 0 never reads, so no profile leaves the panel unfilled.
    return n != 0 && t && t->EssayerLire(n, g);
  };
  SansAffectation = [](uint32_t n) {
    TXiAffectationUtilisateur* t = GetTableAffectationUtilisateur();
    // Without an assignments table, a profile counts as unused.
    return !t || t->EstGroupeSansAffectation(n);
  };
  EcrireDroits = [](uint32_t n, const QByteArray& d) { return ModifierDroitsOctetsGroupe(n, d); };
  Construire();
}

void TPanneauDroitsProfils::Construire() {
  const auto clic = [this](int i) { CliquerCase(i); };
  for (const TypeDescriptionBoiteDroits& d : BoitesDroits) {
    auto* b = new TVmSkinGroupBox(this);
    b->setObjectName(QString::fromLatin1(d.Nom));
    b->SetCaption(LireChaine(d.Legende));
    b->resize(400, HauteurMaxBoitePanneauDroits);
    int y = 22;
    // The modification half of "Généralités" goes into two sub-panels, each laid out from 0:
    // PanelModif, then the shared elements below it, so that AfficherCategorie can hide the first
    // and move the second up.
    if (d.Boite == TypeBoiteDroits::GeneraliteModif) {
      PanelModif = new QWidget(b);
      PanelModif->setObjectName(QStringLiteral("PanelModif"));
      const int hModif = PlacerElementsPanneauDroits(PanelModif, d.Boite, TypePanneauDroits::Modif, 0, FCases, clic);
      PanelModif->setGeometry(0, y, 400, hModif);
      PanelModifEtConsult = new QWidget(b);
      PanelModifEtConsult->setObjectName(QStringLiteral("PanelModifEtConsult"));
      const int hCommun =
          PlacerElementsPanneauDroits(PanelModifEtConsult, d.Boite, TypePanneauDroits::ModifEtConsult, 0, FCases, clic);
      PanelModifEtConsult->setGeometry(0, y + hModif, 400, hCommun);
      FHauteurNecessaire = std::max(FHauteurNecessaire, y + hModif + hCommun + 8);
    } else {
      y = PlacerElementsPanneauDroits(b, d.Boite, TypePanneauDroits::Aucun, y, FCases, clic);
    }
    if (d.AvecNote) {
      auto* note = new QLabel(LireChaine(ProfilsUtilisateurs_RS_NoteEtoile), b);
      note->setObjectName(QStringLiteral("LabelNote"));
      note->setWordWrap(true);
      note->setGeometry(10, y + 4, 380, 30);
      y += 4 + 30;
    }
    FHauteurNecessaire = std::max(FHauteurNecessaire, y + 8);
    // Every box starts hidden; only AfficherCategorie shows one.
    b->hide();
    FBoites[std::size_t(d.Boite)] = b;
  }
}

void TPanneauDroitsProfils::SetProfil(uint32_t ANumero, bool AEstSuperviseur) {
  FNumero = ANumero;
  FEstSuperviseur = AEstSuperviseur;
  Remplir();
}

bool TPanneauDroitsProfils::Remplir() {
  // FGroupe is reset, but the check boxes keep the states they had.
  if (FNumero == 0 || !LireGroupe || !LireGroupe(FNumero, FGroupe)) {
    FGroupe = TypeGroupeUtilisateurs{};
    return false;
  }
  FAffiches = DroitsAffichesProfil(FGroupe.Autorisations, TableauEnDroits(FGroupe.Droits));
  const bool modifiable =
      ProfilModifiable(FGroupe.Autorisations, FEstSuperviseur, SansAffectation ? SansAffectation(FNumero) : true);
  FRemplissage = true;
  for (std::size_t i = 0; i < ElementsDroits.size(); ++i) {
    TVmCustomCheckBox* c = FCases[i];
    if (!c) continue;
    c->SetCheckedSansClic(FAffiches.Contient(ElementsDroits[i].Droit));
    c->setEnabled(CaseDroitActive(ElementsDroits[i], modifiable, FAffiches));
  }
  FRemplissage = false;
  return true;
}

void TPanneauDroitsProfils::AfficherCategorie(uint8_t AGenre) {
  for (TVmSkinGroupBox* b : FBoites) b->hide();
  // With no profile, every box stays hidden.
  if (FNumero == 0) return;
  const bool modif = ProfilDeModification(FGroupe.Autorisations);
  TVmSkinGroupBox* b = Boite(BoiteCategorie(AGenre, modif));
  if (b == Boite(TypeBoiteDroits::GeneraliteModif)) {
    PanelModif->setVisible(modif);
    // The shared panel sits below PanelModif for a modification profile, and otherwise takes its
    // place.
    PanelModifEtConsult->move(0, modif ? PanelModif->y() + PanelModif->height() : PanelModif->y());
  }
  b->show();
}

void TPanneauDroitsProfils::CliquerCase(int AIndexElement) {
  // Ignores clicks raised while Remplir sets states, and clicks with no profile.
  if (FRemplissage || FNumero == 0) return;
  TVmCustomCheckBox* c = Case(AIndexElement);
  const TypeElementDroits& e = ElementsDroits[std::size_t(AIndexElement)];
  TypeGroupeUtilisateurs groupe;
  // The group is read again from the base, not taken from FGroupe, so the click works on what is
  // stored now.
  if (!c || !c->isEnabled() || !LireGroupe || !LireGroupe(FNumero, groupe)) return;
  // The index of the check box carrying right 62 (-1 when none); whether it is enabled goes to
  // ClicDroit.
  int case62 = -1;
  for (std::size_t i = 0; i < ElementsDroits.size(); ++i)
    if (ElementsDroits[i].Droit == 62 && FCases[i]) case62 = int(i);
  const bool actif62 = case62 >= 0 && FCases[std::size_t(case62)]->isEnabled();
  const TypeResultatClicDroit r =
      ClicDroit(groupe.Autorisations, TableauEnDroits(groupe.Droits), e.Droit, c->Checked(), actif62);
  // When ClicDroit refuses an uncheck, the box is checked again without raising another click.
  if (r.RemettreCochee) c->SetCheckedSansClic(true);
  // Writing may show a refusal, whose box pumps events: the panel may go meanwhile.
  QPointer<TPanneauDroitsProfils> moi(this);
  if (r.Ecrire && EcrireDroits) EcrireDroits(FNumero, DroitsEnTableau(r.Droits));
  // Refills even when nothing was written, so linked rights and a refused write show as stored.
  if (moi) Remplir();
}

void TPanneauDroitsProfils::resizeEvent(QResizeEvent* AEvenement) {
  QWidget::resizeEvent(AEvenement);
  PlacerBoites();
}

void TPanneauDroitsProfils::PlacerBoites() {
  // Example: a 600-pixel-wide panel gives boxes 590 wide, and never less than 100.
  const int largeur = qMax(100, width() - 10);
  // Example: with 320 needed, a 500-pixel-high panel gives boxes 320 high, and a 250-pixel one
  // gives 250.
  const int hauteur = qMin(height(), qMax(HauteurMaxBoitePanneauDroits, FHauteurNecessaire));
  for (TVmSkinGroupBox* b : FBoites) b->setGeometry(0, 0, largeur, hauteur);
}
