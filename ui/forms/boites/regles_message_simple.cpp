/*
 * Turns the kind and button bytes of a simple-message request into a box kind, its buttons and the
 * answer given when no box is shown, and fits the box's width to the text and title.
 */
#include "regles_message_simple.h"

#include "utilitaires_affichage.h"

TGenreBoiteMessage GenreBoiteMessage(std::uint8_t AType) {
  switch (AType) {
    case 0:
    case 3: return TGenreBoiteMessage::Information;
    case 1: return TGenreBoiteMessage::Confirmation;
    case 4: return TGenreBoiteMessage::MrFiche;
    default: return TGenreBoiteMessage::Generale;
  }
}

bool QuestionMessage(std::uint8_t AType) {
  const TGenreBoiteMessage genre = GenreBoiteMessage(AType);
  return genre == TGenreBoiteMessage::Confirmation || genre == TGenreBoiteMessage::Generale;
}

int ReponseMessageNonAffiche(std::uint8_t AType, std::uint8_t ABoutons) {
  if (QuestionMessage(AType)) return ResultatModalBDBouton(BoutonAnnulationBD(BoutonsOctetMessage(ABoutons)));
  // Kinds 0, 3 and 4 are the only ones that are not questions, so kind 0 alone answers Yes here.
  return AType == 3 || AType == 4 ? mrOk : mrYes;
}

TVmBDBoutons BoutonsOctetMessage(std::uint8_t ABoutons) {
  TVmBDBoutons boutons;
  const auto bit = [ABoutons](int n) { return (ABoutons >> n) & 1; };
  if (bit(0)) boutons.Ajouter(VmBYes);
  if (bit(1)) boutons.Ajouter(VmBNo);
  if (bit(2)) boutons.Ajouter(VmBCancel);
  if (bit(3)) boutons.Ajouter(ABoutons == 12 ? VmBOK : VmBFermer);
  if (bit(4)) boutons.Ajouter(VmBRetry);
  if (bit(6)) boutons.Ajouter(VmBYesToAll);
  if (bit(7)) boutons.Ajouter(VmBNoToAll);
  return boutons;
}

TVmBDBoutons BoutonsBoiteMessage(std::uint8_t AType, std::uint8_t ABoutons) {
  if (QuestionMessage(AType)) return BoutonsOctetMessage(ABoutons);
  return {VmBFermer};
}

int LargeurAjusteeMessage(const QString& AMessage, const QString& ATitre) {
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(9);
  QString texte = AMessage;
  // Windows line ends go first, or each "\r\n" would become two breaks and count an empty line.
  texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  texte.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Example: a 250-pixel line gives 280, so 300 stays the width unless the bold title measures
  // more than 270.
  int largeur = 300;
  for (const QString& ligne : texte.split(QLatin1Char('\n')))
    largeur = std::max(largeur, TVmRetaillageObjet::LargeurTexteSelonPolice(police, ligne) + 30);
  police.setBold(true);
  return std::max(largeur, TVmRetaillageObjet::LargeurTexteSelonPolice(police, ATitre) + 30);
}
