#include "selec_liste.h"

#include "comparaison_textes.h"
#include "fantome.h"
#include "hint.h"
#include "jeux_couleurs.h"
#include "objets/objet_serialisable.h"

#include <algorithm>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWheelEvent>

#include <cmath>

void DeclarerChainesListeSelec() {
  TCatalogueChaines::Declarer({&VmListeSelec_RS_Nouveau, &VmListeSelec_RS_LabelPar});
}

void TContenuSelec::GetHint(TListeSelec* L, int AColonne, QString& ATexte, int ALigne) {
  if (ALigne < 0) {
    GetTexteGroupe(L, AColonne, ATexte);
    return;
  }
  bool lecture = LectureSeule(L, ALigne);
  GetTexte(L, AColonne, ATexte, lecture, ALigne);
}

void TContenuSelecStrings::GetTexte(TListeSelec*, int, QString& ATexte, bool&, int ALigne) {
  ATexte = FLignes != nullptr && ALigne >= 0 && ALigne < FLignes->size() ? FLignes->at(ALigne) : QString();
}

// ---- the model ---------------------------------------------------------------------------------

int TModeleSelec::EtatLigne(int ALigne) const {
  if (ALigne < 0) return EtatGlobalCourant;
  if (Selection.Contains(ALigne)) return 1;
  if (Deselection.Contains(ALigne)) return 0;
  return Contenu ? Contenu->EtatParDefaut(Liste, ALigne) : 0;
}

void TModeleSelec::DecocherIncompatibles(int ALigne) {
  if (Contenu == nullptr) return;
  for (int autre = 0; autre < Nombre; ++autre) {
    if (autre == ALigne) continue;
    const int etat = EtatLigne(autre);
    if (etat != 1 && etat != 2) continue;
    if (Contenu->Compatibles(Liste, ALigne, autre)) continue;
    if (Contenu->EtatParDefaut(Liste, autre) != 0) {
      Selection.Remove(autre);
      Deselection.Add(autre);
    } else {
      Selection.Remove(autre);
    }
    if (Redessiner) Redessiner(autre);
  }
}

void TModeleSelec::BasculerCoche(int ALigne, bool APropager) {
  if (Contenu == nullptr || ALigne < 0 || ALigne >= Nombre) return;
  const int d = Contenu->EtatParDefaut(Liste, ALigne);
  int s;
  if (Selection.Remove(ALigne)) {
    s = 1;
  } else if (Deselection.Remove(ALigne)) {
    s = 0;
  } else {
    s = d;
  }
  bool devientCoche = false;
  if (s == 3) {
    // A row checked by default in state 3 keeps it.
    return;
  }
  if (s == 1) {
    if (d != 0) Deselection.Add(ALigne);
  } else if (s == 2 || (s == 0 && d == 0)) {
    Selection.Add(ALigne);
    devientCoche = true;
    if (APropager) DecocherIncompatibles(ALigne);
  } else {
    // s = 0 with a default other than 0: the row was explicitly unselected; it takes its default.
    devientCoche = true;
    if (APropager) DecocherIncompatibles(ALigne);
  }
  const uint8_t rafraichir = Contenu->SurChangementSelection(Liste, devientCoche, Selection, Deselection);
  EtatGlobalCourant = Contenu->EtatGlobal(Liste);
  if (SelectionNotifiee) SelectionNotifiee();
  if (APropager && rafraichir != 0 && Rafraichir)
    Rafraichir(1);
  else if (Redessiner)
    Redessiner(ALigne);
}

TypeEnsembleInteger TModeleSelec::GetSelection() const {
  TypeEnsembleInteger resultat = Selection;
  if ((Options & olsCoches) && Contenu != nullptr)
    for (int r = 0; r < Nombre; ++r)
      if (!Deselection.Contains(r) && Contenu->EtatParDefaut(Liste, r) == 1) resultat.Add(r);
  return resultat;
}

void TModeleSelec::SetSelection(const TypeEnsembleInteger& ASelection) {
  if ((Options & olsCoches) && Contenu != nullptr) {
    // Each row whose membership changes is toggled, without propagation.
    const TypeEnsembleInteger avant = GetSelection();
    for (int r = 0; r < Nombre; ++r)
      if (avant.Contains(r) != ASelection.Contains(r)) BasculerCoche(r, false);
    EtatGlobalCourant = Contenu->EtatGlobal(Liste);
    return;
  }
  for (int r = 0; r < Nombre; ++r) {
    const bool avant = EtatLigne(r) == 1 || EtatLigne(r) == 3;
    const bool apres = ASelection.Contains(r);
    if (avant == apres) continue;
    if (apres) {
      Deselection.Remove(r);
      if (Contenu == nullptr || Contenu->EtatParDefaut(Liste, r) == 0) Selection.Add(r);
    } else {
      Selection.Remove(r);
      if (Contenu != nullptr && Contenu->EtatParDefaut(Liste, r) != 0) Deselection.Add(r);
    }
  }
  if (Contenu) EtatGlobalCourant = Contenu->EtatGlobal(Liste);
}

bool TModeleSelec::ValidationAutorisee() const {
  if (Options & olsValidationToujours) return true;
  return Contenu != nullptr && Contenu->ValidationAutorisee(Liste, Selection, Deselection);
}

void TModeleSelec::SetColonnes(const std::vector<int>& AColonnes, const std::vector<int>& ALargeurs) {
  const std::vector<int> anciennes = LargeursColonnes;
  RangsColonnes = AColonnes;
  LargeursColonnes.assign(AColonnes.size(), 0);
  for (size_t i = 0; i < AColonnes.size(); ++i) {
    int w = i < ALargeurs.size() ? ALargeurs[i] : 0;
    if (w == 0 && i < anciennes.size()) {
      w = anciennes[i];
    } else if (w != 0 && std::abs(w) < LargeurMinimaleColonne) {
      w = w < 0 ? -LargeurMinimaleColonne : LargeurMinimaleColonne;
    }
    LargeursColonnes[i] = w;
  }
  // Below the frame's minimum width, the last proportional column takes the difference.
  const int manque = LargeurMin - LargeurTotale();
  if (manque > 0)
    for (size_t i = LargeursColonnes.size(); i-- > 0;)
      if (LargeursColonnes[i] > 0) {
        LargeursColonnes[i] += manque;
        break;
      }
  // Sort columns that are no longer shown.
  auto montree = [&](int c) { return std::find(RangsColonnes.begin(), RangsColonnes.end(), c) != RangsColonnes.end(); };
  if (!RangsColonnes.empty()) {
    if (TriColonne1 >= 0 && !montree(TriColonne1)) TriColonne1 = RangsColonnes[0];
    if (TriColonne2 >= 0 && !montree(TriColonne2)) {
      TriColonne2 = RangsColonnes[0];
      if (TriColonne2 == TriColonne1) TriColonne2 = RangsColonnes.size() > 1 ? RangsColonnes[1] : -1;
    }
  }
}

int TModeleSelec::PartieFixe() const {
  int fixe = int(RangsColonnes.size()) * LigneGrille + LargeurBarre;
  if (Options & olsCoches) fixe += LargeurIcone + LigneGrille + 2;
  return fixe;
}

int TModeleSelec::LargeurTotale() const {
  int total = PartieFixe();
  for (int w : LargeursColonnes) total += std::abs(w);
  return total;
}

bool TModeleSelec::RepartirLargeurs(int ALargeur, bool AHorsPartieFixe, int AMinimum) {
  const int fixe = PartieFixe();
  int disponible = AHorsPartieFixe ? ALargeur : ALargeur - fixe;
  disponible = std::max(disponible, std::max(LargeurMin, AMinimum) - fixe);
  int sommeFixes = 0;
  long long sommeProportions = 0;
  for (int w : LargeursColonnes) {
    if (w <= 0) sommeFixes += -w;
    else sommeProportions += w;
  }
  const int libre = std::max(disponible, sommeFixes) - sommeFixes;
  if (sommeProportions == 0) return true;
  std::vector<int> nouvelles = LargeursColonnes;
  int reparti = 0;
  int derniere = -1;
  for (size_t i = 0; i < nouvelles.size(); ++i) {
    if (nouvelles[i] <= 0) continue;
    const int w = int(std::lround(double(LargeursColonnes[i]) / double(sommeProportions) * libre));
    if (w < LargeurMinimaleColonne) return false;
    nouvelles[i] = w;
    reparti += w;
    derniere = int(i);
  }
  nouvelles[size_t(derniere)] += libre - reparti;
  if (nouvelles[size_t(derniere)] < LargeurMinimaleColonne) return false;
  LargeursColonnes = nouvelles;
  return true;
}

int TModeleSelec::HauteurTitre(int AIndex) const {
  const double f = AIndex >= 0 && AIndex < int(TaillesLignesTitre.size()) ? TaillesLignesTitre[size_t(AIndex)] : 0;
  return f > 0 ? int(std::floor(HauteurLigne * f)) : HauteurLigne;
}

int TModeleSelec::LigneDeTitre(int ANumero) const {
  return (Options & olsCreation) ? -ANumero - 2 : -ANumero - 1;
}

int TModeleSelec::DebutDonnees() const {
  int h = HauteurEnteteListe;
  for (int i = 0; i < int(TaillesLignesTitre.size()); ++i) h += HauteurTitre(i) + LigneGrille;
  if (Options & olsCreation) h += HauteurLigne + LigneGrille;
  return h;
}

bool TModeleSelec::EstAfficheeColonne(int AColonne) const {
  return std::find(RangsColonnes.begin(), RangsColonnes.end(), AColonne) != RangsColonnes.end();
}

int TModeleSelec::HauteurEntete() const { return HauteurPanelTri + DebutDonnees(); }

QSize TModeleSelec::TailleVoulue(int AHauteurDonnee) const {
  int h = std::max(std::min(NbLignesChoixMax, Nombre), 2) * (HauteurLigne + LigneGrille) + HauteurEntete() + LigneGrille;
  if (AHauteurDonnee > 0) h = AHauteurDonnee;
  h = std::min(std::max(h, HauteurMin), HauteurMax);
  const int w = std::min(LargeurTotale(), LargeurMax);
  return {w, h};
}

int TModeleSelec::LignesPourHauteur(int AHauteur) const {
  return std::max(2, (AHauteur - HauteurEntete()) / (HauteurLigne + LigneGrille));
}

int TModeleSelec::RechercherTexte(const QString& ATexte) const {
  if (Contenu == nullptr || Nombre <= 0) return -1;
  const int colonne = ColonneRecherche >= 0 ? ColonneRecherche : (RangsColonnes.empty() ? 0 : RangsColonnes[0]);
  const QString cherche = ATexte.trimmed();
  int derniereEligible = -1;
  for (int r = std::max(0, LigneDepartRecherche); r < Nombre; ++r) {
    if (!Contenu->EligibleRecherche(Liste, r)) continue;
    derniereEligible = r;
    QString texte;
    bool lecture = true;
    Contenu->GetTexte(Liste, colonne, texte, lecture, r);
    texte = texte.trimmed();
    // The system's one comparison without case (the order the lists are sorted in).
    if (RechercheOrdonnee) {
      if (ComparerTexteSansCasse(texte, cherche) >= 0) return r;
    } else if (texte.size() >= cherche.size() &&
               ComparerTexteSansCasse(QStringView(texte).left(cherche.size()), cherche) == 0) {
      return r;
    }
  }
  return RechercheOrdonnee ? derniereEligible : -1;
}

// ---- the frame ---------------------------------------------------------------------------------

namespace {

// A flat button's strip of six frames (normal, disabled, pressed, down, hover, down and hover) of
// ACellule each, from one glyph centred on magenta: greyed when disabled, one pixel lower and to
// the right when pressed or down.
TGraphique SelecBandeBouton(const QImage& AGlyphe, QSize ACellule) {
  TGraphique bande(TClasseGraphique::TBitmap);
  bande.Image = QImage(ACellule.width() * 6, ACellule.height(), QImage::Format_RGB32);
  bande.Image.fill(VersQColor(clFuchsia));
  const QImage glyphe = AGlyphe.convertToFormat(QImage::Format_RGB32);
  QImage gris = glyphe;
  const QRgb magenta = VersQColor(clFuchsia).rgb();
  for (int y = 0; y < gris.height(); ++y)
    for (int x = 0; x < gris.width(); ++x) {
      const QRgb p = gris.pixel(x, y);
      if ((p & 0xFFFFFF) == (magenta & 0xFFFFFF)) continue;
      const int g = 128 + qGray(p) / 2;
      gris.setPixel(x, y, qRgb(g, g, g));
    }
  QPainter p(&bande.Image);
  const int x0 = (ACellule.width() - glyphe.width()) / 2;
  const int y0 = (ACellule.height() - glyphe.height()) / 2;
  for (int etat = 0; etat < 6; ++etat) {
    const int decalage = etat == 2 || etat == 3 || etat == 5 ? 1 : 0;
    p.setClipRect(QRect(etat * ACellule.width(), 0, ACellule.width(), ACellule.height()));
    p.drawImage(etat * ACellule.width() + x0 + decalage, y0 + decalage, etat == 1 ? gris : glyphe);
  }
  return bande;
}

}  // namespace

bool TListeSelec::Proteger(int AGenre, const std::function<void()>& AAppel) {
  try {
    AAppel();
    return true;
  } catch (const EExceptionSerialisable& e) {
    if (FModele.Contenu) FModele.Contenu->TraiterErreur(AGenre, e.NomClasse(), e.Message());
  } catch (const Exception& e) {
    qWarning("Liste de sélection : %s (%s)", qUtf8Printable(e.Message()), qUtf8Printable(e.NomClasse()));
  } catch (const std::exception& e) {
    qWarning("Liste de sélection : %s", e.what());
  }
  return false;
}

TListeSelec::TListeSelec(QWidget* AParent, IContainerListeSelec* AContainer)
    : QWidget(AParent), TRelaisSkinnable(this), FContainer(AContainer) {
  FModele.Liste = this;
  resize(226, 304);
  QFont arial(QStringLiteral("Arial"));
  arial.setPointSize(8);
  setFont(arial);
  FPanelTri = new TKrVPanel(this);
  FPanelTri->setGeometry(0, 0, width(), 17);
  FPanelTri->SetBevelOuter(TBevelCut::bvNone);
  FBoutonTri = new TVmFlatBoutonImage(FPanelTri);
  FBoutonTri->setGeometry(0, 0, 25, 17);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPointSize(8);
  FLabelPar = new TVmLabel(FPanelTri);
  FLabelPar->setFont(tahoma);
  FLabelPar->setText(LireChaine(VmListeSelec_RS_LabelPar));
  FLabelPar->adjustSize();
  FLabelPar->move(FBoutonTri->geometry().right() + 1 + 3, 1);
  FLabelTri = new TVmLabel(FPanelTri);
  FLabelTri->setFont(tahoma);
  FLabelTri->move(FLabelPar->geometry().right() + 1 + 3, 1);
  FPanelTri->hide();
  FPopupTri = new TVmSkinPopupMenu(this);
  FPopupTri->MenuItemHeight = 21;
  QFont arial9(QStringLiteral("Arial"));
  arial9.setPointSize(9);
  FPopupTri->setFont(arial9);
  FBoutonTri->OnClick = [this](QObject*) {
    FPopupTri->popup(FGrille->mapToGlobal(QPoint(0, 0)));
  };
  FGrille = new TSelecGrille(this, &FModele);
  FBoutonCrayon = new TVmFlatBoutonImage(FGrille);
  FBoutonCrayon->OnClick = [this](QObject*) { EditerLigneSelectionnee(); };
  FBoutonPoubelle = new TVmFlatBoutonImage(FGrille);
  FBoutonPoubelle->OnClick = [this](QObject*) { Supprimer(); };
  ChargerGlyphesOutils(nullptr);
  {
    // The sort button's glyph until a skin gives its own.
    const TGraphique tri = SelecBandeBouton(
        ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("choixFamille"))->Image, QSize(25, 17));
    FBoutonTri->SetImage(&tri);
    FBoutonTri->SetTransparent(true);
    FBoutonTri->SetTransparentColor(clFuchsia);
  }
  for (TVmFlatBoutonImage* b : {FBoutonCrayon, FBoutonPoubelle}) {
    b->SetTransparent(true);
    b->SetTransparentColor(clFuchsia);
    b->setFocusPolicy(Qt::NoFocus);
    b->hide();
  }
  // The selection counter: grey with white text, hidden in this frame.
  FLibelleSelection = new TVmLabel(FGrille);
  FLibelleSelection->setAutoFillBackground(true);
  QPalette palette = FLibelleSelection->palette();
  palette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  palette.setColor(QPalette::WindowText, Qt::white);
  FLibelleSelection->setPalette(palette);
  FLibelleSelection->setText(QStringLiteral("0"));
  FLibelleSelection->hide();
  ChargerIcones();
  FModele.Redessiner = [this](int) { FGrille->update(); };
  FModele.SelectionNotifiee = [this] {
    AfficherNombreSelection();
    if (FContainer) FContainer->SelectionChangee(this);
  };
  FModele.Rafraichir = [this](int AMode) { Actualiser(AMode); };
  FModele.LargeursColonnes = {150};
  FModele.RangsColonnes = {0};
  FSkin.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkinData) {
    const TJeuxCouleurs& jeu = ASkinData->SkinJeuxCouleurs();
    ChargerGlyphesOutils(ASkinData);
    if (const QImage* glyphe = ASkinData->GetGlyphe(QStringLiteral("ChoixFamille"))) {
      const TGraphique image = SelecBandeBouton(*glyphe, FBoutonTri->size());
      FBoutonTri->SetImage(&image);
    }
    FPopupTri->Color = jeu.CouleurLight;
    FPopupTri->BarColor = jeu.CouleurMoyen1;
    FPopupTri->SelectedColor = jeu.CouleurMoyen1;
    FPopupTri->SelectedBorderColor = jeu.CouleurMoyen1;
    FPopupTri->EndGradientColor = jeu.CouleurMoyen2;
    FPanelTri->SetBevelOuterLightColor(jeu.CouleurMoyen1);
    FPanelTri->SetBevelOuterShadowColor(jeu.CouleurMoyen1);
    FPanelTri->SetColor(jeu.CouleurLight);
    FGrille->update();
  });
  resizeEvent(nullptr);
}

TListeSelec::~TListeSelec() = default;

QString TListeSelec::NomIconeCoche(int AEtat, bool ATitre) {
  if (ATitre)
    return AEtat == 0   ? QStringLiteral("CocheVideAvecCadre")
           : AEtat == 2 ? QStringLiteral("CocheGriseAvecCadre")
                        : QStringLiteral("COCHEVERTEAVECCADRE");
  return AEtat == 1 || AEtat == 3 ? QStringLiteral("COCHEVERTE") : AEtat == 2 ? QStringLiteral("CocheGrise") : QString();
}

namespace {
// The slot of a check picture in the frame's table, -1 for none.
int SelecIndiceIcone(int AEtat, bool ATitre) {
  if (ATitre) return AEtat == 0 ? 4 : AEtat == 2 ? 3 : 2;
  return AEtat == 1 || AEtat == 3 ? 0 : AEtat == 2 ? 1 : -1;
}
}  // namespace

void TListeSelec::ChargerGlyphesOutils(TVmbsSkinData* ASkinData) {
  const QSize carre(FModele.LargeurBarre - 2, FModele.LargeurBarre - 2);
  const std::pair<TVmFlatBoutonImage*, QString> boutons[2] = {{FBoutonCrayon, QStringLiteral("crayon")},
                                                              {FBoutonPoubelle, QStringLiteral("Corbeille")}};
  for (const auto& [bouton, nom] : boutons) {
    QImage glyphe = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, nom)->Image;
    // Drawn in the reference set; recoloured to the skin's.
    if (ASkinData != nullptr) {
      TCibleRecoloration cible = TCibleRecoloration::DeBitmap(glyphe);
      ASkinData->Recolorer(cible, JeuCouleursOlive(), nullptr, false);
    }
    const TGraphique bande = SelecBandeBouton(glyphe, carre);
    bouton->SetImage(&bande);
  }
}

void TListeSelec::ChargerIcones() {
  const std::pair<int, bool> etats[5] = {{1, false}, {2, false}, {1, true}, {2, true}, {0, true}};
  TRef<IGestionCacheImages> cache = GetGestionCacheImages();
  for (int i = 0; i < 5; ++i) {
    const QString nom = NomIconeCoche(etats[i].first, etats[i].second);
    // Copies owned by the frame, through the cache when one is registered.
    if (cache)
      FIcones[i].reset(cache->GetImage(TClasseGraphique::TBitmap, nom, true));
    else
      FIcones[i] = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, nom);
    if (!FIcones[i]) continue;
    FPixmaps[i] = QPixmap::fromImage(FIcones[i]->Image);
    FPixmaps[i].setMask(FPixmaps[i].createMaskFromColor(VersQColor(clFuchsia)));
  }
  // The check column is as wide as the pictures (plus 2).
  if (!FPixmaps[0].isNull()) FModele.LargeurIcone = FPixmaps[0].width();
}

const QPixmap* TListeSelec::IconeCoche(int AEtat, bool ATitre) const {
  const int i = SelecIndiceIcone(AEtat, ATitre);
  return i < 0 || FPixmaps[i].isNull() ? nullptr : &FPixmaps[i];
}

void TListeSelec::AfficherNombreSelection() {
  // In check mode the counter shows the explicitly selected rows; otherwise the list's selected rows.
  FLibelleSelection->setText(QString::number(FModele.Selection.Count()));
  FLibelleSelection->adjustSize();
  FGrille->Disposer();
}

bool TListeSelec::EditerLigneSelectionnee() {
  if (FModele.Selection.Count() != 1) return false;
  return EditerLigne(FModele.Selection[0]);
}

int TListeSelec::ColonneDuNom(const QString& ANom) const {
  for (int c : FModele.RangsColonnes)
    if (NomColonne(c) == ANom) return c;
  return -1;
}

void TListeSelec::ChangerTris(const QString& ANom1, const QString& ANom2) {
  Proteger(0, [&] {
    const QString noms[2] = {ANom1, ANom2};
    int colonnes[2] = {FModele.TriColonne1, FModele.TriColonne2};
    for (int i = 0; i < 2; ++i) {
      if (noms[i].isEmpty()) {
        colonnes[i] = -1;
        continue;
      }
      const int c = ColonneDuNom(noms[i]);
      // A name that matches no shown column stands again for the current sort column.
      if (c >= 0) colonnes[i] = c;
    }
    for (int i = 0; i < 2; ++i) FNomsTri[i] = colonnes[i] >= 0 ? NomColonne(colonnes[i]) : QString();
    if (colonnes[0] == FModele.TriColonne1 && colonnes[1] == FModele.TriColonne2) return;
    FModele.TriColonne1 = colonnes[0];
    FModele.TriColonne2 = colonnes[1];
    if (FModele.Contenu) FModele.Contenu->SurChangementTri(this, colonnes[0], colonnes[1]);
    Actualiser(0);
  });
  FGrille->update();
}

bool TListeSelec::RequeteSuppression() {
  bool permis = false;
  Proteger(3, [&] {
    if (FModele.Contenu == nullptr || FModele.Selection.Count() == 0) return;
    std::vector<int> lignes;
    for (int i = 0; i < FModele.Selection.Count(); ++i) lignes.push_back(FModele.Selection[i]);
    QString question;
    FModele.Contenu->TexteConfirmationSuppression(this, lignes, question);
    if (question.isEmpty()) return;
    FInfoFantome = question;
    permis = true;
  });
  return permis;
}

bool TListeSelec::event(QEvent* AEvenement) {
  FSkin.TraiterEvenement(AEvenement);
  return QWidget::event(AEvenement);
}

void TListeSelec::resizeEvent(QResizeEvent*) {
  const int haut = FPanelTri->isVisibleTo(this) ? FPanelTri->height() : 0;
  FPanelTri->setGeometry(0, 0, width(), 17);
  FGrille->setGeometry(0, haut, width(), std::max(0, height() - haut));
  if (!(FModele.Options & olsLargeursFixes) && FModele.RepartirLargeurs(width(), false, 0)) FGrille->update();
}

void TListeSelec::SetOptions(TypeOptionsListeSelec AOptions) {
  if (AOptions & olsCoches) {
    AOptions |= olsSansSelection;
    AOptions &= ~TypeOptionsListeSelec(olsMultiSelection);
  } else {
    AOptions |= olsMultiSelection;
    AOptions &= ~TypeOptionsListeSelec(olsSansSelection);
  }
  FModele.Options = AOptions;
  FBoutonCrayon->setVisible(AOptions & olsBoutonCrayon);
  FBoutonPoubelle->setVisible(AOptions & olsBoutonPoubelle);
  FGrille->Disposer();
  FGrille->update();
}

void TListeSelec::Initialiser(TContenuSelec* AContenu, int ANombre, int ALargeur, TypeOptionsListeSelec AOptions,
                              const TypeEnsembleInteger& ASelectionInitiale) {
  SetOptions(AOptions);
  FModele.Nombre = ANombre;
  FModele.Selection = ASelectionInitiale;
  FModele.Deselection = TypeEnsembleInteger();
  FModele.Contenu = AContenu;
  FModele.RangsColonnes = {0};
  FModele.LargeursColonnes = {std::max(TModeleSelec::LargeurMinimaleColonne, ALargeur - FModele.PartieFixe())};
  if (AContenu) Proteger(0, [&] { FModele.EtatGlobalCourant = AContenu->EtatGlobal(this); });
  Ajuster();
}

void TListeSelec::SetColonnes(const std::vector<int>& AColonnes, const std::vector<int>& ALargeurs) {
  FModele.SetColonnes(AColonnes, ALargeurs);
  // The grid's sort columns follow the shown columns, by name.
  FNomsTri[0] = FModele.TriColonne1 >= 0 ? NomColonne(FModele.TriColonne1) : QString();
  FNomsTri[1] = FModele.TriColonne2 >= 0 ? NomColonne(FModele.TriColonne2) : QString();
  resize(FModele.LargeurTotale(), height());
  if (FModele.Contenu) Proteger(0, [&] { FModele.Contenu->SurColonnesCreees(this); });
  FGrille->update();
}

void TListeSelec::SetTris(const QStringList& ALibelles, const QString& ALibelleAvant,
                          std::function<void(TListeSelec*, int)> ARappel, int AChoix) {
  FPopupTri->clear();
  FLabelTri->clear();
  FTris = ALibelles;
  FRappelTri = std::move(ARappel);
  FLabelPar->setText(ALibelleAvant);
  FLabelPar->adjustSize();
  FLabelTri->move(FLabelPar->geometry().right() + 1 + 3, 1);
  for (int i = 0; i < ALibelles.size(); ++i) {
    auto* item = new TVmMenuItem(ALibelles[i], FPopupTri);
    item->setData(i);
    item->SetOnClick([this, i] { ChoisirTri(i); });
    FPopupTri->addAction(item);
  }
  FLabelTri->setText(AChoix >= 0 && AChoix < ALibelles.size() ? ALibelles[AChoix] : QString());
  FLabelTri->adjustSize();
  FPanelTri->setVisible(!ALibelles.isEmpty());
  FModele.HauteurPanelTri = ALibelles.isEmpty() ? 0 : FPanelTri->height();
  resizeEvent(nullptr);
}

void TListeSelec::ChoisirTri(int AEntree) {
  if (AEntree < 0 || AEntree >= FTris.size()) return;
  FLabelTri->setText(FTris[AEntree]);
  FLabelTri->adjustSize();
  if (FRappelTri) Proteger(0, [&] { FRappelTri(this, AEntree); });
}

void TListeSelec::SetSelection(const TypeEnsembleInteger& ASelection) {
  Proteger(0, [&] { FModele.SetSelection(ASelection); });
  AfficherNombreSelection();
  FGrille->update();
}

void TListeSelec::SelectionModifiee() {
  AfficherNombreSelection();
  if (FContainer) FContainer->SelectionChangee(this);
}

int TListeSelec::Valider() {
  int resultat = 2;
  Proteger(0, [&] {
    if (FModele.Contenu == nullptr) return;
    if (FModele.Contenu->Valider(this, FModele.Selection, FModele.Deselection)) {
      resultat = 0;
      return;
    }
    TypeEnsembleInteger selection = FModele.Selection;
    TypeEnsembleInteger deselection = FModele.Deselection;
    int nombre = FModele.Nombre;
    if (FModele.Contenu->Actualiser(this, selection, 0, nombre, deselection)) {
      resultat = 1;
      return;
    }
    FModele.Selection = selection;
    FModele.Deselection = deselection;
    FModele.Nombre = nombre;
    Ajuster();
  });
  if (FContainer) FContainer->ValidationTerminee(this, resultat);
  return resultat;
}

bool TListeSelec::Actualiser(int AMode) {
  bool change = false;
  Proteger(0, [&] {
    if (FModele.Contenu == nullptr) return;
    TypeEnsembleInteger selection = FModele.Selection;
    TypeEnsembleInteger deselection = FModele.Deselection;
    int nombre = FModele.Nombre;
    if (FModele.Contenu->Actualiser(this, selection, AMode, nombre, deselection)) return;
    change = true;
    FModele.Selection = selection;
    FModele.Deselection = deselection;
    FModele.Nombre = nombre;
    FModele.Contenu->SurChangementSelection(this, false, FModele.Selection, FModele.Deselection);
    SelectionModifiee();
    Ajuster();
  });
  return change;
}

bool TListeSelec::Supprimer() {
  bool fait = false;
  Proteger(3, [&] {
    if (FModele.Contenu == nullptr || FModele.Selection.Count() == 0) return;
    std::vector<int> lignes;
    for (int i = 0; i < FModele.Selection.Count(); ++i) lignes.push_back(FModele.Selection[i]);
    if (FModele.Contenu->Supprimer(this, lignes)) {
      fait = true;
      Actualiser(0);
    }
  });
  return fait;
}

bool TListeSelec::Nouveau() {
  bool fait = false;
  Proteger(2, [&] {
    if (FModele.Contenu && FModele.Contenu->Nouveau(this, FGrille->rect())) {
      fait = true;
      Actualiser(0);
    }
  });
  return fait;
}

bool TListeSelec::EditerCellule(int ALigne, int AColonne, int AMode) {
  bool accepte = false;
  Proteger(AMode == 2 ? 2 : AMode == 1 ? 1 : 0, [&] {
    if (FModele.Contenu == nullptr || (AMode != 2 && ALigne < 0) || !FModele.EstAfficheeColonne(AColonne)) return;
    const QRect rect = FGrille->RectangleCellule(ALigne, AColonne);
    const int r = FModele.Contenu->EditerCellule(this, AMode, rect, AColonne, ALigne);
    if (r == 0) return;
    if (r == 1 && isVisible()) Actualiser(0);
    accepte = true;
  });
  FGrille->update();
  return accepte;
}

bool TListeSelec::EditerLigne(int ALigne) {
  bool termine = false;
  Proteger(1, [&] {
    TContenuSelec* c = FModele.Contenu;
    if (c == nullptr || ALigne < 0 || ALigne >= FModele.Nombre) return;
    if (!c->EditerLigne(this, 2, ALigne)) return;
    bool arrete = false;
    for (int colonne : FModele.ColonnesEditables) {
      bool lecture = c->LectureSeule(this, ALigne);
      QString texte;
      c->GetTexte(this, colonne, texte, lecture, ALigne);
      if (lecture || !FModele.EstAfficheeColonne(colonne) ||
          c->EditerCellule(this, 1, FGrille->RectangleCellule(ALigne, colonne), colonne, ALigne) == 0) {
        arrete = true;
        break;
      }
      FGrille->update();
    }
    c->EditerLigne(this, arrete ? 1 : 0, ALigne);
    termine = !arrete;
  });
  return termine;
}

bool TListeSelec::Creer() {
  bool cree = false;
  Proteger(2, [&] {
    TContenuSelec* c = FModele.Contenu;
    if (c == nullptr || ((FModele.Options & olsModification) && !(FModele.Options & olsCoches))) return;
    c->Creer(this, 2);
    bool arrete = false;
    for (int colonne : FModele.ColonnesCreation) {
      if (!FModele.EstAfficheeColonne(colonne) ||
          c->EditerCellule(this, 2, FGrille->RectangleColonne(colonne, FModele.DebutDonnees() - FModele.HauteurLigne -
                                                                           FModele.LigneGrille,
                                                              FModele.HauteurLigne),
                           colonne, -1) == 0) {
        arrete = true;
        break;
      }
    }
    c->Creer(this, arrete ? 1 : 0);
    cree = !arrete;
  });
  return cree;
}

void TListeSelec::Ajuster(int AHauteur, bool ARecalculerMax) {
  FModele.HauteurPanelTri = FTris.isEmpty() ? 0 : FPanelTri->height();
  FPanelTri->setVisible(!FTris.isEmpty());
  const QSize taille = FModele.TailleVoulue(AHauteur);
  if (FContainer)
    FContainer->TailleVoulue(this, taille.width(), taille.height());
  else
    resize(taille);
  if (!(FModele.Options & olsLargeursFixes)) FModele.RepartirLargeurs(width(), false, 0);
  if (ARecalculerMax) FModele.NbLignesChoixMax = FModele.LignesPourHauteur(height());
  FGrille->MettreAJourBarre();
  FGrille->update();
}

int TListeSelec::Parseur(const QString& ATexte) {
  if ((FModele.Options & olsSansRecherche) || FModele.Nombre <= 0 || ATexte.isEmpty()) return -1;
  int ligne = -1;
  Proteger(0, [&] {
    ligne = FModele.Contenu ? FModele.Contenu->Rechercher(this, ATexte) : -2;
    if (ligne == -2) ligne = FModele.RechercherTexte(ATexte);
    if (ligne < 0) return;
    if ((FModele.Options & olsCoches) && FModele.Contenu) FModele.Contenu->SurRechercheCoche(this, ligne);
  });
  if (ligne >= 0) FGrille->Montrer(ligne);
  return ligne < 0 ? ligne : ((FModele.Options & olsCoches) ? ligne : ligne + 1);
}

QString TListeSelec::NomColonne(int AColonne) const {
  return QStringLiteral("TListeSelec_%1").arg(AColonne);
}

void TListeSelec::Clic(const TCellule& ACellule, bool ADouble, Qt::KeyboardModifiers AModificateurs) {
  Proteger(0, [&] {
    TContenuSelec* c = FModele.Contenu;
    if (c == nullptr) return;
    const TypeOptionsListeSelec o = FModele.Options;
    const bool coches = o & olsCoches;
    switch (ACellule.Genre) {
      case gcHors:
        return;
      case gcCreation:
        // The creation row: one creation, again while they succeed with repeated creation.
        while (Creer()) {
          Actualiser(0);
          if (!(o & olsCreationRepetee)) break;
        }
        return;
      case gcGroupe:
        if (coches && !c->AutoriserSelection(this, FModele.LigneDeTitre(ACellule.Ligne), false, ACellule.Colonne)) return;
        c->SurClicTitre(this, ACellule.Ligne, ACellule.Colonne);
        return;
      case gcTitresColonnes:
        if (coches && !c->AutoriserSelection(this, FModele.LigneDeTitre(0), false, ACellule.Colonne)) return;
        if (coches && ACellule.Colonne == -1) {
          TypeEnsembleInteger lignes;
          if (c->CocherTout(this, FModele.EtatGlobalCourant, lignes)) {
            FModele.SetSelection(lignes);
            SelectionModifiee();
            Actualiser(1);
          }
          return;
        }
        // The column-title row is title row 0 for the provider.
        c->SurClicTitre(this, 0, ACellule.Colonne);
        if (ACellule.Colonne >= 0 && NomColonne(ACellule.Colonne) != FNomsTri[0])
          // A click on a column title sorts by that column, then by the former first one.
          ChangerTris(NomColonne(ACellule.Colonne), FNomsTri[0]);
        return;
      case gcDonnee:
        break;
    }
    const int ligne = ACellule.Ligne;
    const int colonne = ACellule.Colonne;
    if (ligne < 0 || ligne >= FModele.Nombre) return;
    const bool editable = colonne >= 0 && FModele.ColonnesEditables.count(colonne) > 0;
    if (coches) {
      if (ADouble) {
        if (editable) {
          EditerCellule(ligne, colonne);
          return;
        }
        const int intervalle = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        if (FClicSeuleSelection && FDernierClic.isValid() && FDernierClic.elapsed() <= intervalle &&
            FModele.ValidationAutorisee())
          Valider();
        return;
      }
      if (!c->AutoriserSelection(this, ligne, false, colonne)) return;
      if (colonne >= 0 && FModele.ColonnesClicSimple.count(colonne) > 0) {
        EditerCellule(ligne, colonne);
        return;
      }
      if (editable) return;
      FModele.BasculerCoche(ligne, true);
      FDernierClic.start();
      FClicSeuleSelection = FModele.Selection.Count() == 1 && FModele.Deselection.Count() == 0;
      return;
    }
    if (o & olsSansSelection) {
      c->AutoriserSelection(this, ligne, false, colonne);
      return;
    }
    if (ADouble) {
      if (FEditionAutorisee && FModele.ValidationAutorisee() &&
          !(AModificateurs & (Qt::ShiftModifier | Qt::ControlModifier)) && !((o & olsModification) && editable))
        Valider();
      return;
    }
    // Ctrl-click adds a row to the selection (or takes it out); Shift-click extends it from the
    // last row clicked without Shift to this one (with Ctrl as well, onto what was selected).
    const bool multi = (o & olsMultiSelection) != 0;
    const bool ajouter = multi && (AModificateurs & Qt::ControlModifier);
    const bool plage = multi && (AModificateurs & Qt::ShiftModifier) && FAncreSelection >= 0 &&
                       FAncreSelection < FModele.Nombre;
    const bool etendre = ajouter || plage;
    if (!c->AutoriserSelection(this, ligne, etendre, colonne)) return;
    // In modification mode the cell edit's answer decides whether the click selects.
    FEditionAutorisee = true;
    if ((o & olsModification) && editable) {
      FEditionAutorisee = EditerCellule(ligne, colonne);
      if (!FEditionAutorisee) return;
    }
    const int avant = FModele.Selection.Count();
    const bool deja = FModele.Selection.Contains(ligne);
    if (plage) {
      if (!ajouter) FModele.Selection = TypeEnsembleInteger();
      for (int i = std::min(FAncreSelection, ligne); i <= std::max(FAncreSelection, ligne); ++i)
        FModele.Selection.Add(i);
    } else {
      if (!etendre) FModele.Selection = TypeEnsembleInteger();
      if (etendre && deja)
        FModele.Selection.Remove(ligne);
      else
        FModele.Selection.Add(ligne);
      FAncreSelection = ligne;
    }
    // Only the rows compatible with the one clicked stay selected.
    const TypeEnsembleInteger selection = FModele.Selection;
    for (int i = 0; i < selection.Count(); ++i)
      if (selection[i] != ligne && !c->Compatibles(this, ligne, selection[i])) FModele.Selection.Remove(selection[i]);
    FModele.Deselection = TypeEnsembleInteger();
    const int apres = FModele.Selection.Count();
    const bool ajout = (apres == 1 && !deja) || apres >= avant;
    c->SurChangementSelection(this, ajout, FModele.Selection, FModele.Deselection);
    SelectionModifiee();
  });
  FGrille->update();
}

// ---- the grid ----------------------------------------------------------------------------------

TSelecGrille::TSelecGrille(TListeSelec* AListe, TModeleSelec* AModele)
    : QWidget(AListe), FListe(AListe), FModele(AModele) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  FBarre = new TVmbsSkinScrollBar(Qt::Vertical, this);
  FBarre->setFocusPolicy(Qt::NoFocus);
  connect(FBarre, &QScrollBar::valueChanged, this, [this] { update(); });
  FMinuterieSuppression.setSingleShot(true);
  connect(&FMinuterieSuppression, &QTimer::timeout, this, [this] { OuvrirFantome(); });
}

TSelecGrille::~TSelecGrille() { FermerFantome(); }

void TSelecGrille::Disposer() {
  // The right-hand column: the pencil and the trash as squares (4 pixels apart), then the bar.
  const int x = width() - FModele->LargeurBarre;
  const int cote = FModele->LargeurBarre - 2;
  int y = 1;
  for (TVmFlatBoutonImage* b : {FListe->BoutonCrayon(), FListe->BoutonPoubelle()}) {
    if (b == nullptr || !b->isVisibleTo(this)) continue;
    b->setGeometry(x + 1, y, cote, cote);
    b->raise();
    y += cote + 4;
  }
  const int haut = y > 1 ? std::max(FModele->DebutDonnees(), y - 1) : FModele->DebutDonnees();
  FBarre->setGeometry(x, haut, FModele->LargeurBarre, std::max(0, height() - haut));
  // The selection counter at the bottom left, when shown.
  TVmLabel* compteur = FListe->LibelleSelection();
  if (compteur != nullptr && compteur->isVisibleTo(this)) {
    compteur->adjustSize();
    compteur->setGeometry(1, height() - 16, compteur->width() + 4, 15);
    compteur->raise();
  }
}

int TSelecGrille::PremiereLigne() const { return FBarre->value(); }

int TSelecGrille::LargeurColonne(int AIndex) const {
  return AIndex < int(FModele->LargeursColonnes.size()) ? std::abs(FModele->LargeursColonnes[size_t(AIndex)]) : 0;
}

int TSelecGrille::ColonneEn(int X) const {
  int x = 0;
  if (FModele->Options & olsCoches) {
    const int w = FModele->LargeurIcone + 2 + FModele->LigneGrille;
    if (X < w) return -1;
    x = w;
  }
  for (size_t i = 0; i < FModele->RangsColonnes.size(); ++i) {
    const int w = LargeurColonne(int(i)) + FModele->LigneGrille;
    if (X >= x && X < x + w) return FModele->RangsColonnes[i];
    x += w;
  }
  return -2;
}

TListeSelec::TCellule TSelecGrille::Cellule(const QPoint& APoint) const {
  TListeSelec::TCellule c;
  c.Colonne = ColonneEn(APoint.x());
  if (c.Colonne == -2) return c;
  int y = 0;
  for (int i = 0; i < int(FModele->TaillesLignesTitre.size()); ++i) {
    const int h = FModele->HauteurTitre(i) + FModele->LigneGrille;
    if (APoint.y() < y + h) {
      c.Genre = TListeSelec::gcGroupe;
      c.Ligne = FModele->NumeroTitre(i);
      return c;
    }
    y += h;
  }
  if (APoint.y() < y + FModele->HauteurEnteteListe) {
    c.Genre = TListeSelec::gcTitresColonnes;
    return c;
  }
  y += FModele->HauteurEnteteListe;
  if (FModele->Options & olsCreation) {
    if (APoint.y() < y + FModele->HauteurLigne + FModele->LigneGrille) {
      c.Genre = TListeSelec::gcCreation;
      return c;
    }
  }
  const int pas = FModele->HauteurLigne + FModele->LigneGrille;
  const int ligne = (APoint.y() - FModele->DebutDonnees()) / pas + PremiereLigne();
  if (ligne < FModele->Nombre) {
    c.Genre = TListeSelec::gcDonnee;
    c.Ligne = ligne;
  }
  return c;
}

QRect TSelecGrille::RectangleColonne(int AColonne, int AHaut, int AHauteur) const {
  int x = 0;
  if (FModele->Options & olsCoches) {
    const int w = FModele->LargeurIcone + 2;
    if (AColonne == -1) return {0, AHaut, w, AHauteur};
    x = w + FModele->LigneGrille;
  }
  for (size_t i = 0; i < FModele->RangsColonnes.size(); ++i) {
    if (FModele->RangsColonnes[i] == AColonne) return {x, AHaut, LargeurColonne(int(i)), AHauteur};
    x += LargeurColonne(int(i)) + FModele->LigneGrille;
  }
  return {};
}

QRect TSelecGrille::RectangleCellule(int ALigne, int AColonne) const {
  const int pas = FModele->HauteurLigne + FModele->LigneGrille;
  return RectangleColonne(AColonne, FModele->DebutDonnees() + (ALigne - PremiereLigne()) * pas, FModele->HauteurLigne);
}

void TSelecGrille::MettreAJourBarre() {
  const int pas = FModele->HauteurLigne + FModele->LigneGrille;
  const int visibles = std::max(1, (height() - FModele->DebutDonnees()) / pas);
  FBarre->setRange(0, std::max(0, FModele->Nombre - visibles));
  FBarre->setPageStep(visibles);
  FBarre->setVisible(FModele->Nombre > visibles);
}

void TSelecGrille::Montrer(int ALigne) {
  FCourante = ALigne;
  const int pas = FModele->HauteurLigne + FModele->LigneGrille;
  const int visibles = std::max(1, (height() - FModele->DebutDonnees()) / pas);
  if (ALigne < FBarre->value()) FBarre->setValue(ALigne);
  else if (ALigne >= FBarre->value() + visibles) FBarre->setValue(ALigne - visibles + 1);
  update();
}

void TSelecGrille::resizeEvent(QResizeEvent*) {
  Disposer();
  MettreAJourBarre();
}

namespace {

// A check picture centred in its cell.
void SelecDessinerIcone(QPainter& p, const QRect& ACellule, const QPixmap* AIcone) {
  if (AIcone == nullptr) return;
  p.drawPixmap(ACellule.x() + (ACellule.width() - AIcone->width()) / 2,
               ACellule.y() + (ACellule.height() - AIcone->height()) / 2, *AIcone);
}

}  // namespace

void TSelecGrille::DessinerCocheTitre(QPainter& p, int ANumero, const QRect& ACellule) {
  p.fillRect(ACellule, VersQColor(0xE5FFFE));
  const int etat = FModele->EtatGlobalCourant;
  bool icone = true;
  if (FModele->Contenu)
    FListe->Proteger(0, [&] { icone = FModele->Contenu->DessinerCoche(FListe, FModele->LigneDeTitre(ANumero), p, etat, ACellule); });
  if (icone) SelecDessinerIcone(p, ACellule, FListe->IconeCoche(etat, true));
}

void TSelecGrille::paintEvent(QPaintEvent*) {
  QPainter p(this);
  TVmbsSkinData* skin = FListe->GetVmSkinData();
  const TJeuxCouleurs jeu = skin ? skin->SkinJeuxCouleurs() : JeuCouleursSouris();
  p.fillRect(rect(), Qt::white);
  const QColor grille = VersQColor(jeu.CouleurClaire);
  const QColor fixe = VersQColor(0xE5FFFE);
  TContenuSelec* c = FModele->Contenu;
  const TypeOptionsListeSelec o = FModele->Options;
  const bool coches = o & olsCoches;
  const int ligneGrille = FModele->LigneGrille;
  QFont police = font();
  // Title (group) rows, then the column titles, then the creation row.
  int y = 0;
  const int largeurUtile = width() - (FBarre->isVisible() ? FModele->LargeurBarre : 0);
  for (int i = 0; i < int(FModele->TaillesLignesTitre.size()); ++i) {
    const int h = FModele->HauteurTitre(i);
    const int numero = FModele->NumeroTitre(i);
    p.fillRect(QRect(0, y, largeurUtile, h), fixe);
    p.fillRect(QRect(0, y + h, largeurUtile, ligneGrille), grille);
    if (coches) DessinerCocheTitre(p, numero, RectangleColonne(-1, y, h));
    for (int col : FModele->RangsColonnes) {
      const QRect r = RectangleColonne(col, y, h);
      QFont f = police;
      f.setBold(o & olsGroupesGras);
      if (!(o & olsGroupesSansTexte) && c) {
        QString texte;
        c->GetTexteGroupe(FListe, col, texte);
        int flags = int(Qt::AlignHCenter);
        QBrush brosse(fixe);
        c->PreparerDessinGroupe(FListe, numero, flags, r, texte, brosse, f, col);
        p.fillRect(r, brosse);
        p.setFont(f);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r.adjusted(2, 2, -2, 0), flags | int(Qt::AlignTop | Qt::TextSingleLine), texte);
      }
      if (c) c->DessinerGroupe(FListe, numero, r, p, col);
    }
    y += h + ligneGrille;
  }
  const int hTitres = FModele->HauteurEnteteListe - ligneGrille;
  p.fillRect(QRect(0, y, largeurUtile, hTitres), fixe);
  p.fillRect(QRect(0, y + hTitres, largeurUtile, ligneGrille), grille);
  p.setFont(police);
  for (int col : FModele->RangsColonnes) {
    QString titre;
    if (c) c->GetTitreColonne(FListe, col, titre);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(RectangleColonne(col, y, hTitres).adjusted(2, 0, -2, 0), int(Qt::AlignHCenter | Qt::AlignVCenter),
               titre);
  }
  if (coches) DessinerCocheTitre(p, 0, RectangleColonne(-1, y, hTitres));
  y += FModele->HauteurEnteteListe;
  if (o & olsCreation) {
    const QRect rangee(0, y, largeurUtile, FModele->HauteurLigne);
    p.fillRect(rangee, fixe);
    p.fillRect(QRect(0, y + FModele->HauteurLigne, largeurUtile, ligneGrille), grille);
    if (!FModele->RangsColonnes.empty()) {
      p.setPen(palette().color(QPalette::WindowText));
      p.drawText(RectangleColonne(FModele->RangsColonnes[0], y, FModele->HauteurLigne).adjusted(2, 2, -2, 0),
                 int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine), LireChaine(VmListeSelec_RS_Nouveau));
    }
  }
  // The element rows.
  const int pas = FModele->HauteurLigne + ligneGrille;
  for (int ligne = PremiereLigne(); ligne < FModele->Nombre; ++ligne) {
    const int yl = FModele->DebutDonnees() + (ligne - PremiereLigne()) * pas;
    if (yl >= height()) break;
    const bool selectionnee = !coches && FModele->Selection.Contains(ligne);
    const QRect rangee(0, yl, largeurUtile, FModele->HauteurLigne);
    if (selectionnee || ligne == FCourante)
      p.fillRect(rangee, VersQColor(selectionnee ? jeu.CouleurMoyen1 : jeu.CouleurLight));
    p.fillRect(QRect(0, yl + FModele->HauteurLigne, largeurUtile, ligneGrille), grille);
    if (coches) {
      const QRect r = RectangleCellule(ligne, -1);
      const int etat = FModele->EtatLigne(ligne);
      p.fillRect(r, Qt::white);
      if (!c || c->DessinerCoche(FListe, ligne, p, etat, r)) SelecDessinerIcone(p, r, FListe->IconeCoche(etat, false));
    }
    for (int col : FModele->RangsColonnes) {
      const QRect r = RectangleCellule(ligne, col);
      QString texte;
      bool lecture = c ? c->LectureSeule(FListe, ligne) : true;
      if (c) c->GetTexte(FListe, col, texte, lecture, ligne);
      int flags = (o & olsTexteCentre) ? int(Qt::AlignHCenter) : int(Qt::AlignLeft);
      QBrush brosse(Qt::NoBrush);
      // A cell that cannot be edited takes the list's cell background (unless drawn selected).
      const bool nonEditable = lecture || !(o & (olsModification | olsBoutonCrayon)) ||
                               FModele->ColonnesEditables.count(col) == 0;
      if (nonEditable && !selectionnee && ligne != FCourante) brosse = QBrush(Qt::white);
      QFont f = police;
      if (c) c->PreparerDessinCellule(FListe, col, flags, r, texte, brosse, f, selectionnee, ligne);
      if (brosse.style() != Qt::NoBrush) p.fillRect(r, brosse);
      p.setFont(f);
      p.setPen(palette().color(QPalette::WindowText));
      p.drawText(r.adjusted(2, 2, -2, 0), flags | int(Qt::AlignTop | Qt::TextSingleLine), texte);
      if (c) c->DessinerCellule(FListe, col, r, p, selectionnee, ligne);
    }
  }
  // The focus mark while the grid has the keyboard: a dotted frame around the current row (the
  // one the arrows move and Space picks), else inside the grid's edge.
  if (hasFocus()) {
    QRect cadre = rect().adjusted(1, 1, -2, -2);
    cadre.setRight(std::min(cadre.right(), largeurUtile - 2));
    if (FCourante >= PremiereLigne() && FCourante < FModele->Nombre) {
      const int yl = FModele->DebutDonnees() + (FCourante - PremiereLigne()) * pas;
      if (yl < height()) cadre = QRect(0, yl, largeurUtile - 1, FModele->HauteurLigne - 1);
    }
    TVmbsUtils::DessinerRectangleFocus(p, cadre, 0x000000, true);
  }
  // The tool buttons' column.
  if ((o & (olsBoutonCrayon | olsBoutonPoubelle)) && !FBarre->isVisible())
    p.fillRect(QRect(width() - FModele->LargeurBarre, 0, FModele->LargeurBarre, height()), VersQColor(jeu.CouleurMoyen1));
  else if (o & (olsBoutonCrayon | olsBoutonPoubelle))
    p.fillRect(QRect(width() - FModele->LargeurBarre, 0, FModele->LargeurBarre, FBarre->y()), VersQColor(jeu.CouleurMoyen1));
  // Vertical grid lines.
  if (!(o & olsSansLignesVerticales)) {
    int x = coches ? FModele->LargeurIcone + 2 : -ligneGrille;
    if (coches) p.fillRect(QRect(x, 0, ligneGrille, height()), grille);
    for (size_t i = 0; i + 1 < FModele->RangsColonnes.size(); ++i) {
      x += ligneGrille + LargeurColonne(int(i));
      p.fillRect(QRect(x, 0, ligneGrille, height()), grille);
    }
  }
}

void TSelecGrille::mousePressEvent(QMouseEvent* AEvenement) {
  setFocus(Qt::MouseFocusReason);
  const TListeSelec::TCellule cellule = Cellule(AEvenement->position().toPoint());
  if (AEvenement->button() == Qt::RightButton && FListe->RappelClicDroit) {
    FListe->Proteger(0, [&] {
      FListe->RappelClicDroit(FListe, cellule.Genre == TListeSelec::gcDonnee ? cellule.Ligne : -1, cellule.Colonne);
    });
    return;
  }
  if (AEvenement->button() != Qt::LeftButton) return;
  if (cellule.Genre == TListeSelec::gcDonnee) FCourante = cellule.Ligne;
  QPointer<TSelecGrille> moi(this);
  FListe->Clic(cellule, false, AEvenement->modifiers());
  if (!moi) return;
  // The list's own deletion: a plain press on a selected row arms the ghost.
  if ((FModele->Options & olsSuppressionParListe) && cellule.Genre == TListeSelec::gcDonnee &&
      !(AEvenement->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
      FModele->Selection.Contains(cellule.Ligne)) {
    FSuppressionArmee = true;
    FPointPresse = AEvenement->globalPosition().toPoint();
    FMinuterieSuppression.start(DelaiSuppression);
  }
}

void TSelecGrille::mouseMoveEvent(QMouseEvent* AEvenement) {
  const QPoint ecran = AEvenement->globalPosition().toPoint();
  if (FSuppressionArmee && (ecran - FPointPresse).manhattanLength() > QApplication::startDragDistance()) {
    FPointPresse = ecran;
    OuvrirFantome();
  }
  if (FFantome != nullptr) PlacerFantomeSuppression(ecran);
}

void TSelecGrille::mouseReleaseEvent(QMouseEvent* AEvenement) {
  FMinuterieSuppression.stop();
  FSuppressionArmee = false;
  if (FFantome == nullptr || AEvenement->button() != Qt::LeftButton) return;
  FermerFantome();
  // Dropped outside the list: the selection is deleted.
  if (!rect().contains(AEvenement->position().toPoint())) FListe->Supprimer();
}

void TSelecGrille::OuvrirFantome() {
  FMinuterieSuppression.stop();
  if (!FSuppressionArmee) return;
  FSuppressionArmee = false;
  if (FFantome != nullptr || !FListe->RequeteSuppression()) return;
  FFantome = new TFantome(nullptr);
  FFantome->setFont(font());
  FFantome->SetCouleurTexte(0xFFFFFF);
  FFantome->SetCouleur(0x0000FF);
  FFantome->resize(150, FModele->HauteurLigne);
  FFantome->SetTexte(FListe->InfoFantome());
  FFantome->show();
  PlacerFantomeSuppression(FPointPresse);
}

void TSelecGrille::PlacerFantomeSuppression(QPoint AEcran) {
  if (FFantome == nullptr) return;
  // Navy over the list, red outside (where releasing deletes).
  const bool dedans = rect().contains(mapFromGlobal(AEcran));
  FFantome->SetCouleur(dedans ? 0x800000 : 0x0000FF);
  FFantome->SetCouleurTexte(0xFFFFFF);
  PlacerFantome(FFantome, AEcran, false);
}

void TSelecGrille::FermerFantome() {
  if (FFantome == nullptr) return;
  TFantome* f = FFantome;
  FFantome = nullptr;
  f->hide();
  f->deleteLater();
}

void TSelecGrille::mouseDoubleClickEvent(QMouseEvent* AEvenement) {
  const TListeSelec::TCellule cellule = Cellule(AEvenement->position().toPoint());
  if (cellule.Genre != TListeSelec::gcDonnee || AEvenement->button() != Qt::LeftButton) return;
  FListe->Clic(cellule, true, AEvenement->modifiers());
}

void TSelecGrille::keyPressEvent(QKeyEvent* AEvenement) {
  const QString texte = AEvenement->text();
  if (!texte.isEmpty() && texte.at(0) > QLatin1Char(' ')) {
    // Type-ahead: the letters typed within a short while make one text.
    if (!FFrappe.isValid() || FFrappe.elapsed() > 1000) FRecherche.clear();
    FFrappe.start();
    FRecherche += texte;
    FListe->Parseur(FRecherche);
    return;
  }
  switch (AEvenement->key()) {
    case Qt::Key_Delete:
      if ((FModele->Options & olsToucheSuppr) && !(FModele->Options & olsSuppressionParListe)) FListe->Supprimer();
      return;
    case Qt::Key_F2:
      FListe->EditerLigneSelectionnee();
      return;
    case Qt::Key_Space:
      if (FCourante >= 0) FListe->ClicLigne(FCourante, (FModele->Options & olsCoches) ? -1 : FModele->RangsColonnes.front(), false);
      return;
    case Qt::Key_Down:
      if (FCourante + 1 < FModele->Nombre) Montrer(FCourante + 1);
      return;
    case Qt::Key_Up:
      if (FCourante > 0) Montrer(FCourante - 1);
      return;
    default:
      QWidget::keyPressEvent(AEvenement);
  }
}

void TSelecGrille::wheelEvent(QWheelEvent* AEvenement) {
  FBarre->setValue(FBarre->value() - AEvenement->angleDelta().y() / 40);
}

void TSelecGrille::contextMenuEvent(QContextMenuEvent* AEvenement) {
  if (FListe->RappelClicDroit || !FListe->RappelMenu) return;
  QMenu* menu = nullptr;
  FListe->Proteger(0, [&] { menu = FListe->RappelMenu(FListe, FModele->Selection, FModele->Deselection); });
  if (menu != nullptr) menu->popup(AEvenement->globalPos());
}

bool TSelecGrille::event(QEvent* AEvenement) {
  if (AEvenement->type() == QEvent::ToolTip) {
    // Cell hints: asked of the provider for element cells only.
    auto* aide = static_cast<QHelpEvent*>(AEvenement);
    const TListeSelec::TCellule cellule = Cellule(aide->pos());
    QString texte;
    if ((FModele->Options & (olsHints | olsHintsCellules)) && cellule.Genre == TListeSelec::gcDonnee &&
        cellule.Colonne >= 0 && FModele->Contenu)
      FListe->Proteger(0, [&] { FModele->Contenu->GetHint(FListe, cellule.Colonne, texte, cellule.Ligne); });
    // A column with a title shows it as the title cell's hint.
    if (cellule.Genre == TListeSelec::gcTitresColonnes && cellule.Colonne >= 0 && FModele->Contenu)
      FListe->Proteger(0, [&] { FModele->Contenu->GetTitreColonne(FListe, cellule.Colonne, texte); });
    // Through the hint manager, which chooses the window from the grid's class.
    if (texte.isEmpty())
      CacherHintControle();
    else
      AfficherHintControle(this, texte, aide->globalPos());
    return true;
  }
  return QWidget::event(AEvenement);
}
