#pragma once
// A modal message over a picture: a bold title and a text in white on the picture, a small closing
// cross at the top right and a "Fermer" button. The window is dragged from any point but the cross.

#include "forme_arrondie.h"

#include <QImage>
#include <QPoint>

class QLabel;
class TVmbsSkinButton;

class TFicheAffichageMessageAvecPhoto : public TVmSkinFormArrondie {
 public:
  explicit TFicheAffichageMessageAvecPhoto(QWidget* AParent = nullptr);
  void Initialiser() override;

  QLabel* Image = nullptr;
  QLabel* ImagePetiteCroix = nullptr;
  QLabel* Label2 = nullptr;  // the title
  QLabel* Label1 = nullptr;  // the text
  QWidget* PanelContainer = nullptr;
  TVmbsSkinButton* BtnFermer = nullptr;

  void Remplir(const QString& ATitre, const QString& ATexte, const QImage& APhoto);
  // Whether a point of the client area is on the cross (the rest drags the window).
  bool SurLaCroix(const QPoint& APoint) const;

 protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  QPoint FOrigineGlisse;
  bool FGlisse = false;
};

// Shows the window modally and frees it.
void AfficherMessageAvecPhoto(const QString& ATitre, const QString& ATexte, const QImage& APhoto);

ORB_CHAINE_RESSOURCE(RS_Fermer, "EcrAffMessageAvecPhoto", "RS_Fermer", "Fermer");
