#pragma once
// One MIME entity: its header lines and either a body (a leaf) or sections separated by a boundary
// (a container). EnChaine gives the text the SMTP client sends after DATA: header lines folded
// at their parameters, words outside US-ASCII as UTF-8 "Q" encoded words, the preamble of a
// top-level container, the boundary lines and the bodies. A container with one section can stand
// aside so that its section is written in its place. A header line holding CR or LF is refused:
// it would add header lines of its own.

#include "chaines_ressources.h"
#include "objet.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;

ORB_CHAINE_RESSOURCE(SEnteteMimeRetourLigne, "ObjetMime", "SEnteteMimeRetourLigne",
                     "L'en-tête de courrier électronique \"%s\" contient un retour à la ligne.");
ORB_CHAINE_RESSOURCE(SPreambuleMultiPartie, "ObjetMime", "SPreambuleMultiPartie",
                     "This is a multi-part message in MIME format.");

class TObjetMime : public TObject {
 public:
  // Header lines "Content-Type: " + ATypeMedia and, when ACodage is given,
  // "Content-Transfer-Encoding: " + ACodage.
  TObjetMime(const QString& ATypeMedia, const QString& ACodage);
  ~TObjetMime() override;
  TObjetMime(const TObjetMime&) = delete;
  TObjetMime& operator=(const TObjetMime&) = delete;

  void AjouterEntete(const QString& AEntete);
  // A new section made as the constructor does, owned by this entity.
  TObjetMime* AjouterSection(const QString& ATypeMedia, const QString& ACodage);

  // The text form. AEntetesSuplementaires follow the entity's own header lines; AConteneur marks
  // the top entity of a mail ("MIME-Version: 1.0" first, the preamble of a container).
  virtual QString EnChaine(const QStringList& AEntetesSuplementaires, bool AConteneur) const;

  // Base64 of the whole stream from its start, CR LF after every 76 characters.
  static QString EncoderEnBase64(QIODevice* AFlux);
  // One header line folded at its parameters, then each piece with its words encoded.
  static QStringList PlierEntete(const QString& ALigne);
  static QString EncoderLigneEntete(const QString& ALigne);

  QStringList Entetes() const { return FEntetes; }
  const QString& Contenu() const { return FContenu; }
  void SetContenu(const QString& AValeur) { FContenu = AValeur; }
  TObjetMime* Section(int AIndex) const { return FSections.at(size_t(AIndex)).get(); }
  int NombreSections() const { return int(FSections.size()); }
  const QString& Separateur() const { return FSeparateur; }
  void SetSeparateur(const QString& AValeur) { FSeparateur = AValeur; }
  bool ReduireSiUneSeuleSection() const { return FReduireSiUneSeuleSection; }
  void SetReduireSiUneSeuleSection(bool AValeur) { FReduireSiUneSeuleSection = AValeur; }

 protected:
  QStringList FEntetes;
  QString FContenu;
  std::vector<std::unique_ptr<TObjetMime>> FSections;
  QString FSeparateur;
  bool FReduireSiUneSeuleSection = false;
};
